#pragma once

#include "app/models/chat/chat_message.h"
#include "app/services/chat/chat_conv_holder.h"
#include "app/services/chat/chat_disk.h"
#include "platform/async/future.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

class ChatStoreScope;

struct ChatUnifiedEntry
{
    QString id;
    bool phoneOnly = false;
    std::optional<ChatConvRecord> record;
    QList<ChatMessage> rows;
};

/// The chat store's unified conversations: every one on the disk read once per account epoch, which of them no
/// server list showed yet, and one change event for all changes of a synchronous stretch. UI thread only.
class ChatUnifiedIndex : public QObject
{
    Q_OBJECT

public:
    /// How the store reads a conversation into its memory.
    using Open = std::function<QCoro::Task<ChatConvPtr>(QString)>;

    ChatUnifiedIndex(std::shared_ptr<ChatDisk> disk, const ChatStoreScope &scope, Open open);

    QCoro::Task<void> ensureLoaded();
    /// Of the held conversations, in their order.
    QList<ChatUnifiedEntry> snapshot(const QList<ChatConvPtr> &held);
    /// Held unified conversations with rows that the server has but no server list showed yet.
    QStringList awaitingConfirm(const QList<ChatConvPtr> &held);
    /// A list asked for in an earlier epoch names none of the chats held now.
    void markSeen(int epoch, const QStringList &ids);
    /// Made on this device: phone-only until a server list shows it.
    void markUnconfirmed(const QString &conversationId) { m_unconfirmed.insert(conversationId); }
    /// `changed` on the next turn, once for everything until then.
    void notify();
    /// Another epoch: nothing loaded, nothing unconfirmed.
    void reset();

Q_SIGNALS:
    void changed();

private:
    bool phoneOnly(const ChatConvHolder &conv);

    std::shared_ptr<ChatDisk> m_disk;
    const ChatStoreScope &m_scope;
    Open m_open;
    bool m_notifyPending = false;
    std::optional<async::Future<void>> m_load;
    int m_loadEpoch = -1;
    int m_loadedEpoch = -1;
    QSet<QString> m_unconfirmed;
};

} // namespace tavoni
