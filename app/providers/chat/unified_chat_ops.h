#pragma once

#include "app/models/chat/chat_scope.h"
#include "app/models/chat/unified_chat_view.h"
#include "app/providers/chat/chat_cycle_state.h"
#include "app/services/chat/chat_send_result.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

class ChatFolders;
class ChatNotifier;

/// The chat state's unified chats, over all lectures or one folder. The screen names the conversation itself (from
/// a list, or a fresh id for a new chat) and follows it; each followed conversation has a view in
/// `ChatState::unifiedViews` while it is open. Part of the notifier: it works on the notifier's build and state.
class UnifiedChatOps
{
public:
    /// The key under which the input text of unified chats waits while no conversation takes it.
    static inline const QString parkingDraftKey = QStringLiteral("deciding:@unified");

    UnifiedChatOps(ChatNotifier &notifier, ChatFolders &folders);

    /// Returns the function that ends this following; following again within the same turn keeps the view.
    std::function<void()> follow(const QString &conversationId);
    QCoro::Task<void> open(QString conversationId);
    void openNew(const QString &conversationId, const std::optional<ChatScope> &scope);
    void carryDraft(const QString &from, const QString &to);
    void setScope(const QString &conversationId, const ChatScope &scope);
    std::optional<ChatScope> sendScope(const QString &conversationId) const;
    bool canSend(const QString &conversationId) const;
    bool canResend(const QString &conversationId, const QString &clientId) const;
    QCoro::Task<void> send(QString conversationId, QString text);
    /// True unless the resend was dropped.
    QCoro::Task<bool> resend(QString conversationId, QString clientId);
    QCoro::Task<void> reload(QString conversationId);
    QCoro::Task<void> confirmExist(QStringList conversationIds);

    // For the notifier.
    /// Opens and pulls again, on a later turn, every conversation screens still follow.
    void reopenFollowed(const std::shared_ptr<ChatCycleState> &st);
    void markGone(const QString &conversationId);
    /// Pulls every followed conversation in turn; stops when the build changes.
    QCoro::Task<void> syncFollowed(std::shared_ptr<ChatCycleState> st);

private:
    void openConv(const QString &conversationId);
    void subscribe(const QString &conversationId);
    void publish(const QString &conversationId);
    void setView(const QString &conversationId, const UnifiedChatViewChange &change);
    QCoro::Task<void> sync(QString conversationId);
    bool isEmptyNew(const QString &conversationId) const;
    void closeConv(const QString &conversationId);
    bool canSendNow(const QString &conversationId) const;
    void clearBeforeSend(const QString &conversationId);
    void afterSend(const QString &conversationId, const QString &clientId, const ChatSendResult &result);
    void claimParkedDraft();
    std::optional<ChatMessage> questionOf(const QString &conversationId, const QString &clientId) const;
    std::shared_ptr<UnifiedConv> conv(const QString &conversationId) const;

    ChatNotifier &m_n;
    ChatFolders &m_folders;
    /// Kept across builds: how many screens follow each conversation, and the order they came in.
    QHash<QString, int> m_followers;
    QStringList m_followOrder;
};

} // namespace tavoni
