/*
 * Chooses which conversation a lecture shows and switches the screen to it. A decision first
 * previews what the device has, then asks the server, and settles in this order: a local
 * conversation with unsent questions, a new chat if the server lists none, the server's latest,
 * and the local one if the server gave no answer. With none of these the lecture is marked failed
 * and stays deciding. Every switch passes through view, whose generation counter lets a running
 * decision notice that it was overtaken.
 */
#include "app/providers/chat/chat_thread_decision.h"

#include "app/core/logged_step.h"
#include "app/providers/chat/chat_notifier.h"
#include "app/services/chat/chat_service.h"
#include "platform/ids/ids.h"
#include "platform/log/log.h"

namespace tavoni {

namespace {

QString decisionKey(const QString &lectureId)
{
    return QStringLiteral("decide:") + lectureId;
}

} // namespace

ChatThreadDecision::ChatThreadDecision(ChatNotifier &notifier)
    : m_n(notifier)
{
}

// Callers that ask while a decision runs share its future, so one lecture does not have two
// decisions racing to set its thread. The id is copied into runDecide, which outlives this call.
async::Future<bool> ChatThreadDecision::decide(const QString &lectureId)
{
    const QString key = decisionKey(lectureId);
    if (std::optional<async::Future<bool>> running = m_n.m_cycle.inFlight<bool>(key))
        return *running;
    return m_n.m_cycle.track(key, async::toFuture(runDecide(lectureId)));
}

QCoro::Task<bool> ChatThreadDecision::runDecide(QString lectureId)
{
    const CycleStatePtr st = m_n.m_st;
    const std::shared_ptr<ChatService> svc = m_n.m_svc;
    // Each switch of the thread raises this number. If it was 3 here and the user opens a
    // conversation, it becomes 4 and stillCurrent turns false, even if the thread were deciding
    // again by then.
    const int gen = st->threadGens.value(lectureId);
    // A user's choice or a rebuild meanwhile wins: the decision then leaves everything as it is.
    const auto stillCurrent = [this, st, lectureId, gen] {
        return m_n.isCurrent(st) && m_n.m_state.threadFor(lectureId).isDeciding()
            && st->threadGens.value(lectureId) == gen;
    };

    // A local step that fails ends the decision as an unreachable server with nothing local does: failed, shown,
    // and taken up again at the app's return.
    const auto failed = [this, st, lectureId, stillCurrent] {
        log::write(QStringLiteral("[Chat] 대화 고르기 실패: ") + currentFailureText());
        if (!stillCurrent())
            return false;
        st->decideFailed.insert(lectureId);
        m_n.publish(lectureId);
        return false;
    };

    // A preview left by an earlier failed decision is used again, without asking the device a
    // second time. Otherwise legacy rows are looked for first, and the latest local conversation
    // only if there are none.
    if (!st->previews.contains(lectureId)) {
        bool hasLegacy = false;
        std::optional<QString> local;
        try {
            QCoro::Task<bool> askingLegacy = svc->hasLegacy(lectureId);
            hasLegacy = co_await std::move(askingLegacy);
            if (!hasLegacy) {
                QCoro::Task<std::optional<QString>> askingLocal = svc->latestLocalConversationId(lectureId);
                local = co_await std::move(askingLocal);
            }
        } catch (...) {
            // No preview has been stored yet, so the next decision repeats the lookup.
            co_return failed();
        }
        if (!stillCurrent())
            co_return false;
        if (hasLegacy)
            st->previews.insert(lectureId, ChatPreview {});
        else if (local)
            st->previews.insert(lectureId, ChatPreview { local });
        m_n.subscribe(lectureId);
    }

    std::optional<LectureChats> listed;
    try {
        QCoro::Task<LectureChats> listing = svc->fetchLectureChats(lectureId);
        listed = co_await std::move(listing);
    } catch (...) {
        // Unreachable is not an error here: the device's own conversations may still decide.
    }
    if (!stillCurrent())
        co_return false;

    // A preview without a conversation id stands for legacy rows, one with an id for a local
    // conversation, and no entry for neither. The entry is looked up again because the map may
    // have changed during the awaits.
    const auto preview = st->previews.constFind(lectureId);
    const bool legacy = preview != st->previews.cend() && !preview->conversationId;
    const std::optional<QString> localId
        = preview != st->previews.cend() ? preview->conversationId : std::optional<QString>();

    bool unsent = false;
    if (localId) {
        try {
            QCoro::Task<bool> asking = svc->hasUnsent(*localId);
            unsent = co_await std::move(asking);
        } catch (...) {
            co_return failed();
        }
        if (!stillCurrent())
            co_return false;
    }
    // Unsent questions outrank the server's answer: switching to another conversation would take
    // them off the screen.
    if (unsent) {
        view(lectureId, ChatThread::conversation(*localId), ThreadMove::decided, false, true);
        co_return true;
    }

    // The server answered and has no conversation for the lecture, so a new chat starts, even if a
    // local conversation without unsent questions was previewed.
    if (listed && !listed->latestId) {
        if (legacy) {
            try {
                QCoro::Task<void> dropping = svc->discardLegacy(lectureId);
                co_await std::move(dropping);
            } catch (...) {
                // Rows the server never kept are shown no more either way.
            }
            if (!stillCurrent())
                co_return false;
        }
        viewNewChat(lectureId, ThreadMove::decided);
        co_return true;
    }

    if (listed) {
        const QString latest = *listed->latestId;
        bool keepShowing = false;
        if (legacy) {
            ChatSyncResult adopted = ChatSyncResult::unreachable;
            try {
                QCoro::Task<ChatSyncResult> adopting = svc->adoptLegacy(lectureId, latest);
                adopted = co_await std::move(adopting);
            } catch (...) {
                co_return failed();
            }
            // The decision was overtaken during the adoption. It still reports true if this build
            // is current and the lecture has got a conversation by another way.
            if (!stillCurrent())
                co_return m_n.isCurrent(st) && !m_n.m_state.threadFor(lectureId).isDeciding();
            // Without a completed sync the legacy rows are not yet tied to the server's
            // conversation, so the thread stays deciding and the preview is kept for another try.
            if (adopted != ChatSyncResult::synced) {
                st->decideFailed.insert(lectureId);
                m_n.publish(lectureId);
                co_return false;
            }
            keepShowing = true;
        } else {
            // Equal only if a local conversation was previewed and is the server's latest; then
            // the rows on screen are already the right ones. With any other one they are cleared.
            keepShowing = latest == localId;
        }
        QCoro::Task<void> showing = viewFromList(lectureId, latest, ThreadMove::decided, keepShowing);
        co_await std::move(showing);
        co_return true;
    }

    // Reached when the listing failed. A previewed local conversation is good enough then; legacy
    // rows have no id to show, so they end in the failed state.
    if (localId) {
        view(lectureId, ChatThread::conversation(*localId), ThreadMove::decided, false, true);
        co_return true;
    }
    st->decideFailed.insert(lectureId);
    m_n.publish(lectureId);
    co_return false;
}

// The single place that changes a lecture's thread. It resets what belonged to the old thread,
// puts the new one into the state in one update, and then publishes and subscribes, which get only
// the lecture id and so need the thread set beforehand. Showing the same thread again does
// nothing, not even raise the generation.
void ChatThreadDecision::view(
    const QString &lectureId, const ChatThread &thread, ThreadMove move, bool isNewChat, bool keepShowing)
{
    if (!m_n.m_isOpen)
        return;
    const ChatThread old = m_n.m_state.threadFor(lectureId);
    if (old == thread)
        return;
    const CycleStatePtr st = m_n.m_st;
    bool moved = false;
    // For a decided or gone move the kept text changes its key, for example from the lecture's
    // undecided key to the chosen conversation. The epoch rises only if a text really moved.
    if (move != ThreadMove::user) {
        moved = st->drafts.move(
            ChatDrafts::keyFor(lectureId, old.conversationId), ChatDrafts::keyFor(lectureId, thread.conversationId));
    }
    ++st->threadGens[lectureId];
    st->previews.remove(lectureId);
    st->decideFailed.remove(lectureId);
    st->syncUnreachable.remove(lectureId);
    // A decided move keeps the status, because it is the outcome the lecture was waiting for and
    // not a turn to something else.
    if (move != ThreadMove::decided)
        st->pendingStatus.remove(lectureId);
    if (!keepShowing)
        st->shownRows.remove(lectureId);

    auto threads = m_n.m_state.threadByTask;
    threads.insert(lectureId, thread);
    auto nextQuestions = m_n.m_state.nextQuestionsByTask;
    nextQuestions.insert(lectureId, {});
    ChatStateChange change { .nextQuestionsByTask = std::move(nextQuestions), .threadByTask = std::move(threads) };
    if (moved)
        change.draftEpoch = m_n.m_state.draftEpoch + 1;
    if (isNewChat && thread.conversationId) {
        auto newChats = m_n.m_state.newChats;
        newChats.insert(*thread.conversationId);
        change.newChats = std::move(newChats);
    }
    m_n.update(m_n.m_state.copyWith(change));
    m_n.publish(lectureId);
    m_n.subscribe(lectureId);
}

// The id is made on the device. Text under the undecided key goes to the new chat for every kind
// of move, also for a user's, where view itself moves none. For a deciding thread this has already
// emptied the key that view would move from.
void ChatThreadDecision::viewNewChat(const QString &lectureId, ThreadMove move)
{
    const QString conversationId = ids::newUuidV4();
    if (m_n.m_st->drafts.move(ChatDrafts::keyFor(lectureId, std::nullopt), conversationId))
        m_n.update(m_n.m_state.copyWith({ .draftEpoch = m_n.m_state.draftEpoch + 1 }));
    view(lectureId, ChatThread::conversation(conversationId), move, true);
}

// The thread switches before the service is awaited, so the screen changes at once. The hidden
// mark is taken off first, as the conversation is being shown again.
QCoro::Task<void> ChatThreadDecision::viewFromList(
    QString lectureId, QString conversationId, ThreadMove move, bool keepShowing)
{
    const std::shared_ptr<ChatService> svc = m_n.m_svc;
    m_n.m_st->hiddenIds.remove(conversationId);
    view(lectureId, ChatThread::conversation(conversationId), move, false, keepShowing);
    QCoro::Task<void> reviving = svc->reviveFromList(lectureId, conversationId);
    co_await std::move(reviving);
}

// The token is taken before the first wait, so a rebuild during the revival is noticed and the
// sync is not started for an outdated screen.
QCoro::Task<bool> ChatThreadDecision::open(QString lectureId, QString conversationId)
{
    if (!m_n.m_isOpen)
        co_return false;
    const CycleToken token = m_n.m_cycle.token();
    QCoro::Task<void> showing = viewFromList(lectureId, conversationId, ThreadMove::user);
    co_await std::move(showing);
    if (m_n.m_cycle.isStale(token))
        co_return false;
    QCoro::Task<void> syncing = m_n.syncViewed(lectureId, conversationId);
    co_await std::move(syncing);
    co_return true;
}

// An empty new chat already on screen is kept and counts as success, so repeated requests do not
// create one id after another.
bool ChatThreadDecision::startNew(const QString &lectureId)
{
    if (!m_n.m_isOpen)
        return false;
    if (!m_n.isEmptyNewChat(lectureId))
        viewNewChat(lectureId, ThreadMove::user);
    return true;
}

} // namespace tavoni
