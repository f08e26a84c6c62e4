/*
 * Detects stale refreshes with two counters: a generation per key, compared for equality, and one
 * sequence shared by all keys, compared by order. The two kinds of ticket are not interchangeable.
 */
#include "app/services/session/keyed_refresh_guard.h"

namespace tavoni {

RefreshTicket KeyedRefreshGuard::capture(const QString &key) const
{
    return { m_generations.value(key, 0), RefreshGuard::captureAccount() };
}

bool KeyedRefreshGuard::isCurrentTicket(const QString &key, const RefreshTicket &ticket) const
{
    return ticket.generation == m_generations.value(key, 0) && RefreshGuard::isCurrentAccount(ticket.account);
}

RefreshTicket KeyedRefreshGuard::captureAll() const
{
    return { m_sequence, RefreshGuard::captureAccount() };
}

bool KeyedRefreshGuard::isUnchangedSince(const QString &key, const RefreshTicket &ticket) const
{
    // With the sequence at 5, captureAll holds 5; resetting "a" records 6, so 5 < 6 is stale for
    // "a", while a never-reset "b" compares with 0.
    if (ticket.generation < m_resetAt.value(key, 0))
        return false;
    return RefreshGuard::isCurrentAccount(ticket.account);
}

void KeyedRefreshGuard::reset(const QString &key)
{
    ++m_generations[key];
    ++m_sequence;
    m_resetAt.insert(key, m_sequence);
}

} // namespace tavoni
