#pragma once

#include "app/core/provider_cycle.h"
#include "app/providers/chat/chat_cycle_state.h"
#include "app/providers/chat/chat_state.h"
#include "app/providers/chat/chat_thread.h"
#include "app/services/chat/chat_send_result.h"
#include "app/services/chat/chat_syncer.h"
#include "platform/async/future.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tavoni {

class ChatFolders;
class ChatListRefresh;
class ChatPresence;
class ChatSendFlow;
class ChatService;
class ChatThreadDecision;
class IntroTourCounters;
class TelemetryServices;
class UnifiedChatOps;

/// A conversation that still sends or streams cannot be deleted.
class ChatDeleteBlocked : public std::runtime_error
{
public:
    ChatDeleteBlocked()
        : std::runtime_error("the conversation is still sending or answering")
    {
    }
};

/// The controller behind every chat screen. It owns one chat service per build, follows the lectures that screens
/// show, turns the store's rows into the bubbles of `ChatState`, chooses which conversation each lecture shows,
/// reacts to the service's events, resyncs on resume and reloads the chat lists after its own changes. A rebuild
/// (sign-out, wipe, another account) starts a new service and an empty state, and subscribes again what screens
/// still follow. Everything asynchronous holds the build's `ChatCycleState` and does nothing once that is no
/// longer the current one. UI thread only.
class ChatNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(tavoni::ChatState state READ state NOTIFY stateChanged)

public:
    using ServiceFactory = std::function<std::unique_ptr<ChatService>()>;

    /// A resume within this much of the last one is handled once, at its end.
    static constexpr std::chrono::seconds resumeSyncGap { 30 };

    /// What the chat state tells the rest of the app; each must outlive the notifier.
    struct Neighbours
    {
        ChatListRefresh &lists;
        ChatPresence &presence;
        TelemetryServices &telemetry;
        IntroTourCounters &tour;
        ChatFolders &folders;
    };

    /// Shown in place of an answer when the first question could not wait for the chat to load.
    static inline const QString notLoadedStatus
        = QStringLiteral("채팅을 불러오지 못해 보내지 못했어요. 연결을 확인하고 다시 보내 주세요.");
    static inline const QString busyNotice
        = QStringLiteral("앞 질문의 답을 마무리하는 중이에요. 끝나면 다시 보내 주세요.");

    ChatNotifier(ServiceFactory makeService, Neighbours neighbours);
    ~ChatNotifier() override;

    const ChatState &state() const { return m_state; }
    /// The operations of unified chats, over all lectures or one folder.
    UnifiedChatOps &unified() { return *m_unified; }

    /// Ends this build and starts the next: new service, empty state, what screens follow subscribed again.
    void rebuild();
    /// Ends this build and starts none: no check, pull or send of it runs, and what screens ask meets a closed
    /// service until the next `rebuild`.
    void close();
    /// False between `close` and the next `rebuild`.
    bool isOpen() const { return m_isOpen; }

    /// Returns the function that ends this following; calling it again does nothing.
    std::function<void()> follow(const QString &lectureId);
    QCoro::Task<void> loadMessages(QString lectureId, bool force = false);
    /// False when the chat state ended meanwhile.
    QCoro::Task<bool> openConversation(QString lectureId, QString conversationId);
    bool startNewChat(const QString &lectureId);

    bool canSend(const QString &lectureId) const;
    /// Does nothing when `canSend` is false; completes once the send and its follow-up are done.
    QCoro::Task<void> sendMessage(QString lectureId, QString text);
    /// True when a send was made.
    QCoro::Task<bool> resend(QString lectureId, QString clientId);

    QString draftTextFor(const QString &key) const { return m_st->drafts.textFor(key); }
    void keepDraftText(const QString &key, const QString &text) { m_st->drafts.keep(key, text); }

    /// False once the conversation was found gone in this build.
    bool canReturnTo(const QString &conversationId) const { return !m_st->hiddenIds.contains(conversationId); }
    bool canDelete(const QString &conversationId) const;
    /// Throws `ChatDeleteBlocked` while the conversation sends or streams; the service's failures pass on.
    QCoro::Task<void> deleteConversation(QString conversationId);
    QCoro::Task<void> renameConversation(QString conversationId, QString title);
    QCoro::Task<void> setPinned(QString conversationId, bool pinned);
    QCoro::Task<void> purgeConversation(QString conversationId);
    QCoro::Task<void> restoreConversation(QString conversationId);

    QCoro::Task<void> onAppResumed();

Q_SIGNALS:
    void stateChanged();

private:
    friend class ChatSendFlow;
    friend class ChatThreadDecision;
    friend class UnifiedChatOps;
    using CycleStatePtr = std::shared_ptr<ChatCycleState>;

    void build();
    void dispose();
    bool isCurrent(const CycleStatePtr &st) const { return m_st == st; }

    // State and publishing.
    void update(ChatState next);
    void publish(const QString &lectureId);
    bool historyErrorFor(const QString &lectureId) const;
    bool isEmptyNewChat(const QString &lectureId) const;
    void subscribe(const QString &lectureId);
    void cancelSubscription(const QString &lectureId);
    QCoro::Task<void> syncViewed(QString lectureId, QString conversationId);
    void invalidateLists(const std::optional<QString> &lectureId = std::nullopt);
    void refreshAllChats();

    /// Puts text back into the input under `key`, for the field to take up.
    void parkText(const QString &key, const QString &text);

    // Service events and resume.
    void connectEvents();
    void onConversationGone(const QString &conversationId);
    void returnText(const QString &key, const QString &text);
    QCoro::Task<void> handleResume(CycleStatePtr st);

    // Kept across builds: what screens follow.
    QHash<QString, int> m_unifiedFollowers;
    ProviderCycle m_cycle;
    bool m_isOpen = false;
    CycleStatePtr m_st;
    // Shared with the work under way, which may outlast the build that started it.
    std::shared_ptr<ChatService> m_svc;
    QHash<QString, int> m_watchers;
    /// The followed lectures in the order they were first followed; resume visits them in that order.
    QStringList m_watchOrder;

    ServiceFactory m_makeService;
    ChatListRefresh &m_lists;
    ChatPresence &m_presence;
    TelemetryServices &m_telemetry;
    IntroTourCounters &m_tour;
    ChatState m_state;
    std::unique_ptr<UnifiedChatOps> m_unified;
    std::unique_ptr<ChatThreadDecision> m_threads;
    std::unique_ptr<ChatSendFlow> m_sends;
};

} // namespace tavoni
