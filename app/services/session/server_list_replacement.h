#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace tavoni {

/// What replacing a stored list by a server list writes and deletes; the caller deletes, then writes, in one
/// transaction.
template<typename L, typename S> struct ServerListReplacement
{
    /// In server order.
    QList<S> serverRowsToWrite;
    /// In stored order.
    QList<L> localRowsToDelete;
};

/// Keys that bend the replacement: server rows that must not be written, and stored rows that only a server row
/// may replace.
struct ServerListReplacementKeys
{
    QSet<QString> dropServerKeys;
    QSet<QString> keepLocalKeys;
};

/// Plans the replacement of `stored` by `server`. Every server row is written unless its key is dropped; a stored row
/// is deleted when a written server row replaces it, or, with `allowDelete`, when its key is not kept. A dropped key
/// protects nothing: its stored row goes by the same rule as any other row the server did not send.
template<typename L, typename LocalKey, typename S, typename ServerKey>
ServerListReplacement<L, S> planServerListReplacement(const QList<L> &stored, LocalKey localKey, const QList<S> &server,
    ServerKey serverKey, bool allowDelete, const ServerListReplacementKeys &keys = {})
{
    ServerListReplacement<L, S> plan;
    QSet<QString> written;
    for (const S &row : server) {
        const QString key = serverKey(row);
        if (keys.dropServerKeys.contains(key))
            continue;
        plan.serverRowsToWrite.append(row);
        written.insert(key);
    }
    for (const L &row : stored) {
        const QString key = localKey(row);
        if (written.contains(key) || (allowDelete && !keys.keepLocalKeys.contains(key)))
            plan.localRowsToDelete.append(row);
    }
    return plan;
}

} // namespace tavoni
