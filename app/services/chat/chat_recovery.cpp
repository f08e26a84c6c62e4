/*
 * Finds out what became of questions whose outcome is still open and writes it back to the store.
 * A question with a client id gets a Watch, whose timer leads through tick() to check(); that asks
 * for the server's state and then plans another check or stops the watch. Conversations with open
 * rows lacking a client id get a HistoryWatch, which asks the owner for a sync until none are
 * left. Both kinds wait along the same backoff. Timers and coroutines test a weak pointer to
 * m_alive before using the object again, since it may be destroyed while they wait.
 */
#include "app/services/chat/chat_recovery.h"

#include "app/models/chat/chat_turn_column.h"
#include "app/models/sample_lecture_id.h"
#include "app/services/chat/chat_store.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"

#include <algorithm>

namespace tavoni {

namespace {

const QString chatRecoveryTag = QStringLiteral("[Chat] ");

using Change = ChatStore::TurnChange;

std::optional<ChatTurnColumn> columnOfTurn(const ChatStore::Turn &turn)
{
    return columnOf(turn.question, turn.answer ? &*turn.answer : nullptr);
}

/// Open: the server may still settle it (finishing), or its question's fate is unknown (checking).
bool isOpen(const ChatStore::Turn &turn)
{
    const std::optional<ChatTurnColumn> column = columnOfTurn(turn);
    return column == ChatTurnColumn::finishing || column == ChatTurnColumn::checking;
}

/// The server took the question: it gets the server's ids and counts as sent; the answer (made from the question
/// when the turn has none) gets `generation`, or stays streaming when `keepStreaming`, and its id unless
/// `generationOnly` (a superseded answer is no answer the server keeps).
Change taken(const ChatQuestionState &state, const ChatMessage &question, ChatGeneration generation,
    bool keepStreaming = false, bool generationOnly = false)
{
    Change change;
    // Both changes capture copies, so they stay valid after the state and question passed in are
    // gone.
    change.question = [id = state.questionId](const ChatMessage &asked) {
        ChatMessage next = asked;
        if (id)
            next.id = id;
        next.delivery = ChatDelivery::Sent;
        return next;
    };
    change.answer = [id = generationOnly ? std::nullopt : state.answerId, made = emptyAnswerTo(question), generation,
                        keepStreaming](const std::optional<ChatMessage> &answer) -> std::optional<ChatMessage> {
        ChatMessage next = answer.value_or(made);
        if (id)
            next.id = id;
        // With keepStreaming and Finishing, a Streaming answer stays as it is while a Waiting one
        // becomes Finishing.
        if (!(keepStreaming && next.generation == ChatGeneration::Streaming))
            next.generation = generation;
        return next;
    };
    return change;
}

// The question did not get through: it is marked NotSent with the reason, and the turn is left
// without an answer even if it had one.
Change notReached()
{
    Change change;
    change.question = [](const ChatMessage &question) {
        ChatMessage next = question;
        next.delivery = ChatDelivery::NotSent;
        next.notSentReason = ChatNotSentReason::NotReached;
        return next;
    };
    change.answer = [](const std::optional<ChatMessage> &) -> std::optional<ChatMessage> { return std::nullopt; };
    return change;
}

// For a turn thought to be taken that the server does not know: the question's fate is open again
// and an existing answer goes back to Waiting. No answer is made where there was none.
Change backToChecking()
{
    Change change;
    change.question = [](const ChatMessage &question) {
        ChatMessage next = question;
        next.delivery = ChatDelivery::Unconfirmed;
        return next;
    };
    change.answer = [](const std::optional<ChatMessage> &answer) -> std::optional<ChatMessage> {
        if (!answer)
            return answer;
        ChatMessage next = *answer;
        next.generation = ChatGeneration::Waiting;
        return next;
    };
    return change;
}

/// What was under way when the app stopped: a question still sending has an unknown fate, an answer still streaming
/// is finishing.
Change interrupted()
{
    Change change;
    change.question = [](const ChatMessage &question) {
        ChatMessage next = question;
        if (next.delivery == ChatDelivery::Sending)
            next.delivery = ChatDelivery::Unconfirmed;
        return next;
    };
    change.answer = [](const std::optional<ChatMessage> &answer) -> std::optional<ChatMessage> {
        if (!answer || answer->generation != ChatGeneration::Streaming)
            return answer;
        ChatMessage next = *answer;
        next.generation = ChatGeneration::Finishing;
        return next;
    };
    return change;
}

} // namespace

// One watched question. It is shared by the map, its timer and its coroutines, so it can outlive
// its place in m_watches; registered() tells whether it still counts.
struct ChatRecovery::Watch
{
    QString lectureKey;
    QString conversationId;
    QString clientId;
    // Set while a check is planned, and emptied when the timer fires or is cancelled.
    std::optional<async::Timers::Id> timer;
    // The check under way, which later ticks wait for instead of starting their own.
    std::optional<async::Future<void>> running;
    bool again = false;
    // Index of the next backoff delay; it starts at 1 because track() uses entry 0.
    int step = 1;
    // "absent" replies counted while the question is unconfirmed. A failed request leaves the
    // count as it is.
    int absentCount = 0;
};

// One watched conversation. It needs no running check, because historyTick() does not wait for
// anything.
struct ChatRecovery::HistoryWatch
{
    QString lectureKey;
    QString conversationId;
    std::optional<async::Timers::Id> timer;
    int step = 1;
};

ChatRecovery::ChatRecovery(ChatStore &store, StateReader readState, ChatRecoveryOwner &owner)
    : m_store(store)
    , m_readState(std::move(readState))
    , m_owner(owner)
{
}

ChatRecovery::~ChatRecovery()
{
    close();
}

void ChatRecovery::track(const QString &lectureKey, const QString &conversationId, const QString &clientId)
{
    if (m_closed)
        return;
    // Gives an empty pointer for a new client id, filled just below; a known question keeps its
    // watch and its place in the backoff.
    WatchPtr &watch = m_watches[clientId];
    if (!watch)
        watch = std::make_shared<Watch>(Watch { lectureKey, conversationId, clientId });
    // A planned check is enough: asking again neither moves it nor adds a second one.
    if (watch->timer)
        return;
    // The timer needs its own shared pointer, because `watch` refers into the hash and may no
    // longer be valid when the timer fires.
    const WatchPtr started = watch;
    started->timer = async::timers().start(
        backoff.front(), async::guarded(chatRecoveryTag, [this, alive = std::weak_ptr<int>(m_alive), started] {
            if (alive.expired())
                return;
            started->timer.reset();
            tickLater(started);
        }));
}

void ChatRecovery::checkNow(const std::optional<QString> &conversationId)
{
    if (m_closed)
        return;
    const auto concerns = [&conversationId](const QString &id) { return !conversationId || id == *conversationId; };
    for (const ChatStore::AwaitingVerdict &question : m_store.awaitingVerdict()) {
        if (concerns(question.conversationId))
            track(question.lectureId, question.conversationId, question.clientId);
    }
    // These only get a timer if they have none; unlike the questions below, they are not hurried.
    for (const ChatStore::ConversationRef &conversation : m_store.awaitingHistory()) {
        if (concerns(conversation.conversationId))
            trackHistory(conversation.lectureId, conversation.conversationId);
    }
    // A copy, so the loop does not depend on m_watches staying unchanged while ticks are started.
    const QList<WatchPtr> watches = m_watches.values();
    for (const WatchPtr &watch : watches) {
        if (!concerns(watch->conversationId))
            continue;
        // Drops the timer, including one track() has just started above, since the check starts
        // right away.
        cancelTimer(watch->timer);
        tickLater(watch);
    }
}

QCoro::Task<void> ChatRecovery::resumeFromDisk()
{
    const std::weak_ptr<int> alive = m_alive;
    // Taken before the disk answers, so each update carries the epoch the rows were asked for in,
    // not the one current when it runs.
    const int epoch = m_store.accountEpoch();
    QCoro::Task<QList<ChatStore::UnresolvedRow>> loading = m_store.unresolved();
    const QList<ChatStore::UnresolvedRow> rows = co_await loading;
    for (const ChatStore::UnresolvedRow &open : rows) {
        if (alive.expired() || m_closed)
            co_return;
        // The server is asked by client id, so a row without one cannot get a Watch.
        if (!open.row.clientId)
            continue;
        const QString clientId = *open.row.clientId;
        // The sample's answers come from a stream that no server keeps: nobody can be asked about them.
        const bool sample = isSampleLectureId(open.lectureId);
        QCoro::Task<std::optional<ChatStore::Turn>> updating
            = m_store.updateTurn(epoch, open.conversationId, clientId, sample ? notReached() : interrupted());
        co_await updating;
        if (alive.expired() || m_closed)
            co_return;
        if (!sample)
            track(open.lectureId, open.conversationId, clientId);
    }
    // Also when no open row came back: the recovery may have been closed or destroyed while the disk answered.
    if (alive.expired() || m_closed)
        co_return;
    checkNow();
}

void ChatRecovery::close()
{
    // Set first, so that whatever resumes later sees it and plans nothing more.
    m_closed = true;
    for (const WatchPtr &watch : std::as_const(m_watches))
        cancelTimer(watch->timer);
    for (const HistoryWatchPtr &watch : std::as_const(m_historyWatches))
        cancelTimer(watch->timer);
    // Watches still held by a coroutine are no longer registered from here on.
    m_watches.clear();
    m_historyWatches.clear();
}

QStringList ChatRecovery::watchedQuestions() const
{
    QStringList ids = m_watches.keys();
    // QHash gives its keys in no fixed order; sorting makes the result stable.
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool ChatRecovery::registered(const WatchPtr &watch) const
{
    // Compares the object, not just the id: a question stopped and tracked again has a new watch,
    // and what is left of the old one must not act for it.
    return m_watches.value(watch->clientId) == watch;
}

void ChatRecovery::tickLater(const WatchPtr &watch)
{
    async::spawn(tick(watch), chatRecoveryTag);
}

QCoro::Task<void> ChatRecovery::tick(WatchPtr watch)
{
    if (m_closed || !registered(watch))
        co_return;
    if (watch->running) {
        // One more check after the running one, however many are asked for meanwhile.
        watch->again = true;
        // A copy, because the tick that runs the check empties watch->running when it ends.
        const async::Future<void> running = *watch->running;
        co_await running;
        co_return;
    }
    const std::weak_ptr<int> alive = m_alive;
    // Only the tick that found nothing running gets here, so the checks of one watch do not
    // overlap.
    for (;;) {
        const async::Future<void> running = async::toFuture(check(watch));
        watch->running = running;
        co_await running;
        if (alive.expired())
            co_return;
        watch->running.reset();
        if (!watch->again || m_closed || !registered(watch))
            co_return;
        // Cleared before the next check starts, so a request made during that check counts anew.
        watch->again = false;
    }
}

// One round: read the turn, ask the server, read the turn again, then act on the reply. A round
// that leaves the matter open ends in schedule(), a settled one in stop(). After each wait the
// object, and where needed the epoch and the watch, are tested again.
QCoro::Task<void> ChatRecovery::check(WatchPtr watch)
{
    const std::weak_ptr<int> alive = m_alive;
    const int epoch = m_store.accountEpoch();
    QCoro::Task<std::optional<ChatStore::Turn>> reading = m_store.turn(watch->conversationId, watch->clientId);
    const std::optional<ChatStore::Turn> before = co_await reading;
    if (alive.expired())
        co_return;
    // A turn that is gone or already settled needs no request.
    if (!before || !isOpen(*before)) {
        stop(watch);
        co_return;
    }
    // Kept to notice a new attempt during the request: a reply about attempt 1 must not settle
    // attempt 2.
    const qint64 attempt = before->question.attempt;

    std::optional<ChatQuestionState> state;
    try {
        QCoro::Task<std::optional<ChatQuestionState>> asking = m_readState(watch->clientId, watch->conversationId);
        state = co_await asking;
    } catch (...) {
        // A failed request tells nothing: the next check comes along the backoff.
        state.reset();
    }
    if (alive.expired() || m_closed)
        co_return;
    // After an account change, or once the watch was removed or replaced, the reply is dropped and
    // no timer is started.
    if (epoch != m_store.accountEpoch() || !registered(watch))
        co_return;

    QCoro::Task<std::optional<ChatStore::Turn>> rereading = m_store.turn(watch->conversationId, watch->clientId);
    const std::optional<ChatStore::Turn> now = co_await rereading;
    if (alive.expired() || m_closed)
        co_return;
    // Someone else moved the turn meanwhile (a new attempt, a history merge): what the server said is outdated.
    if (!now || now->question.attempt != attempt || !isOpen(*now)) {
        stop(watch);
        co_return;
    }
    // Tells the two open cases apart: here the question's own fate is unknown, otherwise only its
    // answer is outstanding.
    const bool unconfirmed = columnOfTurn(*now) == ChatTurnColumn::checking;
    if (!state) {
        schedule(watch);
        co_return;
    }

    // These references stay valid across the waits below, because the coroutine holds its own
    // shared pointer to the watch.
    const QString &conversationId = watch->conversationId;
    const QString &clientId = watch->clientId;
    const auto update = [&](Change change) { return m_store.updateTurn(epoch, conversationId, clientId, change); };
    const auto markOnServer = [&] {
        return m_store.updateRecord(epoch, conversationId, watch->lectureKey,
            [](const ChatConvRecord &record) { return record.copyWith({ .onServer = true }); });
    };
    const QString &said = state->state;
    if (said == QLatin1String("absent")) {
        if (unconfirmed) {
            // The server may not have stored a question it just took: only a second "absent" in a row counts.
            if (++watch->absentCount < 2) {
                schedule(watch);
                co_return;
            }
            QCoro::Task<std::optional<ChatStore::Turn>> updating = update(notReached());
            co_await updating;
            if (!alive.expired())
                stop(watch);
            co_return;
        }
        // The question was thought to be taken, so this reply only reopens its fate and is not
        // counted. From 0, two more "absent" replies are needed before it becomes NotSent, three
        // in all.
        watch->absentCount = 0;
        QCoro::Task<std::optional<ChatStore::Turn>> updating = update(backToChecking());
        co_await updating;
        if (!alive.expired())
            schedule(watch);
        co_return;
    }
    if (said == QLatin1String("in_progress") || said == QLatin1String("answered")) {
        const bool answered = said == QLatin1String("answered");
        // "in_progress" for a turn already finishing brings nothing new, so the store is not
        // written on each round.
        if (unconfirmed || answered) {
            // An answer that is still streaming keeps that state here and only takes over the ids.
            QCoro::Task<std::optional<ChatStore::Turn>> updating
                = update(taken(*state, now->question, ChatGeneration::Finishing, true));
            co_await updating;
            if (alive.expired())
                co_return;
            QCoro::Task<void> marking = markOnServer();
            co_await marking;
            if (alive.expired())
                co_return;
        }
        // The server knows the question, so earlier "absent" replies no longer count towards two
        // in a row.
        watch->absentCount = 0;
        // An answered turn stays watched: the pull brings the final text, after which the next check ends it.
        if (answered && !m_closed)
            m_owner.recoveryWantsSync(watch->lectureKey, conversationId);
        schedule(watch);
        co_return;
    }
    if (said == QLatin1String("failed") || said == QLatin1String("superseded")) {
        const bool superseded = said == QLatin1String("superseded");
        // A failed turn keeps its answer as Incomplete with the server's id; a superseded one is
        // marked Superseded without taking that id.
        QCoro::Task<std::optional<ChatStore::Turn>> updating = update(taken(*state, now->question,
            superseded ? ChatGeneration::Superseded : ChatGeneration::Incomplete, false, superseded));
        co_await updating;
        if (alive.expired() || m_closed)
            co_return;
        // Only a superseded question hands its text back to the owner; a failed one just stays in
        // the conversation as sent.
        if (superseded)
            m_owner.recoveryReturnText(conversationId, now->question.content);
        m_owner.recoveryWantsSync(watch->lectureKey, conversationId);
        stop(watch);
        co_return;
    }
    if (said == QLatin1String("conversation_gone")) {
        // The turn is not changed here; dealing with the lost conversation is left to the owner.
        m_owner.recoveryConversationGone(conversationId);
        stop(watch);
        co_return;
    }
    // A state not listed above settles nothing, so it is handled like a failed request: ask again
    // later.
    schedule(watch);
}

void ChatRecovery::schedule(const WatchPtr &watch)
{
    if (m_closed || !registered(watch))
        return;
    const int step = watch->step++;
    // Past the end the last delay repeats: with four entries, steps 1, 2 and 3 use entries 1, 2
    // and 3, and step 4 uses entry 3 again.
    const time::Micros delay = backoff.at(std::min<std::size_t>(std::size_t(step), backoff.size() - 1));
    // track() may have started a timer while the check was running; replacing it leaves the watch
    // with one.
    cancelTimer(watch->timer);
    watch->timer = async::timers().start(
        delay, async::guarded(chatRecoveryTag, [this, alive = std::weak_ptr<int>(m_alive), watch] {
            if (alive.expired())
                return;
            watch->timer.reset();
            tickLater(watch);
        }));
}

void ChatRecovery::stop(const WatchPtr &watch)
{
    cancelTimer(watch->timer);
    // Without this test an old watch could remove the newer one kept under the same client id.
    if (registered(watch))
        m_watches.remove(watch->clientId);
}

void ChatRecovery::cancelTimer(std::optional<async::Timers::Id> &timer)
{
    // The exchange empties the field as the id is handed over, so the same timer is not cancelled
    // twice.
    if (timer)
        async::timers().cancel(*std::exchange(timer, std::nullopt));
}

// Works like track(), but with one watch per conversation, however many of its rows are open.
void ChatRecovery::trackHistory(const QString &lectureKey, const QString &conversationId)
{
    if (m_closed)
        return;
    HistoryWatchPtr &watch = m_historyWatches[conversationId];
    if (!watch)
        watch = std::make_shared<HistoryWatch>(HistoryWatch { lectureKey, conversationId });
    if (watch->timer)
        return;
    const HistoryWatchPtr started = watch;
    started->timer = async::timers().start(
        backoff.front(), async::guarded(chatRecoveryTag, [this, alive = std::weak_ptr<int>(m_alive), started] {
            if (!alive.expired())
                historyTick(started);
        }));
}

void ChatRecovery::historyTick(const HistoryWatchPtr &watch)
{
    // The timer has fired, so its id is spent; left in place, it would make trackHistory() believe
    // a tick is still planned.
    watch->timer.reset();
    if (m_closed || m_historyWatches.value(watch->conversationId) != watch)
        return;
    // The store is asked afresh on each tick, so the watch ends by itself once the rows are
    // settled, whatever settled them.
    if (!m_store.hasUnresolvedWithoutClientId(watch->conversationId)) {
        m_historyWatches.remove(watch->conversationId);
        return;
    }
    // The result of the sync is not awaited: the next tick is planned regardless and sees in the
    // store whether it helped.
    m_owner.recoveryWantsSync(watch->lectureKey, watch->conversationId);
    const int step = watch->step++;
    const time::Micros delay = backoff.at(std::min<std::size_t>(std::size_t(step), backoff.size() - 1));
    watch->timer = async::timers().start(
        delay, async::guarded(chatRecoveryTag, [this, alive = std::weak_ptr<int>(m_alive), watch] {
            if (!alive.expired())
                historyTick(watch);
        }));
}

} // namespace tavoni
