/*
 * Carries a lecture's question from the input field to the chat service and turns the outcome into
 * screen state. A send first clears leftovers of earlier ones, then makes sure the lecture has a
 * conversation, by adopting the previewed one or waiting for the thread decision, and only then
 * calls the service. A resend skips the deciding step and needs a chosen conversation. Both end in
 * one shared follow-up. The class keeps no state of its own beyond the notifier reference, so
 * after each await it must check that the notifier's build is still the one it started with.
 */
#include "app/providers/chat/chat_send_flow.h"

#include "app/core/logged_step.h"
#include "app/models/sample_lecture_id.h"
#include "app/providers/chat/chat_list_refresh.h"
#include "app/providers/chat/chat_notifier.h"
#include "app/providers/chat/chat_send_texts.h"
#include "app/providers/chat/chat_thread_decision.h"
#include "app/providers/intro_tour_counters.h"
#include "app/services/chat/chat_service.h"
#include "app/services/telemetry/telemetry_services.h"
#include "platform/ids/ids.h"
#include "platform/log/log.h"
#include "platform/time/clock.h"

namespace tavoni {

namespace {

// The lecture id stands first so that a prefix search finds one lecture's entries; lecture "L1"
// and conversation "c1" give "L1|c1".
QString replacementKey(const QString &lectureId, const QString &conversationId)
{
    return lectureId + QLatin1Char('|') + conversationId;
}

} // namespace

// Keeps a bare reference, so the notifier must outlive the flow and its unfinished coroutines.
ChatSendFlow::ChatSendFlow(ChatNotifier &notifier)
    : m_n(notifier)
{
}

// Refuses when the notifier is closed, when a question of this lecture already waits for the
// decision, or when the conversation it would go to is busy. For a deciding thread that is the
// previewed conversation, because send would adopt it.
bool ChatSendFlow::canSend(const QString &lectureId) const
{
    if (!m_n.m_isOpen || m_n.m_st->waitingSends.contains(lectureId))
        return false;
    const ChatThread thread = m_n.m_state.threadFor(lectureId);
    std::optional<QString> conversationId = thread.conversationId;
    if (thread.isDeciding()) {
        const auto preview = m_n.m_st->previews.constFind(lectureId);
        conversationId = preview != m_n.m_st->previews.cend() ? preview->conversationId : std::nullopt;
    }
    return !conversationId || !m_n.m_svc->isBusy(*conversationId);
}

void ChatSendFlow::clearBeforeSend(const QString &lectureId)
{
    const QString prefix = lectureId + QLatin1Char('|');
    // The bar belongs to the prefix: without it, clearing lecture "L1" would also remove the
    // entries of "L12".
    m_n.m_st->goneReplacements.removeIf([&prefix](const auto &entry) { return entry.key().startsWith(prefix); });
    const bool hadStatus = m_n.m_st->pendingStatus.remove(lectureId) > 0;
    ChatStateChange change;
    if (m_n.m_state.aiConsentRequiredTasks.contains(lectureId)) {
        auto consent = m_n.m_state.aiConsentRequiredTasks;
        consent.remove(lectureId);
        change.aiConsentRequiredTasks = std::move(consent);
    }
    if (!m_n.m_state.nextQuestionsFor(lectureId).isEmpty()) {
        auto next = m_n.m_state.nextQuestionsByTask;
        next.insert(lectureId, {});
        change.nextQuestionsByTask = std::move(next);
    }
    // An update is made only if a field really changed; the pending status is not part of
    // ChatState and needs its own publish below.
    if (change.aiConsentRequiredTasks || change.nextQuestionsByTask)
        m_n.update(m_n.m_state.copyWith(change));
    if (hadStatus)
        m_n.publish(lectureId);
}

// Lecture id and text are held by value, since they are used after suspension points. Activity and
// tour counts are recorded once the send is allowed, before it is known whether it succeeds;
// sample lectures count for the tour but not as study activity.
QCoro::Task<void> ChatSendFlow::send(QString lectureId, QString text)
{
    if (!canSend(lectureId))
        co_return;
    if (!isSampleLectureId(lectureId))
        m_n.m_telemetry.recordStudyActivity(lectureId);
    m_n.m_tour.recordChatSend(lectureId);
    // A rebuild may replace the notifier's state and service during an await. The copies keep the
    // old ones usable, and comparing st through isCurrent stops this send from writing into the
    // new build.
    const CycleStatePtr st = m_n.m_st;
    const std::shared_ptr<ChatService> svc = m_n.m_svc;
    clearBeforeSend(lectureId);

    if (m_n.m_state.threadFor(lectureId).isDeciding()) {
        const auto preview = st->previews.constFind(lectureId);
        if (preview != st->previews.cend() && preview->conversationId) {
            // The last two arguments mean that it is no new chat and that the rows already shown
            // stay, so the previewed bubbles do not vanish when the conversation becomes the real
            // one.
            m_n.m_threads->view(
                lectureId, ChatThread::conversation(*preview->conversationId), ThreadMove::decided, false, true);
        } else {
            st->waitingSends.insert(lectureId);
            m_n.publish(lectureId);
            // If a decision for this lecture is already running, decide returns that one, so the
            // question waits for it instead of starting another.
            async::Future<bool> deciding = m_n.m_threads->decide(lectureId);
            try {
                co_await deciding;
            } catch (...) {
                // A failed decision leaves the thread deciding, which is handled below.
            }
            if (!m_n.isCurrent(st))
                co_return;
            // The mark goes before the thread is looked at, so both the failed and the successful
            // path free the lecture for further sends, and the publish that follows shows it.
            st->waitingSends.remove(lectureId);
            // What counts is the thread, not the returned bool: a conversation the user chose
            // during the wait makes the decision report false, yet the question can go there.
            if (m_n.m_state.threadFor(lectureId).isDeciding()) {
                // The field was cleared when the question left it; the text waits there for the next try.
                m_n.parkText(ChatDrafts::keyFor(lectureId, std::nullopt), text);
                st->pendingStatus.insert(lectureId, { time::clock().now(), ChatNotifier::notLoadedStatus });
                m_n.publish(lectureId);
                co_return;
            }
            m_n.publish(lectureId);
        }
    }

    // No path reaches this line with a deciding thread, so the id is present.
    const QString conversationId = *m_n.m_state.threadFor(lectureId).conversationId;
    if (svc->isBusy(conversationId)) {
        // The service would drop it before storing anything, and the typed question with it.
        m_n.parkText(conversationId, text);
        co_return;
    }
    const QString clientId = ids::newUuidV4();
    // Membership is looked up for each send, so later questions to a chat started in this build
    // carry the flag too.
    const bool newChat = m_n.m_state.newChats.contains(conversationId);
    std::optional<ChatSendResult> result;
    try {
        QCoro::Task<ChatSendResult> sending = svc->send(clientId, text, conversationId, newChat, lectureId);
        result = co_await std::move(sending);
    } catch (...) {
        // The question already left the field: it goes back to the thread's input rather than nowhere.
        log::write(QStringLiteral("[Chat] 질문 보내기 실패 — 입력란에 되돌림: ") + currentFailureText());
    }
    // Checked before the result is looked at, because a failed send would otherwise park its text
    // in another build's state.
    if (!m_n.isCurrent(st))
        co_return;
    if (!result) {
        m_n.parkText(conversationId, text);
        co_return;
    }
    afterSend(lectureId, conversationId, clientId, *result);
}

// Needs a chosen conversation, so a deciding thread gives false without starting a decision. It
// records neither study activity nor a tour count, unlike send. False also comes back when the
// build changed while the send ran.
QCoro::Task<bool> ChatSendFlow::resend(QString lectureId, QString clientId)
{
    const std::optional<QString> conversationId = m_n.m_state.threadFor(lectureId).conversationId;
    if (!canSend(lectureId) || !conversationId)
        co_return false;
    const CycleStatePtr st = m_n.m_st;
    const std::shared_ptr<ChatService> svc = m_n.m_svc;
    clearBeforeSend(lectureId);
    st->notices.remove(clientId);
    QCoro::Task<ChatSendResult> sending = svc->resend(clientId, *conversationId, lectureId);
    const ChatSendResult result = co_await std::move(sending);
    if (!m_n.isCurrent(st))
        co_return false;
    afterSend(lectureId, *conversationId, clientId, result);
    co_return !std::holds_alternative<ChatSendDropped>(result);
}

// The branches exclude one another and return early. Text goes back to an input field when the
// result carries it, notices are tied to the question by clientId, and list refreshes follow the
// superseded, recovery and finished outcomes.
void ChatSendFlow::afterSend(
    const QString &lectureId, const QString &conversationId, const QString &clientId, const ChatSendResult &result)
{
    if (std::holds_alternative<ChatSendDropped>(result))
        return;
    if (std::holds_alternative<ChatSendBusyConversation>(result)) {
        m_n.m_st->notices.insert(clientId, ChatNotifier::busyNotice);
        m_n.publish(lectureId);
        return;
    }
    if (const auto *superseded = std::get_if<ChatSendSuperseded>(&result)) {
        m_n.parkText(conversationId, superseded->content);
        m_n.invalidateLists(lectureId);
        return;
    }
    if (std::holds_alternative<ChatSendNeedsRecovery>(result)) {
        m_n.invalidateLists(lectureId);
        return;
    }
    if (const auto *gone = std::get_if<ChatSendConversationGone>(&result)) {
        const QString key = replacementKey(lectureId, conversationId);
        // The recorded target is used up here. Without one, the text is kept under the lecture's
        // undecided key, from where viewNewChat moves it into the next new chat.
        const QString target = m_n.m_st->goneReplacements.contains(key) ? m_n.m_st->goneReplacements.take(key)
                                                                        : ChatDrafts::keyFor(lectureId, std::nullopt);
        m_n.parkText(target, gone->content);
        return;
    }
    if (const auto *notSent = std::get_if<ChatSendNotSent>(&result)) {
        // Without an error there is no reason to show, so the question gets neither a notice nor a
        // consent flag.
        if (!notSent->error)
            return;
        if (const std::optional<QString> notice = chatNotSentNotice(*notSent->error)) {
            m_n.m_st->notices.insert(clientId, *notice);
            m_n.publish(lectureId);
        }
        const auto *rejected = std::get_if<ChatErrRejected>(&*notSent->error);
        if (rejected && rejected->needsConsent) {
            auto consent = m_n.m_state.aiConsentRequiredTasks;
            consent.insert(lectureId);
            m_n.update(m_n.m_state.copyWith({ .aiConsentRequiredTasks = std::move(consent) }));
        }
        return;
    }
    // Reached only after the other outcomes returned; std::get would throw on one left unhandled.
    const auto &finished = std::get<ChatSendFinished>(result);
    // Compares with the conversation shown now, as the lecture may have switched threads during
    // the send. The lists are refreshed either way.
    if (!finished.nextQuestions.isEmpty() && m_n.m_state.threadFor(lectureId).conversationId == conversationId) {
        auto next = m_n.m_state.nextQuestionsByTask;
        next.insert(lectureId, finished.nextQuestions);
        m_n.update(m_n.m_state.copyWith({ .nextQuestionsByTask = std::move(next) }));
    }
    m_n.invalidateLists(lectureId);
}

} // namespace tavoni
