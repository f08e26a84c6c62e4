#pragma once

#include "app/services/session/refresh_guard.h"

#include <QHash>
#include <QString>

namespace tavoni {

/// Refresh tickets per key (in practice per lecture): resetting one key makes only that key's earlier tickets stale.
/// A ticket of `captureAll` covers every key at once and tells, key by key, whether the key was reset since.
/// Kept for the whole run by the cache that owns it. UI thread only.
class KeyedRefreshGuard
{
public:
    RefreshTicket capture(const QString &key) const;
    bool isCurrentTicket(const QString &key, const RefreshTicket &ticket) const;
    RefreshTicket captureAll() const;
    /// For a ticket of `captureAll`: the key was not reset after the ticket was taken, and the account is current.
    bool isUnchangedSince(const QString &key, const RefreshTicket &ticket) const;
    /// Makes every earlier ticket of this key, and every earlier `captureAll` ticket for this key, stale.
    void reset(const QString &key);

private:
    QHash<QString, qint64> m_generations;
    qint64 m_sequence = 0;
    QHash<QString, qint64> m_resetAt;
};

} // namespace tavoni
