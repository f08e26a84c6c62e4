/*
 * Carries out the move, the delete and the rename of the selected lectures. Each action marks
 * itself as running, reads the selection from the scope, asks the user and then sends its requests
 * one after another. The screen or the container may go during any wait, so each await is followed
 * by a check before they are used again. The running flags sit in shared state that every
 * coroutine holds for itself.
 */
#include "app/views/dashboard/selection/selection_flows.h"

#include "app/core/running_mark.h"
#include "app/models/lecture_actions.h"
#include "app/models/lecture_kind_labels.h"
#include "app/providers/lecture_list_provider.h"
#include "app/providers/lecture_operations.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/upload/upload_services.h"
#include "app/shell/error_presenter.h"
#include "app/views/dashboard/actions/lecture_refresh.h"
#include "app/views/dashboard/selection/lecture_rename_flow.h"
#include "app/views/dashboard/selection/selection_copy.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/state/container.h"

#include <exception>
#include <optional>

namespace tavoni {

// One flag for each action: a running delete turns away a second delete but not a rename.
struct SelectionFlows::Running
{
    bool move = false;
    bool remove = false;
    bool rename = false;
};

namespace {

const QString selectionFlowsTag = QStringLiteral("[dashboard] ");

// The dialogs are tested besides the screen because messages and questions go through them, and
// the container because repositories are read from it.
bool alive(const DashboardScope &scope, const QPointer<state::Container> &run)
{
    return scope.mounted() && scope.dialogs && run;
}

// The list the user sees; none yet is an empty list.
LecturesById currentLectures(state::Container &run)
{
    const LectureListNotifier *list = run.read(lectureListProvider);
    return list->hasValue() ? lecturesById(list->lectures()) : LecturesById();
}

/// A dashboard that closed while lectures were being moved or trashed hears nothing more, but the list must not keep
/// what the server already changed.
void refreshAfterClosing(const QPointer<state::Container> &run)
{
    // The container may be gone together with the dashboard, and then there is no list left to
    // refresh.
    if (run)
        requestLectureRefresh(run, selectionFlowsTag);
}

// Call it only after alive() has held, as scope.dialogs is used here without a test.
void showReport(const DashboardScope &scope, const SelectionReport &report)
{
    if (report.failed)
        ErrorPresenter::show(scope.dialogs->context(), report.text);
    else
        ErrorPresenter::showSuccess(scope.dialogs->context(), report.text);
}

} // namespace

SelectionFlows::SelectionFlows(QPointer<state::Container> run)
    : m_run(std::move(run))
    , m_running(std::make_shared<Running>())
{
}

// Each action copies what it needs of these flows before its first await: the flows may be gone when it goes on.

QCoro::Task<void> SelectionFlows::moveSelection(DashboardScope scope)
{
    const QPointer<state::Container> run = m_run;
    const std::shared_ptr<Running> running = m_running;
    if (running->move || !alive(scope, run))
        co_return;
    // Made only after the test above, so a press that is turned away never touches the mark of the
    // action still running.
    const RunningMark mark(running->move);

    const QStringList selected = scope.selectedIds();
    if (selected.isEmpty())
        co_return;
    // The split is taken once, before the folder question. What changes in the list while the user
    // chooses does not alter which lectures are sent.
    const MoveSelection selection = sortMoveSelection(selected, currentLectures(*run));
    if (const std::optional<QString> refusal = moveRefusal(selection)) {
        ErrorPresenter::show(scope.dialogs->context(), *refusal);
        co_return;
    }
    QCoro::Task<std::optional<QString>> pick = scope.dialogs->pickFolder();
    const std::optional<QString> folderId = co_await std::move(pick);
    // Nothing has been sent yet, so leaving here needs no refresh.
    if (!folderId || !alive(scope, run))
        co_return;

    // A refused lecture does not stop the rest. With 4 movable lectures and the second one
    // refused, the other 3 still move and the report counts 3 moved and 1 failed.
    int failures = 0;
    for (const QString &id : selection.movable) {
        std::exception_ptr failed;
        try {
            QCoro::Task<void> assign = assignLectureFolder(*run->read(lectureRepositoryProvider), id, folderId);
            co_await std::move(assign);
        } catch (...) {
            failed = std::current_exception();
        }
        if (failed) {
            ++failures;
            log::write(selectionFlowsTag + QStringLiteral("선택 이동 실패: ") + async::describeFailure(failed));
        }
        // Checked after every request because the next round reads the repository from the
        // container again. Leaving here keeps the lectures not yet sent where they are, while
        // those already moved make the refresh necessary.
        if (!alive(scope, run)) {
            refreshAfterClosing(run);
            co_return;
        }
    }
    // Only requested, not awaited, so the report does not wait for the new list as it does after a
    // delete.
    requestLectureRefresh(run, selectionFlowsTag);
    scope.endSelection();
    showReport(scope, moveReport(selection, failures));
}

QCoro::Task<void> SelectionFlows::deleteSelection(DashboardScope scope)
{
    const QPointer<state::Container> run = m_run;
    const std::shared_ptr<Running> running = m_running;
    if (running->remove || !alive(scope, run))
        co_return;
    const RunningMark mark(running->remove);

    const QStringList selected = scope.selectedIds();
    if (selected.isEmpty())
        co_return;
    const DeleteSelection selection = sortDeleteSelection(selected, currentLectures(*run));
    if (const std::optional<QString> refusal = deleteRefusal(selection)) {
        ErrorPresenter::show(scope.dialogs->context(), *refusal);
        co_return;
    }
    // The question counts what will be trashed and not the whole selection: 5 selected with 3 in
    // toTrash asks about 3.
    const DashboardDeleteDialogCopy copy = dashboardDeleteDialogCopy(int(selection.toTrash.size()));
    QCoro::Task<bool> ask = scope.dialogs->danger(copy.title, copy.body, copy.confirmLabel);
    const bool confirmed = co_await std::move(ask);
    if (!confirmed || !alive(scope, run))
        co_return;

    int failures = 0;
    for (const QString &id : selection.toTrash) {
        std::exception_ptr failed;
        try {
            QCoro::Task<void> trash = deleteLectureTask(
                *run->read(lectureRepositoryProvider), *run->read(uploadServicesProvider)->get(), id);
            co_await std::move(trash);
        } catch (...) {
            failed = std::current_exception();
        }
        if (failed) {
            ++failures;
            log::write(selectionFlowsTag + QStringLiteral("선택 삭제 실패: ") + async::describeFailure(failed));
        }
        // As in the move, the rest is not sent once the screen is gone, and the list is brought up
        // to date with the deletions already made.
        if (!alive(scope, run)) {
            refreshAfterClosing(run);
            co_return;
        }
    }

    // The report tells what the server did; a list that could not catch up yet does not change that.
    std::exception_ptr refreshFailed;
    try {
        QCoro::Task<void> refresh = refreshLectures(run);
        co_await std::move(refresh);
    } catch (...) {
        refreshFailed = std::current_exception();
    }
    if (refreshFailed) {
        log::write(selectionFlowsTag + QStringLiteral("선택 삭제 뒤 목록 맞추기 실패(결과 안내는 계속): ")
            + async::describeFailure(refreshFailed));
    }
    // The refresh has already been tried above, so a screen that closed meanwhile needs no further
    // request.
    if (!alive(scope, run))
        co_return;
    scope.endSelection();
    showReport(scope, deleteReport(selection, failures));
}

QCoro::Task<void> SelectionFlows::renameSelection(DashboardScope scope)
{
    const QPointer<state::Container> run = m_run;
    const std::shared_ptr<Running> running = m_running;
    if (running->rename || !alive(scope, run))
        co_return;
    const RunningMark mark(running->rename);

    const QList<Lecture> lectures = scope.selectedLectures();
    // This test guards first() below, which needs at least one lecture in the list.
    if (!LectureActions::canRenameSelection(lectures))
        co_return;
    const Lecture lecture = lectures.first();
    QCoro::Task<bool> rename
        = showLectureRenameFlow(scope.dialogs, lecture.title, LectureKindLabels(lecture.isBook()), lecture.id, run);
    const bool renamed = co_await std::move(rename);
    // A cancelled, refused or failed rename keeps the selection. The messages were already shown
    // by showLectureRenameFlow(), so none follows here.
    if (renamed && scope.mounted())
        scope.endSelection();
}

} // namespace tavoni
