#pragma once

#include "platform/async/spawn.h"

#include <QString>

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

// Rules of guard:
// - Qt cannot carry an exception back through its own frames: one thrown out of a slot, a timer callback, a
//   queued call or a method QML calls ends the process, or skips the other listeners of a signal and leaves Qt's
//   state half changed. So every place where Qt calls into our code runs through `guard`: a connection or a
//   callback is made with `guarded(tag, body)`, a method QML calls wraps its body in `guard(tag, [&] { ... })`.
// - A failure goes to the one error sink (the same as for detached work) as (tag, message); the code that called
//   gets a value-initialised result and goes on.
// - tests/architecture holds app/ and host/ to this: a lambda handed to connect, a single shot, a timeout or a
//   queued invocation is made by `guarded`, and a method QML calls on a view or widget object is one `guard` call
//   (tests/architecture/guard_allow.txt names the few setters that cannot throw).

namespace tavoni::async {

/// Runs `body` now. A failure of any type goes to the error sink under `tag`, and the caller then gets a
/// value-initialised result instead.
template<typename F> std::invoke_result_t<F &> guard(const QString &tag, F &&body)
{
    try {
        return std::invoke(body);
    } catch (...) {
        reportError(tag, describeFailure(std::current_exception()));
    }
    if constexpr (!std::is_void_v<std::invoke_result_t<F &>>)
        return {};
}

/// `body` behind `guard` on every call. It takes exactly the arguments `body` takes, so a signal connects to it
/// as it would to `body`, and its result is dropped.
template<typename F> class Guarded
{
public:
    Guarded(QString tag, F body)
        : m_tag(std::move(tag))
        , m_body(std::move(body))
    {
    }

    template<typename... Args>
    requires std::invocable<F &, Args...>
    void operator()(Args &&...args)
    {
        guard(m_tag, [&] { std::invoke(m_body, std::forward<Args>(args)...); });
    }

private:
    QString m_tag;
    F m_body;
};

/// A callable for a connection, a timer or a queued call that runs `body` behind `guard`.
template<typename F> Guarded<std::decay_t<F>> guarded(QString tag, F &&body)
{
    return { std::move(tag), std::forward<F>(body) };
}

/// The same for a member function of `object`. Connect it with `object` as the context, so the connection ends
/// with the object as it would with the member function itself.
template<typename T, typename Method>
requires std::is_member_function_pointer_v<Method>
auto guarded(QString tag, T *object, Method method)
{
    return guarded(std::move(tag), std::bind_front(method, object));
}

/// Starts the work `start()` returns without waiting for it: a failure, even one thrown before the work began, goes
/// to the error sink under `tag`, so it never keeps the caller's next step from running.
template<typename F> void startGuarded(const QString &tag, F &&start)
{
    guard(tag, [&] { spawn(start(), tag); });
}

} // namespace tavoni::async
