#pragma once

#include "platform/async/next_turn.h"

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// Rules of Future:
// - A Future is a handle: copies share one result, and two copies of one future compare equal while two futures
//   made apart never do (even with equal results). Work that several callers join is shared by handing out copies.
// - It completes once, with a value or an exception, through its Promise; the first completion wins.
// - Any number of coroutines may co_await it, before or after it completed. Each gets a copy of the value or the
//   same exception rethrown, and always resumes on a later turn of the event loop, never inside the completer's call.
// - UI thread only: complete it and await it on the thread that runs the event loop. Completing it from any other
//   thread is a fatal error; a worker hands its result to the UI thread first (a queued invocation).

namespace tavoni::async {

template<typename T> class Future;
template<typename T> class Promise;

namespace detail {

template<typename T> using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template<typename T> struct FutureState
{
    std::optional<Stored<T>> value;
    std::exception_ptr error;
    bool finished = false;
    std::vector<std::function<void()>> waiters;

    void finish()
    {
        finished = true;
        std::vector<std::function<void()>> ready = std::move(waiters);
        waiters.clear();
        for (auto &w : ready)
            postToNextTurn(std::move(w));
    }

    void whenFinished(std::function<void()> waiter)
    {
        if (finished)
            postToNextTurn(std::move(waiter));
        else
            waiters.push_back(std::move(waiter));
    }
};

} // namespace detail

/// A shared, awaitable result of work that may still be running.
template<typename T> class Future
{
public:
    using value_type = T;

    /// A future that already holds `value`.
    template<typename U>
    requires(!std::is_void_v<T> && std::is_constructible_v<T, U>) static Future ready(U &&value)
    {
        Promise<T> p;
        p.setValue(std::forward<U>(value));
        return p.future();
    }
    /// A future that already completed with no value.
    static Future ready() requires std::is_void_v<T>
    {
        Promise<T> p;
        p.setValue();
        return p.future();
    }
    /// A future that already failed with `error`.
    static Future failed(std::exception_ptr error)
    {
        Promise<T> p;
        p.setException(std::move(error));
        return p.future();
    }

    bool isFinished() const { return m_state->finished; }
    bool hasFailed() const { return m_state->finished && m_state->error; }
    /// The failure of a failed future, else null.
    std::exception_ptr exception() const { return m_state->error; }

    /// The result of a finished future, for code outside coroutines: the value, or the failure rethrown.
    /// Asking an unfinished future is a programming error and throws std::logic_error.
    decltype(auto) result() const
    {
        if (!m_state->finished)
            throw std::logic_error("Future::result on an unfinished future");
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        if constexpr (!std::is_void_v<T>)
            return static_cast<const T &>(*m_state->value);
    }

    /// Identity of the shared result: equal for copies of one future only.
    const void *identity() const noexcept { return m_state.get(); }
    friend bool operator==(const Future &a, const Future &b) noexcept { return a.m_state == b.m_state; }

    auto operator co_await() const noexcept
    {
        struct Awaiter
        {
            std::shared_ptr<detail::FutureState<T>> state;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> waiting) const
            {
                state->whenFinished([waiting] { waiting.resume(); });
            }
            T await_resume() const
            {
                if (state->error)
                    std::rethrow_exception(state->error);
                if constexpr (!std::is_void_v<T>)
                    return *state->value;
            }
        };
        return Awaiter { m_state };
    }

private:
    friend class Promise<T>;
    explicit Future(std::shared_ptr<detail::FutureState<T>> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<detail::FutureState<T>> m_state;
};

/// The completing side of a Future. Copies complete the same future.
template<typename T> class Promise
{
public:
    Promise()
        : m_state(std::make_shared<detail::FutureState<T>>())
    {
    }

    Future<T> future() const { return Future<T>(m_state); }
    bool isFinished() const { return m_state->finished; }

    /// Completes the future with `value`; returns false (and changes nothing) when it had already completed.
    template<typename U>
    requires(!std::is_void_v<T> && std::is_constructible_v<T, U>) bool setValue(U &&value)
    {
        assertLoopThread("Promise::setValue");
        if (m_state->finished)
            return false;
        m_state->value.emplace(std::forward<U>(value));
        m_state->finish();
        return true;
    }
    bool setValue() requires std::is_void_v<T>
    {
        assertLoopThread("Promise::setValue");
        if (m_state->finished)
            return false;
        m_state->value.emplace();
        m_state->finish();
        return true;
    }
    /// Fails the future with `error`; returns false (and changes nothing) when it had already completed.
    bool setException(std::exception_ptr error)
    {
        assertLoopThread("Promise::setException");
        if (m_state->finished)
            return false;
        if (!error)
            error = std::make_exception_ptr(std::logic_error("Future failed without an error"));
        m_state->error = std::move(error);
        m_state->finish();
        return true;
    }

private:
    std::shared_ptr<detail::FutureState<T>> m_state;
};

/// The value type a co_await on a task or future yields.
template<typename A> struct AwaitedValue;
template<typename T> struct AwaitedValue<QCoro::Task<T>>
{
    using type = T;
};
template<typename T> struct AwaitedValue<Future<T>>
{
    using type = T;
};
template<typename A> using AwaitedValueOf = typename AwaitedValue<std::remove_cvref_t<A>>::type;

namespace detail {

template<typename T, typename A> QCoro::Task<void> settle(A work, Promise<T> promise)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(work);
            promise.setValue();
        } else {
            promise.setValue(co_await std::move(work));
        }
    } catch (...) {
        promise.setException(std::current_exception());
    }
}

} // namespace detail

/// Completes when `work` has finished, whether it succeeded or failed; the outcome stays in `work` (`result()`,
/// `exception()`). For steps that must run after the work in both cases, before the outcome is passed on.
template<typename T> QCoro::Task<void> finished(Future<T> work)
{
    try {
        co_await work;
    } catch (...) {
        // Kept in the future itself; the caller reads it there.
    }
}

/// Completes `promise` with the outcome of the finished future `work`.
template<typename T> void completeFrom(Promise<T> &promise, const Future<T> &work)
{
    if (work.hasFailed())
        promise.setException(work.exception());
    else if constexpr (std::is_void_v<T>)
        promise.setValue();
    else
        promise.setValue(work.result());
}

/// Settles `done` from `work` once it ends, after `forget()` has dropped the run that `work` is, so that a caller
/// resumed by `done` that starts again (after a failure, say) starts a new run instead of joining the ended one.
inline QCoro::Task<void> settleRun(Future<void> work, Promise<void> done, std::function<void()> forget)
{
    co_await finished(work);
    forget();
    completeFrom(done, work);
}

/// Shares the result of `task` (already running, as every task is once made) through a Future.
template<typename T> Future<T> toFuture(QCoro::Task<T> task)
{
    Promise<T> promise;
    detail::settle<T>(std::move(task), promise);
    return promise.future();
}

} // namespace tavoni::async
