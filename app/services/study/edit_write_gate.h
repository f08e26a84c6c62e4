#pragma once

#include "platform/async/future.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace tavoni {

/// Lets one asynchronous writer at a time work on a key, in the order the writers asked. A self-check save and the
/// offline queue's send of the same lecture take the same key, so a save never reads the local copy or replaces the
/// queued request while the queue is sending that lecture's previous request, and the queue never sends in the
/// middle of a save. UI thread only; one gate is shared by everything that writes under its keys.
class EditWriteGate
{
public:
    /// Runs `action` once every writer that asked earlier for `key` has finished; starts it within this call when
    /// nobody holds the key. Yields the action's value or rethrows its failure; either way the next writer of the key
    /// starts. An action must not wait for another run of the same key: that run waits for the action.
    template<typename T> QCoro::Task<T> run(QString key, std::function<QCoro::Task<T>()> action)
    {
        std::optional<async::Future<void>> previous;
        if (const auto last = m_tail.constFind(key); last != m_tail.cend())
            previous = *last;
        async::Promise<void> turn;
        // Stored before anything waits, so the order of the turns is the order of the calls.
        m_tail.insert(key, turn.future());
        if (previous) {
            const async::Future<void> before = *previous;
            co_await before;
        }
        std::exception_ptr failure;
        if constexpr (std::is_void_v<T>) {
            try {
                QCoro::Task<void> work = action();
                co_await std::move(work);
            } catch (...) {
                failure = std::current_exception();
            }
            release(key, turn);
            if (failure)
                std::rethrow_exception(failure);
        } else {
            std::optional<T> value;
            try {
                QCoro::Task<T> work = action();
                value.emplace(co_await std::move(work));
            } catch (...) {
                failure = std::current_exception();
            }
            release(key, turn);
            if (failure)
                std::rethrow_exception(failure);
            co_return std::move(*value);
        }
    }

    /// Whether a writer of `key` is running or waiting.
    bool isHeld(const QString &key) const { return m_tail.contains(key); }

private:
    void release(const QString &key, async::Promise<void> &turn)
    {
        const auto last = m_tail.constFind(key);
        if (last != m_tail.cend() && *last == turn.future())
            m_tail.erase(last);
        turn.setValue();
    }

    /// The last turn of every key that has a writer running or waiting.
    QHash<QString, async::Future<void>> m_tail;
};

} // namespace tavoni
