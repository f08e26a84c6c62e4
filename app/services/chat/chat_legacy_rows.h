#pragma once

#include "app/models/chat/chat_message.h"
#include "app/services/chat/chat_conv_holder.h"
#include "app/services/chat/chat_disk.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace tavoni {

class ChatStoreScope;

/// The rows lectures stored before they had conversations, as far as the chat store read them: each lecture's once
/// per account epoch. UI thread only.
class ChatLegacyRows
{
public:
    /// Legacy rows taken into a conversation: the rows it keeps, and the database ids of the rows it leaves.
    struct Adoption
    {
        StoredRows adopted;
        QList<qint64> dropped;
    };

    ChatLegacyRows(std::shared_ptr<ChatDisk> disk, const ChatStoreScope &scope);

    /// The held rows, or those read from the disk and kept when the epoch still holds; while the scope is sealed
    /// none, unkept.
    QCoro::Task<ChatLegacyPtr> get(QString lectureKey);
    ChatLegacyPtr take(const QString &lectureKey) { return m_legacy.take(lectureKey); }
    QHash<QString, ChatLegacyPtr> takeAll() { return std::exchange(m_legacy, {}); }
    bool holds(const StoredRowPtr &row) const;

    /// Empties the lecture's rows; hands back the database ids they had.
    static QList<qint64> empty(ChatLegacyHolder &legacy);
    /// With server rows only those the server also holds are kept, each matched once by role and text.
    static Adoption adoption(const ChatLegacyHolder &legacy, const QString &conversationId,
        const std::optional<QList<ChatMessage>> &serverRows);

private:
    std::shared_ptr<ChatDisk> m_disk;
    const ChatStoreScope &m_scope;
    QHash<QString, ChatLegacyPtr> m_legacy;
};

} // namespace tavoni
