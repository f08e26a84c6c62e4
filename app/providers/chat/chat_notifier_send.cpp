// Sending a lecture's question: making sure the lecture has a conversation, and what the screen shows afterwards.

#include "app/core/logged_step.h"
#include "app/models/sample_lecture_id.h"
#include "app/providers/chat/chat_list_refresh.h"
#include "app/providers/chat/chat_notifier.h"
#include "app/providers/chat/chat_send_texts.h"
#include "app/providers/intro_tour_counters.h"
#include "app/services/chat/chat_service.h"
#include "app/services/telemetry/telemetry_services.h"
#include "platform/ids/ids.h"
#include "platform/log/log.h"
#include "platform/time/clock.h"

namespace tavoni {

namespace {

// The lecture id comes first and ends at the bar, so clearBeforeSend can drop one lecture's
// entries by prefix: "L1|" matches "L1|c9" but not "L12|c9".
QString replacementKey(const QString &lectureId, const QString &conversationId)
{
    return lectureId + QLatin1Char('|') + conversationId;
}

} // namespace

// A deciding thread has no conversation of its own, so the previewed one, if there is one, is
// checked for being busy. With no conversation to ask about, the send is allowed. An entry in
// waitingSends refuses a second question while the first still waits for the decision.
bool ChatNotifier::canSend(const QString &lectureId) const
{
    if (!m_isOpen || m_st->waitingSends.contains(lectureId))
        return false;
    const ChatThread thread = m_state.threadFor(lectureId);
    std::optional<QString> conversationId = thread.conversationId;
    if (thread.isDeciding()) {
        const auto preview = m_st->previews.constFind(lectureId);
        conversationId = preview != m_st->previews.cend() ? preview->conversationId : std::nullopt;
    }
    return !conversationId || !m_svc->isBusy(*conversationId);
}

// Removes what earlier sends left on the lecture: replacement targets, the pending status, the
// consent flag and the suggested questions. Fields that hold nothing for the lecture stay out of
// the change, so a lecture with nothing to clear causes neither an update nor a publish.
void ChatNotifier::clearBeforeSend(const QString &lectureId)
{
    const QString prefix = lectureId + QLatin1Char('|');
    m_st->goneReplacements.removeIf([&prefix](const auto &entry) { return entry.key().startsWith(prefix); });
    const bool hadStatus = m_st->pendingStatus.remove(lectureId) > 0;
    ChatStateChange change;
    if (m_state.aiConsentRequiredTasks.contains(lectureId)) {
        auto consent = m_state.aiConsentRequiredTasks;
        consent.remove(lectureId);
        change.aiConsentRequiredTasks = std::move(consent);
    }
    if (!m_state.nextQuestionsFor(lectureId).isEmpty()) {
        auto next = m_state.nextQuestionsByTask;
        next.insert(lectureId, {});
        change.nextQuestionsByTask = std::move(next);
    }
    if (change.aiConsentRequiredTasks || change.nextQuestionsByTask)
        update(m_state.copyWith(change));
    if (hadStatus)
        publish(lectureId);
}

// The arguments are taken by value because the coroutine reads them after it has suspended, when a
// caller's references may be gone. The question ends in one of two ways here: it reaches the
// service and afterSend handles the result, or parkText keeps it for the input field.
QCoro::Task<void> ChatNotifier::sendMessage(QString lectureId, QString text)
{
    if (!canSend(lectureId))
        co_return;
    if (!isSampleLectureId(lectureId))
        m_telemetry.recordStudyActivity(lectureId);
    m_tour.recordChatSend(lectureId);
    // These copies keep the state and service of this build alive across the awaits, even if a
    // rebuild replaces the members. After each await, isCurrent(st) tells whether the result still
    // belongs to the screen.
    const CycleStatePtr st = m_st;
    const std::shared_ptr<ChatService> svc = m_svc;
    // Clearing comes before the decision, so a not-loaded status set by this very send stays
    // visible until the next one.
    clearBeforeSend(lectureId);

    if (m_state.threadFor(lectureId).isDeciding()) {
        const auto preview = st->previews.constFind(lectureId);
        if (preview != st->previews.cend() && preview->conversationId) {
            view(lectureId, ChatThread::conversation(*preview->conversationId), ThreadMove::decided, false, true);
        } else {
            // While this entry exists canSend is false for the lecture. It must be removed before
            // the later steps, on the failed path as well, or the lecture could not send again.
            st->waitingSends.insert(lectureId);
            publish(lectureId);
            async::Future<bool> deciding = decide(lectureId);
            try {
                co_await deciding;
            } catch (...) {
                // A failed decision leaves the thread deciding, which is handled below.
            }
            if (!isCurrent(st))
                co_return;
            st->waitingSends.remove(lectureId);
            // The thread itself is checked rather than the decision's result. If the user opened a
            // conversation during the wait, the thread is no longer deciding and the question goes
            // to that conversation.
            if (m_state.threadFor(lectureId).isDeciding()) {
                // The field was cleared when the question left it; the text waits there for the next try.
                parkText(ChatDrafts::keyFor(lectureId, std::nullopt), text);
                st->pendingStatus.insert(lectureId, { time::clock().now(), notLoadedStatus });
                publish(lectureId);
                co_return;
            }
            publish(lectureId);
        }
    }

    // Both ways through the block above leave a chosen thread, and ChatThread::conversation always
    // sets an id; the dereference relies on that.
    const QString conversationId = *m_state.threadFor(lectureId).conversationId;
    if (svc->isBusy(conversationId)) {
        // The service would drop it before storing anything, and the typed question with it.
        parkText(conversationId, text);
        co_return;
    }
    const QString clientId = ids::newUuidV4();
    const bool newChat = m_state.newChats.contains(conversationId);
    std::optional<ChatSendResult> result;
    try {
        QCoro::Task<ChatSendResult> sending = svc->send(clientId, text, conversationId, newChat, lectureId);
        result = co_await std::move(sending);
    } catch (...) {
        // The question already left the field: it goes back to the thread's input rather than nowhere.
        log::write(QStringLiteral("[Chat] 질문 보내기 실패 — 입력란에 되돌림: ") + currentFailureText());
    }
    if (!isCurrent(st))
        co_return;
    // The result is empty only when the send threw; refusals by the service arrive as values and
    // go to afterSend.
    if (!result) {
        parkText(conversationId, text);
        co_return;
    }
    afterSend(lectureId, conversationId, clientId, *result);
}

// Sends an existing question again under its old clientId, in the conversation the lecture shows
// now. The old notice is removed first so that it does not stay beside the new attempt. The answer
// is false when nothing could be sent, when the service dropped it, or when the chat state was
// rebuilt meanwhile.
QCoro::Task<bool> ChatNotifier::resend(QString lectureId, QString clientId)
{
    const std::optional<QString> conversationId = m_state.threadFor(lectureId).conversationId;
    if (!canSend(lectureId) || !conversationId)
        co_return false;
    const CycleStatePtr st = m_st;
    const std::shared_ptr<ChatService> svc = m_svc;
    clearBeforeSend(lectureId);
    st->notices.remove(clientId);
    QCoro::Task<ChatSendResult> sending = svc->resend(clientId, *conversationId, lectureId);
    const ChatSendResult result = co_await std::move(sending);
    if (!isCurrent(st))
        co_return false;
    afterSend(lectureId, *conversationId, clientId, result);
    co_return !std::holds_alternative<ChatSendDropped>(result);
}

// Turns each outcome of a send into what the lecture shows. The caller must have checked isCurrent
// first, since this writes straight into the present state.
void ChatNotifier::afterSend(
    const QString &lectureId, const QString &conversationId, const QString &clientId, const ChatSendResult &result)
{
    if (std::holds_alternative<ChatSendDropped>(result))
        return;
    if (std::holds_alternative<ChatSendBusyConversation>(result)) {
        m_st->notices.insert(clientId, busyNotice);
        publish(lectureId);
        return;
    }
    if (const auto *superseded = std::get_if<ChatSendSuperseded>(&result)) {
        parkText(conversationId, superseded->content);
        invalidateLists(lectureId);
        return;
    }
    if (std::holds_alternative<ChatSendNeedsRecovery>(result)) {
        invalidateLists(lectureId);
        return;
    }
    if (const auto *gone = std::get_if<ChatSendConversationGone>(&result)) {
        const QString key = replacementKey(lectureId, conversationId);
        // Text for a vanished conversation follows the recorded replacement: with "L1|c1" mapped
        // to "c2" it is parked under "c2". Taking the entry removes it, so it serves one question.
        // Without an entry the text waits under the lecture's undecided key.
        const QString target = m_st->goneReplacements.contains(key) ? m_st->goneReplacements.take(key)
                                                                    : ChatDrafts::keyFor(lectureId, std::nullopt);
        parkText(target, gone->content);
        return;
    }
    if (const auto *notSent = std::get_if<ChatSendNotSent>(&result)) {
        if (!notSent->error)
            return;
        if (const std::optional<QString> notice = chatNotSentNotice(*notSent->error)) {
            m_st->notices.insert(clientId, *notice);
            publish(lectureId);
        }
        // This runs in addition to the notice above: a rejection for missing consent both shows
        // its message and raises the consent flag.
        const auto *rejected = std::get_if<ChatErrRejected>(&*notSent->error);
        if (rejected && rejected->needsConsent) {
            auto consent = m_state.aiConsentRequiredTasks;
            consent.insert(lectureId);
            update(m_state.copyWith({ .aiConsentRequiredTasks = std::move(consent) }));
        }
        return;
    }
    // std::get throws on any other alternative, so a new kind of result needs its own branch above
    // this line.
    const auto &finished = std::get<ChatSendFinished>(result);
    // If the user moved to another conversation while the answer was coming, these suggestions
    // would belong to the wrong thread and are left out.
    if (!finished.nextQuestions.isEmpty() && m_state.threadFor(lectureId).conversationId == conversationId) {
        auto next = m_state.nextQuestionsByTask;
        next.insert(lectureId, finished.nextQuestions);
        update(m_state.copyWith({ .nextQuestionsByTask = std::move(next) }));
    }
    invalidateLists(lectureId);
}

// An empty text changes nothing, so it cannot replace a kept draft. The epoch rises after the text
// is stored, so a field that reacts to it finds the new text.
void ChatNotifier::parkText(const QString &key, const QString &text)
{
    if (text.isEmpty())
        return;
    m_st->drafts.park(key, text);
    update(m_state.copyWith({ .draftEpoch = m_state.draftEpoch + 1 }));
}

} // namespace tavoni
