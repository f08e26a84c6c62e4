#pragma once

#include "app/models/chat/chat_message.h"
#include "app/services/chat/chat_conv_holder.h"
#include "app/services/chat/chat_disk.h"
#include "platform/async/future.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tavoni {

class ChatStoreScope;

struct ChatConversationRef
{
    QString conversationId;
    QString lectureId;
    bool operator==(const ChatConversationRef &) const = default;
};

struct ChatAwaitingVerdict
{
    QString clientId;
    QString conversationId;
    QString lectureId;
    bool operator==(const ChatAwaitingVerdict &) const = default;
};

struct ChatUnresolvedRow
{
    QString conversationId;
    QString lectureId;
    ChatMessage row;
};

/// The conversations in the chat store's memory, in the order they came in, and the loads from the disk under way:
/// each conversation is read once per account epoch, and a load joins one already running. What is asked of the
/// held conversations without changing them is answered here. UI thread only.
class ChatConversations
{
public:
    ChatConversations(std::shared_ptr<ChatDisk> disk, const ChatStoreScope &scope);

    ChatConvPtr held(const QString &conversationId) const;
    QList<ChatConvPtr> inOrder() const;
    /// The held conversation, or the one read from the disk and kept when the epoch still holds; while the scope
    /// is sealed an empty one that is not kept.
    QCoro::Task<ChatConvPtr> get(QString conversationId, std::optional<QString> lectureKey);
    /// Forgets the lecture's conversations and hands them back, in order.
    QList<ChatConvPtr> takeLecture(const QString &lectureKey);
    /// Forgets every conversation and every load under way; hands the conversations back, in order.
    QList<ChatConvPtr> takeAll();

    /// The lecture's held conversation with the newest row.
    ChatConvPtr newestOf(const QString &lectureKey) const;
    bool hasUnresolvedWithoutClientId(const QString &conversationId) const;
    QList<ChatConversationRef> awaitingHistory() const;
    QList<ChatAwaitingVerdict> awaitingVerdict() const;
    QList<ChatUnresolvedRow> unresolvedRows() const;

private:
    struct Load
    {
        quint64 token = 0;
        std::optional<async::Future<ChatConvPtr>> future;
    };

    QCoro::Task<ChatConvPtr> load(QString conversationId, std::optional<QString> lectureKey, int epoch, quint64 token);

    std::shared_ptr<ChatDisk> m_disk;
    const ChatStoreScope &m_scope;
    QHash<QString, ChatConvPtr> m_convs;
    QStringList m_order;
    QHash<QString, Load> m_loads;
    quint64 m_nextLoad = 0;
};

} // namespace tavoni
