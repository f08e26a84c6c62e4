#pragma once

#include "app/models/chat/chat_conversation.h"
#include "app/providers/chat/all_chats_notifier.h"
#include "app/providers/script/result_load.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"
#include "platform/state/service.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace tavoni {

class ChatRepository;
class LocalUnifiedChats;

/// One fetched list of conversations: loading, then the list or the failure.
class ConversationsLoad final : public ResultLoad<QList<ChatConversation>>
{
public:
    using ResultLoad::ResultLoad;

    QList<ChatConversation> conversations() const { return value().value_or(QList<ChatConversation>()); }
};

/// Whether the unified chats' list falls back to the device's own: the server's list failed for want of an answer
/// (no response, or 500 and more) and the device holds at least one unified chat.
class UnifiedChatsOfflineNotifier : public QObject
{
    Q_OBJECT

public:
    UnifiedChatsOfflineNotifier(ConversationsLoad &server, LocalUnifiedChats &local);

    bool offline() const { return m_offline; }

Q_SIGNALS:
    void changed();

private:
    void update();

    ConversationsLoad &m_server;
    LocalUnifiedChats &m_local;
    bool m_offline = false;
};

/// The past unified chats the unified chat screen's drawer lists: the device's alone while offline; else, once the
/// server's list came, the device's chats no server list has shown yet, then the server's. Loading or failed as the
/// server's list is, unless offline.
class UnifiedChatLinesNotifier : public LoadState
{
    Q_OBJECT

public:
    UnifiedChatLinesNotifier(ConversationsLoad &server, UnifiedChatsOfflineNotifier &offline, LocalUnifiedChats &local);

    const QList<ChatConversation> &lines() const { return m_lines; }

private:
    void update();

    ConversationsLoad &m_server;
    UnifiedChatsOfflineNotifier &m_offline;
    LocalUnifiedChats &m_local;
    QList<ChatConversation> m_lines;
};

/// What the sidebar reads of the list of all chats, following one list.
class AllChatsCount final : public AllChatsSummary
{
    Q_OBJECT

public:
    explicit AllChatsCount(AllChatsNotifier &all);

    bool loaded() const override { return m_all && m_all->loaded(); }
    int itemCount() const override { return m_all ? m_all->itemCount() : 0; }
    bool hasMore() const override { return m_all && m_all->hasMore(); }

private:
    QPointer<AllChatsNotifier> m_all;
};

/// The door to the backend's conversation lists.
extern const state::ServiceProvider<ChatRepository> chatRepositoryProvider;
/// The device's unified chats, over the one chat store.
extern const state::ServiceProvider<LocalUnifiedChats> localUnifiedChatsProvider;
/// The list of all chats, one for the run; made anew when the sign-in changes.
extern const state::Provider<AllChatsNotifier> allChatsProvider;
/// By lecture id: the lecture's conversations, kept until invalidated or the sign-in changes.
extern const state::Family<ConversationsLoad, QString> lectureChatsProvider;
/// The conversations in the trash, while watched.
extern const state::Provider<ConversationsLoad> trashedChatsProvider;
/// The server's unified conversations, while watched.
extern const state::Provider<ConversationsLoad> unifiedChatsProvider;
extern const state::Provider<UnifiedChatsOfflineNotifier> unifiedChatsOfflineProvider;
extern const state::Provider<UnifiedChatLinesNotifier> unifiedChatLinesProvider;

} // namespace tavoni
