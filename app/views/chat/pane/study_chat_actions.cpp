/*
 * Carries out the pane's user actions for both of its modes, a unified conversation or a lecture's
 * chat. Each action checks its preconditions, picks the notifier call by `unified()` and spawns it
 * without waiting for the result. Sending and resending then ask the list to scroll to the latest
 * row. Typed text goes through `m_drafts`, while scope picking is a coroutine that waits for a
 * dialog.
 */
#include "app/views/chat/pane/study_chat_controller.h"

#include "app/providers/chat/chat_notifier.h"
#include "app/providers/chat/chat_providers.h"
#include "app/providers/chat/unified_chat_ops.h"
#include "app/views/chat/unified/unified_scope_options.h"
#include "app/views/chat/unified/unified_scope_picker.h"
#include "app/views/dashboard/actions/ai_consent_prompts.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"

// What the pane's user does: typing, sending, resending, retrying, consenting and picking a scope.

namespace tavoni {

namespace {
const QString studyChatActionsTag = QStringLiteral("[StudyChat] ");
}

void StudyChatController::fieldEdited(const QString &text)
{
    async::guard(studyChatActionsTag, [&] { m_drafts.fieldChanged(text); });
}

void StudyChatController::send()
{
    async::guard(studyChatActionsTag, [&] {
        // The drafts follow first, since the text to send is read from them next.
        m_drafts.follow();
        const QString text = m_drafts.fieldText().trimmed();
        // Text of spaces only is empty after trimming and is not sent.
        if (text.isEmpty() || !m_shown.sendEnabled || !canSendNow())
            return;
        // `text` is a copy of its own, so the field can be emptied before the send starts.
        m_drafts.clear();
        ChatNotifier *notifier = m_chat.get();
        if (unified())
            async::spawn(notifier->unified().send(m_unifiedId, text), studyChatActionsTag);
        else
            async::spawn(notifier->sendMessage(m_lectureId, text), studyChatActionsTag);
        requestScrollToLatest();
    });
}

void StudyChatController::sendSuggestion(const QString &text)
{
    async::guard(studyChatActionsTag, [&] {
        // A suggestion leaves the draft in the field alone. Trimming serves only this check; the
        // text is sent as it came.
        if (text.trimmed().isEmpty() || !canSendNow())
            return;
        ChatNotifier *notifier = m_chat.get();
        if (unified())
            async::spawn(notifier->unified().send(m_unifiedId, text), studyChatActionsTag);
        else
            async::spawn(notifier->sendMessage(m_lectureId, text), studyChatActionsTag);
        requestScrollToLatest();
    });
}

void StudyChatController::resend(const QString &clientId)
{
    async::guard(studyChatActionsTag, [&] {
        ChatNotifier *notifier = m_chat.get();
        if (!notifier || clientId.isEmpty())
            return;
        if (unified()) {
            // A unified chat is asked about this very question, a lecture only whether it can send
            // at all.
            if (!notifier->unified().canResend(m_unifiedId, clientId))
                return;
            async::spawn(notifier->unified().resend(m_unifiedId, clientId), studyChatActionsTag);
        } else {
            if (!notifier->canSend(m_lectureId))
                return;
            async::spawn(notifier->resend(m_lectureId, clientId), studyChatActionsTag);
        }
        requestScrollToLatest();
    });
}

void StudyChatController::reload()
{
    async::guard(studyChatActionsTag, [&] {
        ChatNotifier *notifier = m_chat.get();
        if (!notifier || id().isEmpty())
            return;
        if (unified())
            async::spawn(notifier->unified().reload(m_unifiedId), studyChatActionsTag);
        else
            async::spawn(notifier->loadMessages(m_lectureId, true), studyChatActionsTag);
    });
}

void StudyChatController::agreeToAi()
{
    async::guard(studyChatActionsTag, [&] {
        if (m_run)
            async::spawn(openAiConsentRecovery(dialogs(), m_run), studyChatActionsTag);
    });
}

void StudyChatController::pickScope()
{
    async::guard(studyChatActionsTag, [&] {
        // No question means that only the scope is changed; `askAgain` runs the same steps with
        // one.
        if (m_run && unified())
            async::spawn(runPickScope(std::nullopt), studyChatActionsTag);
    });
}

void StudyChatController::askAgain(const QString &question)
{
    async::guard(studyChatActionsTag, [&] {
        if (m_run && unified())
            async::spawn(runPickScope(question), studyChatActionsTag);
    });
}

// The question is taken by value because the coroutine outlives the call that started it, and a
// reference could dangle after the first wait.
QCoro::Task<void> StudyChatController::runPickScope(std::optional<QString> question)
{
    // The controller may be destroyed while the picker is open, so after the wait its members are
    // reached through `self`, once that is known to be alive.
    const QPointer<StudyChatController> self(this);
    // Noted before the wait: if the pane has moved to another conversation by the time a scope is
    // picked, the choice is dropped.
    const QString conversation = m_unifiedId;
    const QList<UnifiedScopeOption> options = unifiedScopeOptions(*m_run);
    auto picking = showUnifiedScopePicker(dialogs(), question, sendScope(), options);
    const std::optional<ChatScope> picked = co_await picking;
    if (!self || !picked || self->m_unifiedId != conversation)
        co_return;
    ChatNotifier *notifier = self->m_chat.get();
    if (!notifier)
        co_return;
    notifier->unified().setScope(conversation, *picked);
    // The question is put in the drafts under the new scope and not sent; the user sends it with
    // `send`.
    if (question)
        self->m_drafts.put(*question);
}

ScreenDialogs *StudyChatController::dialogs()
{
    // Made at first need and then reused, unless dialogs are already set; with neither dialogs nor
    // a pane the result is null.
    if (!m_dialogs && m_pane)
        m_dialogs = new ModalScreenDialogs(m_pane, this);
    return m_dialogs;
}

} // namespace tavoni
