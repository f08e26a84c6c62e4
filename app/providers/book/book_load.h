#pragma once

#include "app/providers/load_state.h"
#include "platform/async/future.h"
#include "platform/async/spawn.h"
#include "platform/state/ref.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace tavoni {

/// The load of a disposed provider instance: whoever awaited it asks the instance that replaced it.
class BookLoadReplaced : public std::runtime_error
{
public:
    BookLoadReplaced()
        : std::runtime_error("book load replaced")
    {
    }
};

/// One load of a book value: loading until `start`'s task settles (forever when it is never started), then its
/// value or its failure. Awaiters share one future; disposing the instance while it loads fails them with
/// BookLoadReplaced.
template<class T> class BookLoad : public LoadState
{
public:
    explicit BookLoad(state::Ref &ref)
    {
        ref.onDispose([promise = m_promise] {
            if (!promise.isFinished())
                async::Promise<T>(promise).setException(std::make_exception_ptr(BookLoadReplaced()));
        });
    }

    /// Called at most once.
    void start(QCoro::Task<T> loading)
    {
        async::spawn(keep(this, m_promise, std::move(loading)), QStringLiteral("[BookLoad] "));
    }

    async::Future<T> future() const { return m_promise.future(); }
    const std::optional<T> &value() const { return m_value; }

private:
    static QCoro::Task<> keep(QPointer<BookLoad> self, async::Promise<T> promise, QCoro::Task<T> loading)
    {
        std::optional<T> value;
        std::exception_ptr failure;
        try {
            value = co_await std::move(loading);
        } catch (...) {
            failure = std::current_exception();
        }
        if (promise.isFinished())
            co_return;
        if (failure)
            promise.setException(failure);
        else
            promise.setValue(*value);
        if (!self)
            co_return;
        self->m_value = std::move(value);
        self->settle(failure);
    }

    async::Promise<T> m_promise;
    std::optional<T> m_value;
};

} // namespace tavoni
