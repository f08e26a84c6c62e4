/*
 * Runs one build of the chat state after another: build pairs a service with a fresh
 * ChatCycleState, and dispose closes both. Work that resumes after a wait compares the cycle state
 * or token it holds with the current one and drops its result if the build has changed. Rows
 * travel from the service's watch callback into shownRows, then through publish into a new
 * ChatState, which update announces with stateChanged. follow opens that path for a lecture, while
 * loadMessages settles which conversation the lecture shows and syncs it. Opening, starting and
 * sending go to helper objects.
 */
#include "app/providers/chat/chat_notifier.h"

#include "app/models/chat/chat_keys.h"
#include "app/models/chat/chat_unresolved.h"
#include "app/models/sample_lecture_id.h"
#include "app/providers/chat/chat_bubbles.h"
#include "app/providers/chat/chat_list_refresh.h"
#include "app/providers/chat/chat_presence.h"
#include "app/providers/chat/chat_send_flow.h"
#include "app/providers/chat/chat_thread_decision.h"
#include "app/providers/chat/unified_chat_ops.h"
#include "app/services/chat/chat_service.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"

#include <QPointer>

namespace tavoni {

namespace {

const QString chatNotifierTag = QStringLiteral("[Chat] ");

// Takes the set by value, so the set inside m_state stays unchanged until update replaces the
// whole state.
template<typename Set> Set withMember(Set set, const QString &key, bool member)
{
    if (member)
        set.insert(key);
    else
        set.remove(key);
    return set;
}

} // namespace

// Raises the generation of each subscribed lecture before dropping its subscription, so a row
// callback that still arrives finds another number and does nothing. The pending resume is
// cancelled too, or it would fire for an ended build.
void ChatCycleState::close()
{
    for (const auto &entry : rowSubs)
        ++rowGens[entry.first];
    rowSubs.clear();
    for (const auto &entry : unifiedConvs)
        entry.second->close();
    unifiedConvs.clear();
    for (const QMetaObject::Connection &connection : eventConnections)
        QObject::disconnect(connection);
    eventConnections.clear();
    if (resumeTimer)
        async::timers().cancel(*resumeTimer);
    resumeTimer.reset();
}

ChatNotifier::ChatNotifier(ServiceFactory makeService, Neighbours neighbours)
    : m_makeService(std::move(makeService))
    , m_lists(neighbours.lists)
    , m_presence(neighbours.presence)
    , m_telemetry(neighbours.telemetry)
    , m_tour(neighbours.tour)
    , m_unified(std::make_unique<UnifiedChatOps>(*this, neighbours.folders))
    , m_threads(std::make_unique<ChatThreadDecision>(*this))
    , m_sends(std::make_unique<ChatSendFlow>(*this))
{
    // Comes after the helpers are made, because build already calls m_unified.
    build();
    m_presence.attach(*this);
}

ChatNotifier::~ChatNotifier()
{
    m_presence.detach(*this);
    dispose();
}

void ChatNotifier::rebuild()
{
    dispose();
    build();
    Q_EMIT stateChanged();
}

// dispose drops the service, so it is put back here, now closed: callers that use m_svc without a
// null check still reach an object.
void ChatNotifier::close()
{
    const std::shared_ptr<ChatService> closing = m_svc;
    dispose();
    m_svc = closing;
}

void ChatNotifier::build()
{
    m_cycle.open();
    m_isOpen = true;
    const CycleStatePtr st = std::make_shared<ChatCycleState>();
    m_st = st;
    m_state = ChatState {};
    m_svc = m_makeService();
    // Connected before start runs, so that events sent while starting are heard.
    connectEvents();
    // The start holds the service: a rebuild may drop the build while the start still waits on the disk.
    async::spawn(
        [](std::shared_ptr<ChatService> svc) -> QCoro::Task<void> {
            // The service is a parameter, which lives in the coroutine's own frame; a capture
            // would be gone with the temporary lambda at the first suspension.
            QCoro::Task<void> starting = svc->start();
            co_await std::move(starting);
        }(m_svc),
        chatNotifierTag);
    const QPointer<ChatNotifier> self(this);
    for (const QString &lectureId : std::as_const(m_watchOrder)) {
        // Runs after build has returned, so in a rebuild the empty state is announced first. If
        // yet another build has begun by then, st is no longer current and the lecture is left to
        // that build's own turn.
        async::postToNextTurn([self, st, lectureId] {
            if (!self || !self->isCurrent(st))
                return;
            self->subscribe(lectureId);
            async::spawn(self->loadMessages(lectureId), chatNotifierTag);
        });
    }
    m_unified->reopenFollowed(st);
}

void ChatNotifier::dispose()
{
    if (!m_isOpen)
        return;
    // The cycle and the open flag go down before anything is closed, so whatever closing sets off
    // already meets an ended build and update ignores it.
    m_cycle.close();
    m_isOpen = false;
    const CycleStatePtr st = m_st;
    st->close();
    if (m_svc)
        m_svc->close();
    // Work under way keeps its own hold on the service and ends against a closed one.
    m_svc.reset();
    // A new object makes isCurrent false for all work holding the old one, and keeps m_st non-null
    // for readers such as draftTextFor.
    if (m_st == st)
        m_st = std::make_shared<ChatCycleState>();
}

void ChatNotifier::update(ChatState next)
{
    if (!m_isOpen)
        return;
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

// An error shows only when there is nothing to show instead. While the conversation is still being
// decided, that means the decision failed and no preview exists; afterwards, that the last sync
// was unreachable and no rows are shown.
bool ChatNotifier::historyErrorFor(const QString &lectureId) const
{
    if (m_state.threadFor(lectureId).isDeciding())
        return m_st->decideFailed.contains(lectureId) && !m_st->previews.contains(lectureId);
    return m_st->syncUnreachable.contains(lectureId) && m_st->shownRows.value(lectureId).isEmpty();
}

bool ChatNotifier::isEmptyNewChat(const QString &lectureId) const
{
    const ChatThread thread = m_state.threadFor(lectureId);
    return thread.conversationId && m_state.newChats.contains(*thread.conversationId)
        && m_st->shownRows.value(lectureId).isEmpty() && !m_st->pendingStatus.contains(lectureId);
}

// Rebuilds what the screens see of one lecture from its rows and its pending status. The status
// becomes one last assistant bubble that is in no stored row. The messages are replaced each time,
// but the streaming, error and next-question entries only where they differ from the present
// state.
void ChatNotifier::publish(const QString &lectureId)
{
    if (!m_isOpen)
        return;
    const QList<ChatMessage> rows = m_st->shownRows.value(lectureId);
    QList<ChatMessage> bubbles = chatBubbles(rows, m_st->notices);
    if (const auto pending = m_st->pendingStatus.constFind(lectureId); pending != m_st->pendingStatus.cend()) {
        ChatMessage status;
        status.role = QStringLiteral("assistant");
        status.createdAt = pending->at;
        status.statusNote = pending->text;
        bubbles.append(status);
    }
    const bool streaming = m_st->waitingSends.contains(lectureId)
        || std::any_of(rows.cbegin(), rows.cend(), [](const ChatMessage &row) { return isUnresolved(row); });
    const bool historyError = historyErrorFor(lectureId);
    const QStringList nextQuestions = suggestionsAtTheEnd(rows);

    ChatStateChange change;
    auto messages = m_state.messagesByTask;
    messages.insert(lectureId, bubbles);
    change.messagesByTask = std::move(messages);
    if (streaming != m_state.isStreamingFor(lectureId))
        change.streamingTasks = withMember(m_state.streamingTasks, lectureId, streaming);
    if (historyError != m_state.hasHistoryLoadError(lectureId))
        change.historyLoadErrorTasks = withMember(m_state.historyLoadErrorTasks, lectureId, historyError);
    if (nextQuestions != m_state.nextQuestionsFor(lectureId)) {
        auto next = m_state.nextQuestionsByTask;
        next.insert(lectureId, nextQuestions);
        change.nextQuestionsByTask = std::move(next);
    }
    update(m_state.copyWith(change));
}

// Counts followers, and only the first and the last touch the subscription. With two screens on
// one lecture the count is 2: the first to end leaves 1 and the rows keep coming, the second
// removes the lecture and cancels them.
std::function<void()> ChatNotifier::follow(const QString &lectureId)
{
    const int count = m_watchers.value(lectureId);
    m_watchers.insert(lectureId, count + 1);
    if (count == 0) {
        m_watchOrder.append(lectureId);
        subscribe(lectureId);
    }
    // Shared, because copies of the returned function must agree that the following has ended; a
    // plain flag would be copied along and let one follower be counted off twice.
    auto ended = std::make_shared<bool>(false);
    return [self = QPointer<ChatNotifier>(this), lectureId, ended] {
        if (*ended || !self)
            return;
        *ended = true;
        const int left = self->m_watchers.value(lectureId);
        if (left > 1) {
            self->m_watchers.insert(lectureId, left - 1);
            return;
        }
        self->m_watchers.remove(lectureId);
        self->m_watchOrder.removeAll(lectureId);
        self->cancelSubscription(lectureId);
    };
}

void ChatNotifier::cancelSubscription(const QString &lectureId)
{
    ++m_st->rowGens[lectureId];
    m_st->rowSubs.erase(lectureId);
}

void ChatNotifier::subscribe(const QString &lectureId)
{
    if (!m_isOpen || !m_watchers.contains(lectureId))
        return;
    cancelSubscription(lectureId);
    const CycleStatePtr st = m_st;
    const ChatThread thread = m_state.threadFor(lectureId);
    std::optional<QString> source;
    bool legacy = false;
    if (thread.isDeciding()) {
        const auto preview = st->previews.constFind(lectureId);
        if (preview == st->previews.cend()) {
            st->shownRows.insert(lectureId, {});
            // Put off to the next turn, so follow returns before stateChanged goes out.
            async::postToNextTurn([self = QPointer<ChatNotifier>(this), st, lectureId] {
                if (self && self->isCurrent(st))
                    self->publish(lectureId);
            });
            return;
        }
        source = preview->conversationId;
        // A preview without a conversation id stands for the lecture's legacy rows, which are
        // watched by lecture id.
        legacy = !source;
    } else {
        source = thread.conversationId;
    }
    // The callback keeps this number. A later subscribe or cancel raises the count, so rows from
    // the replaced source cannot overwrite the newer ones in shownRows.
    const int gen = ++st->rowGens[lectureId];
    auto onRows = [self = QPointer<ChatNotifier>(this), st, lectureId, gen](const QList<ChatMessage> &rows) {
        if (!self || !self->isCurrent(st) || st->rowGens.value(lectureId) != gen)
            return;
        st->shownRows.insert(lectureId, rows);
        self->publish(lectureId);
    };
    st->rowSubs[lectureId]
        = legacy ? m_svc->watchLegacy(lectureId, std::move(onRows)) : m_svc->watch(*source, std::move(onRows));
}

// Settles the lecture's conversation if needed, then syncs it. The sample lecture takes its own
// path: it gets a fixed conversation and is never synced here, and force matters to it alone.
QCoro::Task<void> ChatNotifier::loadMessages(QString lectureId, bool force)
{
    if (!m_isOpen)
        co_return;
    const CycleToken token = m_cycle.token();
    const CycleStatePtr st = m_st;
    const std::shared_ptr<ChatService> svc = m_svc;
    if (isSampleLectureId(lectureId)) {
        if (m_state.threadFor(lectureId).isDeciding())
            m_threads->view(lectureId, ChatThread::conversation(kSampleConversationId), ThreadMove::decided);
        if (!force && st->sampleLoaded.contains(lectureId))
            co_return;
        try {
            QCoro::Task<ChatSyncResult> adopting = svc->adoptLegacy(lectureId, kSampleConversationId);
            co_await std::move(adopting);
        } catch (...) {
            // The sample's chat still counts as prepared: only a forced load tries again.
        }
        // Reached after a failure as well, so an unforced call later in this build returns early.
        if (!m_cycle.isStale(token))
            st->sampleLoaded.insert(lectureId);
        co_return;
    }
    if (m_state.threadFor(lectureId).isDeciding()) {
        async::Future<bool> deciding = m_threads->decide(lectureId);
        co_await deciding;
        if (m_cycle.isStale(token))
            co_return;
    }
    // Read again after the wait, since the decision is what sets the conversation; a thread still
    // without one is not synced.
    const ChatThread thread = m_state.threadFor(lectureId);
    if (thread.conversationId) {
        QCoro::Task<void> syncing = syncViewed(lectureId, *thread.conversationId);
        co_await std::move(syncing);
    }
}

QCoro::Task<void> ChatNotifier::syncViewed(QString lectureId, QString conversationId)
{
    if (!m_isOpen || isEmptyNewChat(lectureId))
        co_return;
    const CycleStatePtr st = m_st;
    const std::shared_ptr<ChatService> svc = m_svc;
    QCoro::Task<ChatSyncResult> syncing = svc->sync(lectureId, conversationId);
    const ChatSyncResult result = co_await std::move(syncing);
    // The lecture may have moved to another conversation during the sync, and this result would
    // then set or clear the error of the wrong one.
    if (!isCurrent(st) || m_state.threadFor(lectureId).conversationId != conversationId)
        co_return;
    if (result == ChatSyncResult::unreachable)
        st->syncUnreachable.insert(lectureId);
    else
        st->syncUnreachable.remove(lectureId);
    publish(lectureId);
}

void ChatNotifier::refreshAllChats()
{
    if (m_isOpen)
        m_lists.refreshAllChats();
}

void ChatNotifier::invalidateLists(const std::optional<QString> &lectureId)
{
    if (!m_isOpen)
        return;
    m_lists.invalidateLectureChats(lectureId);
    refreshAllChats();
}

// Drafts lie outside ChatState, so the raised draftEpoch is what shows in the state that text was
// parked: parking twice takes it from 3 to 5. Empty text leaves both alone.
void ChatNotifier::parkText(const QString &key, const QString &text)
{
    if (text.isEmpty())
        return;
    m_st->drafts.park(key, text);
    update(m_state.copyWith({ .draftEpoch = m_state.draftEpoch + 1 }));
}

QCoro::Task<bool> ChatNotifier::openConversation(QString lectureId, QString conversationId)
{
    return m_threads->open(std::move(lectureId), std::move(conversationId));
}

bool ChatNotifier::startNewChat(const QString &lectureId)
{
    return m_threads->startNew(lectureId);
}

bool ChatNotifier::canSend(const QString &lectureId) const
{
    return m_sends->canSend(lectureId);
}

QCoro::Task<void> ChatNotifier::sendMessage(QString lectureId, QString text)
{
    return m_sends->send(std::move(lectureId), std::move(text));
}

QCoro::Task<bool> ChatNotifier::resend(QString lectureId, QString clientId)
{
    return m_sends->resend(std::move(lectureId), std::move(clientId));
}

} // namespace tavoni
