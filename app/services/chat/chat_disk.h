#pragma once

#include "app/services/chat/chat_conv_record.h"
#include "app/services/chat/stored_row.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tavoni {

/// Asked inside a write's transaction: false when the account the write was queued for is no longer current, so
/// a write queued before a sign-out writes nothing.
using ChatWriteGate = std::function<bool()>;

/// The chat store's only way to the local database. While the database is closed nothing fails: writes do nothing
/// and reads find nothing. Stored data that does not read gives the fallbacks, never a failure.
class ChatDisk
{
public:
    virtual ~ChatDisk() = default;

    virtual QCoro::Task<std::optional<ChatConvRecord>> loadRecord(QString conversationId) = 0;
    /// Nothing for a purged lecture; otherwise writes in one transaction when the gate allows, replacing the
    /// conversation's earlier record.
    virtual QCoro::Task<void> putRecord(ChatConvRecord record, ChatWriteGate gate) = 0;
    /// Oldest first.
    virtual QCoro::Task<StoredRows> loadConversation(QString conversationId) = 0;
    /// The lecture's rows stored before it had conversations, oldest first.
    virtual QCoro::Task<StoredRows> loadLegacy(QString lectureKey) = 0;
    /// One transaction: nothing when the gate says no; rows of purged lectures are skipped. Each written row gets
    /// its database id once the transaction committed.
    virtual QCoro::Task<void> putRows(StoredRows rows, ChatWriteGate gate) = 0;
    virtual QCoro::Task<void> deleteRows(QList<qint64> databaseIds) = 0;
    /// The conversation's rows, then its record.
    virtual QCoro::Task<void> deleteConversation(QString conversationId) = 0;
    /// The lecture's rows, then its records; nothing for the unified key.
    virtual QCoro::Task<void> deleteLecture(QString lectureKey) = 0;
    /// Every row whose fate was still open.
    virtual QCoro::Task<StoredRows> loadUnresolved() = 0;
    /// Unified conversations with a record, then those known only from rows, each once.
    virtual QCoro::Task<QStringList> unifiedConversationIds() = 0;
    /// The conversation of the lecture's newest row that has one.
    virtual QCoro::Task<std::optional<QString>> latestConversationId(QString lectureKey) = 0;
};

} // namespace tavoni
