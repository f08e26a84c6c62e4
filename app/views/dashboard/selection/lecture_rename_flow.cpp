/*
 * Takes a rename from the question to its result message: the typed title is cleaned, compared
 * with the current one and only then sent through the repository. The screen is checked again
 * after each wait before a message is shown, because it may close while the user types or the
 * request runs.
 */
#include "app/views/dashboard/selection/lecture_rename_flow.h"

#include "app/core/lecture_title.h"
#include "app/providers/lecture_operations.h"
#include "app/services/library/lecture_repository.h"
#include "app/shell/error_presenter.h"
#include "app/widgets/lecture_save_dialog.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/state/container.h"

#include <exception>
#include <optional>

namespace tavoni {

namespace {

bool mounted(const QPointer<ScreenDialogs> &dialogs)
{
    return dialogs && dialogs->isMounted();
}

} // namespace

QCoro::Task<bool> showLectureRenameFlow(QPointer<ScreenDialogs> dialogs, QString currentTitle, LectureKindLabels labels,
    QString lectureId, QPointer<state::Container> run)
{
    if (!mounted(dialogs))
        co_return false;
    QCoro::Task<std::optional<QString>> input = dialogs->textInput(TextInputRequest {
        labels.renameTitle(), labels.renameHint(), QStringLiteral("저장"), currentTitle, lectureTitleMaxLength });
    const std::optional<QString> typed = co_await std::move(input);
    if (!typed || !mounted(dialogs))
        co_return false;
    const std::optional<QString> clean = sanitizeLectureTitleForUpload(typed, std::nullopt);
    if (!clean) {
        ErrorPresenter::show(dialogs->context(), QStringLiteral("쓸 수 있는 이름을 적어주세요"));
        co_return false;
    }
    // Compared after the cleaning, so a title that differs only in what the cleaning takes away
    // counts as unchanged. A container that is gone also ends here, since the request is read from
    // it.
    if (*clean == currentTitle || !run)
        co_return false;

    // Carries the failure out of the handler. The log line is written even when the screen has
    // closed; only the message depends on the screen.
    std::exception_ptr failed;
    try {
        QCoro::Task<void> rename = renameLectureTask(*run->read(lectureRepositoryProvider), lectureId, *clean);
        co_await std::move(rename);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) {
        log::write(QStringLiteral("[LectureRename] 이름 바꾸기 실패: ") + async::describeFailure(failed));
        if (mounted(dialogs)) {
            ErrorPresenter::show(
                dialogs->context(), QStringLiteral("이름을 바꾸지 못했어요. 연결을 확인하고 다시 시도해주세요."));
        }
        co_return false;
    }
    // The rename went through even if the screen closed meanwhile, so the result stays true and
    // just the message is dropped.
    if (mounted(dialogs))
        ErrorPresenter::showSuccess(dialogs->context(), QStringLiteral("이름을 바꿨어요"));
    co_return true;
}

} // namespace tavoni
