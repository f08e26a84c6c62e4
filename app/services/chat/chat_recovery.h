#pragma once

#include "app/services/api/chat_answers.h"
#include "platform/async/future.h"
#include "platform/async/timers.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

class ChatStore;

/// Who a recovery reports to: the chat service that owns it.
class ChatRecoveryOwner
{
public:
    virtual ~ChatRecoveryOwner() = default;
    /// The server no longer has the conversation.
    virtual void recoveryConversationGone(const QString &conversationId) = 0;
    /// A question was replaced by a later one: its text goes back to that conversation's input.
    virtual void recoveryReturnText(const QString &conversationId, const QString &text) = 0;
    /// The conversation's history should be pulled.
    virtual void recoveryWantsSync(const QString &lectureKey, const QString &conversationId) = 0;
};

/// Finds out what became of questions whose fate is unknown: a stream that broke before the server took the
/// question, an answer cut off on the way, a resend that met the server still answering. Each such question is
/// asked about with a growing delay until its turn is settled; a conversation holding open rows without a client
/// id is pulled again until history settles them. Turns change only through the chat store. UI thread only.
class ChatRecovery
{
public:
    /// The server's word on one question: (client id, conversation id); none when it said nothing usable.
    using StateReader
        = std::function<QCoro::Task<std::optional<ChatQuestionState>>(QString clientId, QString conversationId)>;

    /// The waits before the checks of one question, in order; the last one repeats.
    static constexpr std::array<time::Micros, 6> backoff = { std::chrono::seconds(2), std::chrono::seconds(5),
        std::chrono::seconds(15), std::chrono::seconds(30), std::chrono::seconds(60), std::chrono::seconds(120) };

    /// `store` and `owner` must outlive the recovery.
    ChatRecovery(ChatStore &store, StateReader readState, ChatRecoveryOwner &owner);
    ~ChatRecovery();
    ChatRecovery(const ChatRecovery &) = delete;
    ChatRecovery &operator=(const ChatRecovery &) = delete;

    /// Watches the question; its first check comes after the first wait.
    void track(const QString &lectureKey, const QString &conversationId, const QString &clientId);
    /// Takes up every question and conversation of the store that waits for a verdict or for history (of one
    /// conversation, or of all) and checks the watched questions at once.
    void checkNow(const std::optional<QString> &conversationId = std::nullopt);
    /// At start, with the open rows the store loaded from the disk: what was sending or streaming when the app
    /// stopped is now of unknown fate and watched; the sample lecture's, which no server keeps, are not sent.
    QCoro::Task<void> resumeFromDisk();
    /// Stops every watch and timer for good.
    void close();

    /// The client ids of the questions watched now.
    QStringList watchedQuestions() const;

private:
    struct Watch;
    struct HistoryWatch;
    using WatchPtr = std::shared_ptr<Watch>;
    using HistoryWatchPtr = std::shared_ptr<HistoryWatch>;

    bool registered(const WatchPtr &watch) const;
    QCoro::Task<void> tick(WatchPtr watch);
    QCoro::Task<void> check(WatchPtr watch);
    void tickLater(const WatchPtr &watch);
    void schedule(const WatchPtr &watch);
    void stop(const WatchPtr &watch);
    void cancelTimer(std::optional<async::Timers::Id> &timer);
    void trackHistory(const QString &lectureKey, const QString &conversationId);
    void historyTick(const HistoryWatchPtr &watch);

    ChatStore &m_store;
    StateReader m_readState;
    ChatRecoveryOwner &m_owner;
    QHash<QString, WatchPtr> m_watches;
    QHash<QString, HistoryWatchPtr> m_historyWatches;
    bool m_closed = false;
    /// Expires with the recovery, so that a check resuming afterwards touches nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace tavoni
