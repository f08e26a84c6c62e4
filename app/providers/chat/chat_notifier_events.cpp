// The chat state's answers to the service's events and to the app's return to the foreground.

#include "app/models/sample_lecture_id.h"
#include "app/providers/chat/chat_list_refresh.h"
#include "app/providers/chat/chat_notifier.h"
#include "app/providers/chat/chat_thread_decision.h"
#include "app/providers/chat/unified_chat_ops.h"
#include "app/services/chat/chat_service.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/time/clock.h"

#include <QPointer>

namespace tavoni {

namespace {

const QString chatNotifierEventsTag = QStringLiteral("[Chat] ");

} // namespace

// The connections are kept in the cycle state, whose close cuts them. That is needed because
// running work may keep the old service alive after the build ends, and its events would otherwise
// reach the next build.
void ChatNotifier::connectEvents()
{
    ChatService *svc = m_svc.get();
    m_st->eventConnections = {
        connect(svc, &ChatService::conversationGone, this,
            async::guarded(chatNotifierEventsTag,
                [this](const QString &conversationId) {
                    if (m_isOpen)
                        onConversationGone(conversationId);
                })),
        connect(svc, &ChatService::textReturned, this,
            async::guarded(chatNotifierEventsTag,
                [this](const QString &conversationId, const QString &content) {
                    if (m_isOpen)
                        returnText(conversationId, content);
                })),
    };
}

void ChatNotifier::onConversationGone(const QString &conversationId)
{
    const CycleStatePtr st = m_st;
    st->hiddenIds.insert(conversationId);
    m_unified->markGone(conversationId);
    // A copy, because viewNewChat can change the threads in m_state while this loop runs.
    const auto threads = m_state.threadByTask;
    for (auto it = threads.cbegin(); it != threads.cend(); ++it) {
        if (it.value().conversationId != conversationId)
            continue;
        m_threads->viewNewChat(it.key(), ThreadMove::gone);
        // The key joins lecture and lost conversation, so lecture L1 losing C9 is stored under
        // "L1|C9" with the id of the conversation now shown in its place.
        if (const auto replacement = m_state.threadFor(it.key()).conversationId)
            st->goneReplacements.insert(it.key() + QLatin1Char('|') + conversationId, *replacement);
    }
    // Also a copy, since the loop removes entries from the original. A lecture that loses its
    // preview is marked as failed to decide, which lets publish show the history error and lets
    // the next resume load it again.
    const auto previews = st->previews;
    for (auto it = previews.cbegin(); it != previews.cend(); ++it) {
        if (it.value().conversationId != conversationId)
            continue;
        st->previews.remove(it.key());
        st->decideFailed.insert(it.key());
        subscribe(it.key());
        publish(it.key());
    }
    invalidateLists();
}

void ChatNotifier::returnText(const QString &key, const QString &text)
{
    // The input may hold a new question by now: the returned one goes after it rather than being lost.
    parkText(key, text);
}

// Handles a resume at once or puts it off to the end of the 30 second window. If one was handled
// at 100 s, a resume at 110 s starts a timer for the remaining 20 s, and another at 120 s finds
// that timer and returns. At 130 s the gap is 30 s, no longer inside the window, so the resume is
// handled and lastResume becomes 130 s.
QCoro::Task<void> ChatNotifier::onAppResumed()
{
    if (!m_isOpen)
        co_return;
    const CycleStatePtr st = m_st;
    const time::Micros now = time::clock().monotonic();
    if (st->lastResume) {
        const time::Micros gap = now - *st->lastResume;
        const time::Micros window = std::chrono::duration_cast<time::Micros>(resumeSyncGap);
        if (gap >= time::Micros { 0 } && gap < window) {
            if (!st->resumeTimer) {
                st->resumeTimer = async::timers().start(
                    window - gap, async::guarded(chatNotifierEventsTag, [self = QPointer<ChatNotifier>(this), st] {
                        // Cleared first, so the call below can start a new timer if it still falls
                        // inside the window.
                        st->resumeTimer.reset();
                        if (self && self->isCurrent(st))
                            async::spawn(self->onAppResumed(), chatNotifierEventsTag);
                    }));
            }
            co_return;
        }
    }
    if (st->resumeTimer)
        async::timers().cancel(*st->resumeTimer);
    st->resumeTimer.reset();
    st->lastResume = now;
    QCoro::Task<void> handling = handleResume(st);
    co_await std::move(handling);
}

QCoro::Task<void> ChatNotifier::handleResume(CycleStatePtr st)
{
    const std::shared_ptr<ChatService> svc = m_svc;
    svc->onAppResumed();
    for (const QString &lectureId : std::as_const(m_watchOrder))
        m_lists.invalidateLectureChats(lectureId);
    refreshAllChats();
    QCoro::Task<void> unifiedSyncing = m_unified->syncFollowed(st);
    co_await std::move(unifiedSyncing);
    // A copy, because screens may follow or leave lectures during the waits below. Hence each turn
    // checks again that the build is current and the lecture still followed.
    const QStringList lectures = m_watchOrder;
    for (const QString &lectureId : lectures) {
        if (!isCurrent(st))
            co_return;
        if (isSampleLectureId(lectureId) || !m_watchers.contains(lectureId))
            continue;
        const ChatThread thread = m_state.threadFor(lectureId);
        if (thread.isDeciding()) {
            // Only a failed decision is tried again, and without waiting for it, so it does not
            // hold up the lectures that follow. A lecture still undecided for another reason is
            // left alone.
            if (st->decideFailed.contains(lectureId))
                async::spawn(loadMessages(lectureId), chatNotifierEventsTag);
            continue;
        }
        QCoro::Task<void> syncing = syncViewed(lectureId, *thread.conversationId);
        co_await std::move(syncing);
    }
}

} // namespace tavoni
