#pragma once

#include "app/core/account_boundary.h"
#include "platform/async/future.h"

#include <QString>

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>

namespace tavoni {

/// The build of a notifier and the account that an asynchronous operation started under.
struct CycleToken
{
    qint64 cycle = 0;
    AccountStamp account;
};

/// Lets a notifier that is built, disposed and built again tell whether a late result still belongs to its current
/// build and account, and keeps at most one keyed job in flight. Owned by the notifier for its whole life;
/// `open` when the notifier is built, `close` when it is disposed. UI thread only.
class ProviderCycle
{
public:
    ProviderCycle()
        : m_table(std::make_shared<Table>())
    {
    }

    /// Starts a new build: every earlier token turns stale and the in-flight work is forgotten (it runs on, but its
    /// end removes nothing).
    void open();
    /// Ends the build: every token turns stale.
    void close();
    /// Taken at the start of every asynchronous operation.
    CycleToken token() const;
    /// Whether a result of the operation that took `token` must be dropped: the build ended or was replaced, or the
    /// account changed since.
    bool isStale(const CycleToken &token) const;

    /// The work registered under `key` (the very future given to `track`), or none. `T` must be the type it was
    /// tracked with (std::bad_any_cast otherwise).
    template<typename T> std::optional<async::Future<T>> inFlight(const QString &key) const
    {
        const auto it = m_table->slots.find(key);
        if (it == m_table->slots.end())
            return std::nullopt;
        return std::any_cast<async::Future<T>>(it->second.future);
    }

    /// Registers `work` under `key`, replacing what was there. When `work` ends, its entry is removed (unless the key
    /// holds newer work by then, or `open` emptied the table), and only then does the returned future settle as
    /// `work` did.
    template<typename T> async::Future<T> track(const QString &key, async::Future<T> work)
    {
        m_table->slots.insert_or_assign(key, Slot { work, work.identity() });
        return async::toFuture(untrackWhenDone<T>(m_table, key, std::move(work)));
    }

    /// Runs `next` (returning a task or a future) once `previous` has finished, whatever its outcome, and follows
    /// the work it returns. Without `previous`, `next` still runs on a later turn, never at once.
    template<typename P, typename Next> static auto after(std::optional<async::Future<P>> previous, Next next)
    {
        using R = async::AwaitedValueOf<std::invoke_result_t<Next &>>;
        return async::toFuture(runAfter<P, Next, R>(std::move(previous), std::move(next)));
    }
    template<typename P, typename Next> static auto after(async::Future<P> previous, Next next)
    {
        return after(std::optional(std::move(previous)), std::move(next));
    }
    template<typename Next> static auto after(std::nullopt_t, Next next)
    {
        return after(std::optional<async::Future<void>>(), std::move(next));
    }

private:
    struct Slot
    {
        std::any future;
        const void *identity = nullptr;
    };
    struct Table
    {
        std::map<QString, Slot> slots;
    };

    static void removeIfSame(const std::weak_ptr<Table> &table, const QString &key, const void *identity);

    template<typename T>
    static QCoro::Task<T> untrackWhenDone(std::weak_ptr<Table> table, QString key, async::Future<T> work)
    {
        co_await async::finished(work);
        removeIfSame(table, key, work.identity());
        if constexpr (std::is_void_v<T>)
            work.result();
        else
            co_return work.result();
    }

    template<typename P, typename Next, typename R>
    static QCoro::Task<R> runAfter(std::optional<async::Future<P>> previous, Next next)
    {
        if (previous) {
            try {
                co_await *previous;
            } catch (...) {
                // Its failure belongs to whoever awaits it; here it only marks the end.
            }
        } else {
            co_await async::Future<void>::ready();
        }
        if constexpr (std::is_void_v<R>)
            co_await next();
        else
            co_return co_await next();
    }

    qint64 m_cycle = 0;
    bool m_open = false;
    // Shared with the completion steps of tracked work, which may end after the cycle itself is gone.
    std::shared_ptr<Table> m_table;
};

} // namespace tavoni
