/*
 * Ties chat rows to an account through an epoch number and a stamp, and numbers lecture clears so
 * that a load can tell whether one overtook it.
 */
#include "app/services/chat/chat_store_scope.h"

#include "app/services/session/refresh_guard.h"

namespace tavoni {

bool ChatStoreScope::isStale() const
{
    return m_stamp && !RefreshGuard::isCurrentAccount(*m_stamp);
}

void ChatStoreScope::stampIfNone()
{
    if (!m_stamp)
        m_stamp = RefreshGuard::captureAccount();
}

void ChatStoreScope::advance()
{
    ++*m_epoch;
    m_stamp.reset();
}

ChatWriteGate ChatStoreScope::gate() const
{
    // The epoch cell is held weakly: once the scope is gone the lock yields null and the write is
    // refused.
    return [epochCell = std::weak_ptr<int>(m_epoch), epoch = *m_epoch, stamp = m_stamp] {
        const std::shared_ptr<int> current = epochCell.lock();
        return current && *current == epoch && (!stamp || RefreshGuard::isCurrentAccount(*stamp));
    };
}

void ChatStoreScope::beginClear(const QString &lectureKey)
{
    ++(*m_clearing)[lectureKey];
    m_lastClear.insert(lectureKey, ++m_clears);
}

bool ChatStoreScope::clearedSince(const QString &lectureKey, quint64 since) const
{
    // A load that noted 3 is spoiled by clear 4, even after that clear's delete ran.
    return !lectureKey.isEmpty() && (m_clearing->contains(lectureKey) || m_lastClear.value(lectureKey) > since);
}

} // namespace tavoni
