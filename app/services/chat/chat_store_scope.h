#pragma once

#include "app/core/account_boundary.h"
#include "app/services/chat/chat_disk.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace tavoni {

/// Whose rows the chat store's memory holds and what it may keep: the account epoch every change carries, the
/// wipe's seal, and the lecture clears a load from the disk may have raced. Shared by the store's parts. UI thread
/// only.
class ChatStoreScope
{
public:
    int epoch() const { return *m_epoch; }
    /// The account changed since the store last looked; the next change resets the store.
    bool isStale() const;
    /// The epoch the store's next change runs in: after a switch not noticed yet, the one that change will open.
    int nextEpoch() const { return isStale() ? *m_epoch + 1 : *m_epoch; }
    /// Takes the signed-in account as the one the memory belongs to, unless one is taken.
    void stampIfNone();
    /// The next epoch starts with no account taken; whatever carries an earlier one is dropped.
    void advance();
    /// Asked by a queued write when it runs, which may be after the store is gone.
    ChatWriteGate gate() const;

    /// Between a wipe's reset and the end of its clear the disk is off limits.
    bool isSealed() const { return m_sealed; }
    void setSealed(bool sealed) { m_sealed = sealed; }

    /// Counts a clear of the lecture; its disk delete lowers `clearing` once it ran.
    void beginClear(const QString &lectureKey);
    /// Lecture clears whose disk delete has not run yet, by lecture; shared with the queued deletes.
    const std::shared_ptr<QHash<QString, int>> &clearing() const { return m_clearing; }
    /// The number of clears so far; a load notes it when it starts.
    quint64 clears() const { return m_clears; }
    /// Whether rows of `lectureKey` read since clear number `since` are ones a clear took.
    bool clearedSince(const QString &lectureKey, quint64 since) const;

private:
    /// Shared with the gates of queued writes.
    std::shared_ptr<int> m_epoch = std::make_shared<int>(0);
    std::optional<AccountStamp> m_stamp;
    bool m_sealed = false;
    std::shared_ptr<QHash<QString, int>> m_clearing = std::make_shared<QHash<QString, int>>();
    /// Until its delete has run the disk still holds a cleared lecture's rows, and a load that began before the
    /// last clear read rows it took.
    QHash<QString, quint64> m_lastClear;
    quint64 m_clears = 0;
};

} // namespace tavoni
