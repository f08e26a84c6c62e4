#pragma once

#include "app/services/chat/chat_disk.h"

namespace tavoni {

/// The chat disk over the process's local database, looked up on every call so a closed or replaced database is
/// never held on to.
class DatabaseChatDisk final : public ChatDisk
{
public:
    QCoro::Task<std::optional<ChatConvRecord>> loadRecord(QString conversationId) override;
    QCoro::Task<void> putRecord(ChatConvRecord record, ChatWriteGate gate) override;
    QCoro::Task<StoredRows> loadConversation(QString conversationId) override;
    QCoro::Task<StoredRows> loadLegacy(QString lectureKey) override;
    QCoro::Task<void> putRows(StoredRows rows, ChatWriteGate gate) override;
    QCoro::Task<void> deleteRows(QList<qint64> databaseIds) override;
    QCoro::Task<void> deleteConversation(QString conversationId) override;
    QCoro::Task<void> deleteLecture(QString lectureKey) override;
    QCoro::Task<StoredRows> loadUnresolved() override;
    QCoro::Task<QStringList> unifiedConversationIds() override;
    QCoro::Task<std::optional<QString>> latestConversationId(QString lectureKey) override;
};

} // namespace tavoni
