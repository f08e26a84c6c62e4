/*
 * Runs the dialog flows for creating, renaming and deleting a folder, plus the action sheet that
 * leads to the last two. Each flow is a coroutine that checks its preconditions, awaits an answer
 * from the screen's dialogs, then awaits the repository step. The screen can go away during an
 * await, so the flows look at `mounted` again before they use the dialogs. Exceptions from the
 * server steps are kept as `std::exception_ptr` and sorted afterwards into request failures and
 * others, which decides the log line and the message. Only rename loops, carrying the typed name
 * and the stamp to save against from one round to the next.
 */
#include "app/views/dashboard/folders/folder_dialogs.h"

#include "app/core/request_error_mapping.h"
#include "app/providers/folder_list_provider.h"
#include "app/services/library/folder_repository.h"
#include "app/shell/error_presenter.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/http/request_failure.h"
#include "platform/log/log.h"
#include "platform/time/iso8601.h"

#include <QList>

namespace tavoni {

namespace {

const QString folderDialogsTag = QStringLiteral("[SidebarDialogs] ");

const QString renameFailedTitle = QStringLiteral("이름을 저장하지 못했어요");
const QString keepTypedNameLabel = QStringLiteral("입력한 이름 확인");

// The `QPointer` turns null when the dialogs object is destroyed, and `isMounted` covers dialogs
// that still exist without a live screen. Call it after a `co_await` and before dereferencing
// `dialogs`, since an earlier answer may be out of date by then.
bool mounted(const QPointer<ScreenDialogs> &dialogs)
{
    return dialogs && dialogs->isMounted();
}

// Does nothing once the screen is gone, so callers write their log line separately and do not rely
// on this for a trace of the failure.
void showMessage(const QPointer<ScreenDialogs> &dialogs, const QString &message)
{
    if (mounted(dialogs))
        ErrorPresenter::show(dialogs->context(), message);
}

// A failed create or delete: the server's sentence for a request failure, the fixed one for anything else.
void reportFailure(const QPointer<ScreenDialogs> &dialogs, const FolderStepFailure &failure, const QString &what,
    const QString &fixedMessage)
{
    if (failure.request) {
        log::write(folderDialogsTag + what + QStringLiteral(" 실패: ") + failure.logText);
        showMessage(dialogs, failure.userMessage());
        return;
    }
    log::write(folderDialogsTag + what + QStringLiteral(" 실패(unknown): ") + failure.logText);
    showMessage(dialogs, fixedMessage);
}

// Has three outcomes: a folder, a failure, or neither. Neither means the server answered but its
// list does not hold the folder.
struct FreshFolder
{
    std::optional<Folder> folder;
    std::exception_ptr failure;
};

// Refreshes the whole folder list and picks the one folder out by id. The id is taken by value
// because the coroutine still compares against it after the await, when a caller's string could be
// gone. Exceptions come back inside the result, so awaiting this does not throw for a failed
// refresh.
QCoro::Task<FreshFolder> fetchFromServer(FolderRepository *folders, QString folderId)
{
    try {
        async::Future<QList<Folder>> refresh = folders->refreshFromServer();
        const QList<Folder> listed = co_await refresh;
        for (const Folder &folder : listed) {
            if (folder.id == folderId)
                co_return FreshFolder { folder, nullptr };
        }
        co_return FreshFolder {};
    } catch (...) {
        co_return FreshFolder { std::nullopt, std::current_exception() };
    }
}

// A task cannot carry an exception_ptr as its value, so the outcome wraps it.
struct SendOutcome
{
    std::exception_ptr failure;
};

// Hands the failure back as a value because C++ forbids `co_await` inside a catch handler, and the
// rename loop has to await a confirmation after a failed save. An empty `failure` means the save
// went through.
QCoro::Task<SendOutcome> sendRename(FolderRepository *folders, QString folderId, QString name, QString base)
{
    try {
        QCoro::Task<void> rename = folders->rename(folderId, name, base);
        co_await std::move(rename);
        co_return SendOutcome {};
    } catch (...) {
        co_return SendOutcome { std::current_exception() };
    }
}

} // namespace

QCoro::Task<void> showCreateFolderDialog(FolderDialogContext context)
{
    const QPointer<ScreenDialogs> dialogs = context.dialogs;
    if (!mounted(dialogs) || !context.folders)
        co_return;
    QCoro::Task<std::optional<QString>> input = showFolderNameInput(
        *dialogs, QStringLiteral("새 폴더"), QStringLiteral("폴더 이름 (예: 해부학)"), QStringLiteral("만들기"));
    const std::optional<QString> name = co_await std::move(input);
    // No name means the input ended without one. The screen is checked too, so nothing is created
    // for a screen that went away while the input was open.
    if (!name || !mounted(dialogs))
        co_return;
    // The exception is stored here and reported after the try block, which keeps the try around
    // the server step alone.
    std::exception_ptr failed;
    try {
        QCoro::Task<std::optional<Folder>> create = context.folders->create(*name);
        co_await std::move(create);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) {
        reportFailure(dialogs, sortFolderStepFailure(failed), QStringLiteral("폴더 생성"),
            QStringLiteral("폴더를 만들지 못했어요. 잠시 후 다시 시도해주세요."));
    }
}

QCoro::Task<void> showRenameFolderDialog(FolderDialogContext context, Folder folder)
{
    const QPointer<ScreenDialogs> dialogs = context.dialogs;
    if (folder.isDefault || !context.folders || !mounted(dialogs))
        co_return;
    // A rename is sent against a stamp, so a copy without one has to be completed from the server
    // before the input opens.
    if (!folder.updatedAt) {
        QCoro::Task<FreshFolder> fetch = fetchFromServer(context.folders, folder.id);
        const FreshFolder fresh = co_await std::move(fetch);
        if (!fresh.folder) {
            // Only a real failure has something to log; a folder missing from the server's list
            // leaves `failure` empty. The user gets the same message in both cases.
            if (fresh.failure)
                log::write(folderDialogsTag + QStringLiteral("폴더 정보 조회 실패: ")
                    + sortFolderStepFailure(fresh.failure).logText);
            showMessage(dialogs, QStringLiteral("폴더 정보를 불러오지 못했어요. 연결을 확인하고 다시 시도해주세요."));
            co_return;
        }
        // Replaces the whole copy and not just the stamp, so the input starts with the server's
        // current name and the unchanged-name check compares against it.
        folder = *fresh.folder;
    }
    if (!mounted(dialogs))
        co_return;
    // The stamp must be present and parse as ISO time, whether it came with the caller's copy or
    // from the fetch. Parsing is only a check here: the original string is what gets sent.
    if (!folder.updatedAt || !time::parseIso(*folder.updatedAt)) {
        showMessage(dialogs, QStringLiteral("폴더 정보를 불러오지 못했어요. 잠시 후 다시 시도해주세요."));
        co_return;
    }

    // `base` is the stamp the next save is sent against and `text` is what the input opens with.
    // Both can change after a failed round, while `folder.name` keeps the starting name. For
    // example, "A" renamed to "B" and refused with 409 reopens with "B", and the next save carries
    // the server's stamp if the failure holds one.
    QString base = *folder.updatedAt;
    QString text = folder.name;
    bool retry = false;
    while (true) {
        if (!mounted(dialogs))
            co_return;
        QCoro::Task<std::optional<QString>> input
            = dialogs->textInput(TextInputRequest { QStringLiteral("폴더 이름 변경"), QStringLiteral("새 이름"),
                QStringLiteral("저장"), text, folderNameMaxLength });
        const std::optional<QString> entered = co_await std::move(input);
        if (!entered)
            co_return;
        // A second save after a failure may keep the name: it is what the user confirmed to keep.
        if (!retry && *entered == folder.name)
            co_return;
        QCoro::Task<SendOutcome> send = sendRename(context.folders, folder.id, *entered, base);
        const SendOutcome sent = co_await std::move(send);
        const std::exception_ptr failed = sent.failure;
        // Success and a vanished screen both end the flow here, because the retry question below
        // needs living dialogs.
        if (!failed || !mounted(dialogs))
            co_return;

        const FolderStepFailure failure = sortFolderStepFailure(failed);
        // This text stands for failures that are not requests; a request failure replaces it with
        // its own message, and a 409 replaces that one again.
        QString message = QStringLiteral("입력한 이름은 남겨뒀어요. 이름을 확인하고 다시 시도해주세요.");
        if (failure.request) {
            log::write(folderDialogsTag + QStringLiteral("폴더 이름 변경 실패: ") + failure.logText);
            message = failure.userMessage();
            if (failure.request->status() == 409) {
                // Saving again overwrites the other device's change, so it must be sent against the server's stamp.
                base = conflictServerUpdatedAt(*failure.request).value_or(base);
                message
                    = QStringLiteral("다른 기기에서 폴더가 변경됐어요. 입력한 이름은 남겨뒀어요. 다시 저장하면 입력한 "
                                     "이름으로 바뀌어요.");
            }
        } else {
            log::write(folderDialogsTag + QStringLiteral("폴더 이름 변경 실패(unknown): ") + failure.logText);
        }
        QCoro::Task<bool> ask = dialogs->confirm(renameFailedTitle, message, keepTypedNameLabel);
        const bool again = co_await std::move(ask);
        if (!again)
            co_return;
        // From now on an entry equal to `folder.name` is sent as well, and the input reopens with
        // the text just entered instead of the old name.
        retry = true;
        text = *entered;
    }
}

QCoro::Task<void> showDeleteFolderDialog(FolderDialogContext context, Folder folder)
{
    const QPointer<ScreenDialogs> dialogs = context.dialogs;
    if (folder.isDefault || !context.folders || !mounted(dialogs))
        co_return;
    const QString body = QStringLiteral("\"") + folder.name
        + QStringLiteral("\" 폴더를 삭제할까요?\n(안에 있던 강의는 강의함으로 옮겨져요)");
    QCoro::Task<bool> ask = dialogs->danger(QStringLiteral("폴더 삭제"), body, QStringLiteral("삭제"));
    const bool confirmed = co_await std::move(ask);
    // Both the confirmation and a living screen are needed before anything is deleted.
    if (!confirmed || !mounted(dialogs))
        co_return;
    std::exception_ptr failed;
    try {
        QCoro::Task<void> removal = deleteFolder(*context.folders, context.sidebar, folder.id);
        co_await std::move(removal);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) {
        reportFailure(dialogs, sortFolderStepFailure(failed), QStringLiteral("폴더 삭제"),
            QStringLiteral("폴더를 삭제하지 못했어요. 잠시 후 다시 시도해주세요."));
    }
}

QCoro::Task<void> showFolderActionsSheet(FolderDialogContext context, Folder folder)
{
    const QPointer<ScreenDialogs> dialogs = context.dialogs;
    // Unlike the other flows this one does not check the repository; the rename and delete flows
    // test it themselves before using it.
    if (folder.isDefault || !mounted(dialogs))
        co_return;
    QCoro::Task<std::optional<QString>> sheet = dialogs->actionSheet(folder.name,
        {
            ActionSheetRow { QStringLiteral("rename"), QStringLiteral("이름 변경"), false, {} },
            ActionSheetRow { QStringLiteral("delete"), QStringLiteral("폴더 삭제"), true, {} },
        });
    const std::optional<QString> chosen = co_await std::move(sheet);
    if (!chosen || !mounted(dialogs))
        co_return;
    // Any id other than "delete" leads to rename, so a third row in the sheet would need its own
    // branch here. The chosen flow is awaited, so this task ends only when that flow has ended.
    if (*chosen == QStringLiteral("delete")) {
        QCoro::Task<void> removal = showDeleteFolderDialog(context, folder);
        co_await std::move(removal);
    } else {
        QCoro::Task<void> rename = showRenameFolderDialog(context, folder);
        co_await std::move(rename);
    }
}

} // namespace tavoni
