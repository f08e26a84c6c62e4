/*
 * Asks for a folder name, runs the caller's create function with it and sorts what can go wrong.
 * Failures of the create call do not leave createFolderFromQuestion as exceptions: they travel in
 * its result, and the caller passes them to reportFolderCreateFailure, which logs them and shows a
 * message while there is a screen for it.
 */
#include "app/widgets/folder_name_input.h"

#include "app/core/app_exception.h"
#include "app/core/request_error_mapping.h"
#include "app/shell/error_presenter.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

namespace tavoni {

namespace {

// The request behind a failure: thrown by the client itself, or already wrapped for the user.
const http::RequestFailure *requestFailureIn(const std::exception &failure)
{
    // The pointer leads into the exception itself, so it holds only as long as that exception
    // does.
    if (const auto *request = dynamic_cast<const http::RequestFailure *>(&failure))
        return request;
    if (const auto *app = dynamic_cast<const AppException *>(&failure))
        return &app->cause();
    return nullptr;
}

} // namespace

QCoro::Task<std::optional<QString>> showFolderNameInput(
    ScreenDialogs &dialogs, QString title, QString hint, QString confirmLabel, std::optional<QString> initialValue)
{
    QCoro::Task<std::optional<QString>> answer = dialogs.textInput(
        TextInputRequest { title, hint, confirmLabel, std::move(initialValue), folderNameMaxLength });
    co_return co_await std::move(answer);
}

QCoro::Task<QuickFolderCreation> createFolderFromQuestion(QPointer<ScreenDialogs> dialogs,
    std::function<QCoro::Task<std::optional<Folder>>(QString name)> create, std::function<bool()> named)
{
    QuickFolderCreation outcome;
    if (!dialogs || !dialogs->isMounted())
        co_return outcome;
    QCoro::Task<std::optional<QString>> input = showFolderNameInput(
        *dialogs, QStringLiteral("새 폴더"), QStringLiteral("폴더 이름 (예: 해부학)"), QStringLiteral("만들기"));
    const std::optional<QString> name = co_await std::move(input);
    // The wait may have outlived the screen, so it is checked again; `named` comes last and runs
    // only when a name and a mounted screen are there.
    if (!name || !dialogs || !dialogs->isMounted() || !named())
        co_return outcome;
    // From here a result with neither folder nor failure means that the server's answer was not a
    // folder.
    outcome.stopped = false;
    try {
        QCoro::Task<std::optional<Folder>> creating = create(*name);
        outcome.folder = co_await std::move(creating);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

QString FolderStepFailure::userMessage() const
{
    return request ? toAppException(*request)->userMessage() : QString();
}

FolderStepFailure sortFolderStepFailure(const std::exception_ptr &caught)
{
    // Rethrowing is the way to reach the type inside an exception_ptr; `caught` must not be null.
    // The request is copied into the result, which may outlive the exception.
    try {
        std::rethrow_exception(caught);
    } catch (const std::exception &failure) {
        if (const http::RequestFailure *request = requestFailureIn(failure))
            return { *request, request->toString() };
        return { std::nullopt, QString::fromUtf8(failure.what()) };
    } catch (...) {
        return { std::nullopt, async::describeFailure(caught) };
    }
}

void reportFolderCreateFailure(
    const QPointer<ScreenDialogs> &dialogs, const QString &logTag, std::exception_ptr failure)
{
    const FolderStepFailure sorted = sortFolderStepFailure(failure);
    // Null dialogs are allowed: the failure is then logged and nothing is shown.
    const bool mounted = dialogs && dialogs->isMounted();
    if (sorted.request) {
        log::write(logTag + QStringLiteral("폴더 생성 실패: ") + sorted.logText);
        if (mounted)
            ErrorPresenter::show(dialogs->context(), sorted.userMessage());
        return;
    }
    log::write(logTag + QStringLiteral("폴더 생성 실패(unknown): ") + sorted.logText);
    if (mounted)
        ErrorPresenter::show(dialogs->context(), QStringLiteral("폴더를 만들지 못했어요. 잠시 후 다시 시도해주세요."));
}

} // namespace tavoni
