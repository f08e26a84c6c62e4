/*
 * Carries one listed conversation from a tapped action to a told outcome. The sheet sends pinning
 * straight to the shared runner, while rename and trash first ask in a dialog of their own and
 * then reach the same runner. That runner alone calls the chat notifier and turns its exceptions
 * into messages. Parts and conversation travel by value, so each coroutine frame owns what it
 * needs across its waits, and the conversation stays as it was when the flow began.
 */
#include "app/views/chat/lists/chat_actions.h"

#include "app/providers/chat/chat_notifier.h"
#include "app/shell/error_presenter.h"
#include "app/theme/app_icons.h"
#include "app/views/chat/lists/chat_list_texts.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

#include <exception>

namespace tavoni {

namespace {

const QString chatActionsTag = QStringLiteral("[ChatActions] ");
const QString pinKey = QStringLiteral("pin");
const QString renameKey = QStringLiteral("rename");
const QString deleteKey = QStringLiteral("delete");

// The QPointer turns null when the dialogs object is destroyed, so both cases are covered: the
// object gone, and the object alive but no longer mounted.
bool mounted(const QPointer<ScreenDialogs> &dialogs)
{
    return dialogs && dialogs->isMounted();
}

// An unset function and one that returns null both come out as null here, so callers have a single
// case to handle.
ChatNotifier *chatOf(const ChatActions::Parts &parts)
{
    return parts.chat ? parts.chat() : nullptr;
}

} // namespace

QCoro::Task<void> ChatActions::showSheet(Parts parts, ChatConversation conversation)
{
    if (!mounted(parts.dialogs))
        co_return;
    // Without a chat state (not signed in, or the run ending) nothing may be deleted.
    ChatNotifier *chat = chatOf(parts);
    // This is the answer at the moment the sheet opens. A reply may start while the sheet is up,
    // so the delete can still be refused later; run() handles that as ChatDeleteBlocked.
    const bool canDelete = chat && chat->canDelete(conversation.id);
    ActionSheetRow pinRow { pinKey, conversation.pinned ? QStringLiteral("고정 해제") : QStringLiteral("고정"), false,
        iconGlyph(conversation.pinned ? IconRole::unpin : IconRole::pin) };
    ActionSheetRow renameRow { renameKey, QStringLiteral("이름 변경"), false, iconGlyph(IconRole::edit) };
    ActionSheetRow deleteRow { deleteKey, QStringLiteral("삭제"), canDelete, iconGlyph(IconRole::remove), !canDelete,
        canDelete ? QString() : deleteBlockedText };
    QCoro::Task<std::optional<QString>> asking
        = parts.dialogs->actionSheet(chatSheetTitle(conversation), { pinRow, renameRow, deleteRow });
    const std::optional<QString> chosen = co_await std::move(asking);
    // No value means the sheet closed without a choice. The dialogs are checked again because the
    // screen may have gone during the wait.
    if (!chosen || !mounted(parts.dialogs))
        co_return;
    if (*chosen == pinKey) {
        // The wanted state is the opposite of the copied one: a conversation pinned when the sheet
        // opened is sent false, and a failure then speaks of unpinning.
        const bool pinned = conversation.pinned;
        QCoro::Task<void> pinning = run(
            parts, [id = conversation.id, pinned](ChatNotifier &chat) { return chat.setPinned(id, !pinned); },
            pinned ? QStringLiteral("고정을 풀지 못했어요.") : QStringLiteral("고정하지 못했어요."));
        co_await std::move(pinning);
    } else if (*chosen == renameKey) {
        QCoro::Task<void> renaming = rename(parts, conversation);
        co_await std::move(renaming);
    } else if (*chosen == deleteKey) {
        QCoro::Task<void> removal = moveToTrash(parts, conversation);
        co_await std::move(removal);
    }
}

QCoro::Task<void> ChatActions::rename(Parts parts, ChatConversation conversation)
{
    if (!mounted(parts.dialogs))
        co_return;
    QCoro::Task<std::optional<QString>> asking
        = parts.dialogs->textInput(TextInputRequest { QStringLiteral("채팅 이름 변경"), QStringLiteral("새 이름"),
            QStringLiteral("저장"), conversation.title, titleMaxLength });
    const std::optional<QString> entered = co_await std::move(asking);
    // A cancelled dialog becomes an empty string, so one test covers cancel and blank. Trimming
    // comes before the comparison: with the title "Notes", entering " Notes " sends nothing.
    const QString title = entered.value_or(QString()).trimmed();
    if (title.isEmpty() || title == conversation.title || !mounted(parts.dialogs))
        co_return;
    QCoro::Task<void> renaming = run(
        parts, [id = conversation.id, title](ChatNotifier &chat) { return chat.renameConversation(id, title); },
        QStringLiteral("이름을 바꾸지 못했어요."));
    co_await std::move(renaming);
}

QCoro::Task<void> ChatActions::moveToTrash(Parts parts, ChatConversation conversation)
{
    if (!mounted(parts.dialogs))
        co_return;
    QCoro::Task<bool> asking = parts.dialogs->danger(QStringLiteral("휴지통으로 이동"),
        QStringLiteral("이 채팅을 휴지통으로 옮겨요.\n30일 후 영구히 삭제되며, 그 전에는 휴지통에서 복원할 수 있어요."),
        QStringLiteral("휴지통으로 이동"));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !mounted(parts.dialogs))
        co_return;
    QCoro::Task<void> removal = run(
        parts, [id = conversation.id](ChatNotifier &chat) { return chat.deleteConversation(id); },
        QStringLiteral("삭제하지 못했어요."), QStringLiteral("채팅을 휴지통으로 옮겼어요."));
    co_await std::move(removal);
}

// The operation is a by-value parameter, so the id and title its lambda captured live in this
// frame until the awaited task has ended.
QCoro::Task<void> ChatActions::run(
    Parts parts, Operation operation, QString failureText, std::optional<QString> successText)
{
    std::exception_ptr failure;
    bool blocked = false;
    try {
        ChatNotifier *chat = chatOf(parts);
        // Thrown inside the try, a missing notifier takes the same path as any other failed
        // operation and shows failureText.
        if (!chat)
            throw std::runtime_error("no chat state");
        QCoro::Task<void> running = operation(*chat);
        co_await std::move(running);
    } catch (const ChatDeleteBlocked &) {
        blocked = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // The handlers above only record what happened; telling it waits for this check, since
    // context() needs the dialogs to be there still. With the screen gone, the flow ends without a
    // message or a log line.
    if (!mounted(parts.dialogs))
        co_return;
    if (blocked) {
        ErrorPresenter::show(parts.dialogs->context(), deleteBlockedText);
    } else if (failure) {
        // The exception's description goes to the log only; the user reads failureText and the
        // advice to retry.
        log::write(chatActionsTag + failureText + QLatin1Char(' ') + async::describeFailure(failure));
        ErrorPresenter::show(parts.dialogs->context(), failureText + QStringLiteral(" 잠시 후 다시 시도해주세요."));
    } else if (successText) {
        ErrorPresenter::showSuccess(parts.dialogs->context(), *successText);
    }
}

} // namespace tavoni
