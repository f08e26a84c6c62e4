#pragma once

#include "app/core/account_boundary.h"
#include "platform/async/future.h"
#include "platform/async/spawn.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace tavoni {

/// What a refresh started under: the guard's counter and the account, taken together before the first await.
struct RefreshTicket
{
    qint64 generation = 0;
    AccountStamp account;

    friend bool operator==(const RefreshTicket &, const RefreshTicket &) = default;
};

/// The account checks of every writer: take a stamp before the first await, check it again right before the side
/// effect (inside the write transaction) and drop the result silently when it is no longer current. They read the
/// process-wide `accountBoundary()`, so a test may install its own.
class RefreshGuard
{
public:
    static AccountStamp captureAccount() { return accountBoundary().captureAccount(); }
    static bool isCurrentAccount(const AccountStamp &stamp) { return accountBoundary().isCurrentAccount(stamp); }
    static std::optional<QString> currentAccountId() { return accountBoundary().currentAccountId(); }
    /// The account boundary number; it only grows.
    static qint64 accountGeneration() { return accountBoundary().generation(); }
    /// Opens a new account boundary (sign-out, account switch, account gone): every stamp and ticket taken before
    /// turns stale for the rest of the run, even if the same user signs in again. Only the sign-in state machine
    /// calls it.
    static void openAccountBoundary() { accountBoundary().openBoundary(); }
};

/// One refresh in flight per cache: callers that come while a current refresh runs join it, `reset` makes its ticket
/// stale so the next caller starts anew. Kept for the whole run by the cache that owns it. UI thread only.
template<typename T> class CacheRefreshGuard
{
public:
    /// Joins the running refresh while its ticket is current; otherwise calls `run` (ticket -> a task or future of
    /// T) and shares its result. Never throws: a failure of `run` reaches every caller through the future.
    template<typename Run> async::Future<T> single(Run run)
    {
        if (m_slot->inFlight && m_slot->ticket && isCurrentTicket(*m_slot->ticket))
            return *m_slot->inFlight;
        const RefreshTicket ticket { m_generation, RefreshGuard::captureAccount() };
        async::Promise<T> done;
        m_slot->inFlight = done.future();
        m_slot->ticket = ticket;
        async::spawn(follow(m_slot, done, start(std::move(run), ticket)), QStringLiteral("[RefreshGuard] "));
        return done.future();
    }

    bool isCurrentTicket(const RefreshTicket &ticket) const
    {
        return ticket.generation == m_generation && RefreshGuard::isCurrentAccount(ticket.account);
    }

    /// A refresh already running keeps running, but its ticket is stale and nobody joins it any more.
    void reset()
    {
        ++m_generation;
        m_slot->inFlight.reset();
        m_slot->ticket.reset();
    }

private:
    struct Slot
    {
        std::optional<async::Future<T>> inFlight;
        std::optional<RefreshTicket> ticket;
    };

    template<typename Run> static async::Future<T> start(Run run, const RefreshTicket &ticket)
    {
        try {
            using Work = std::invoke_result_t<Run &, const RefreshTicket &>;
            if constexpr (std::is_same_v<std::remove_cvref_t<Work>, async::Future<T>>)
                return run(ticket);
            else
                return async::toFuture<T>(run(ticket));
        } catch (...) {
            return async::Future<T>::failed(std::current_exception());
        }
    }

    // Frees the slot before the callers see the result, and only if the slot still holds this very run.
    static QCoro::Task<void> follow(std::weak_ptr<Slot> slot, async::Promise<T> done, async::Future<T> work)
    {
        co_await async::finished(work);
        if (const auto held = slot.lock(); held && held->inFlight == done.future()) {
            held->inFlight.reset();
            held->ticket.reset();
        }
        async::completeFrom(done, work);
    }

    qint64 m_generation = 0;
    // Shared with the completion step, which may end after the guard itself is gone.
    std::shared_ptr<Slot> m_slot = std::make_shared<Slot>();
};

} // namespace tavoni
