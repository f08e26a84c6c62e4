/*
 * Implements the dashboard's actions by passing each call to one of five flow families held as
 * members, and registers the provider that builds the object with the provider's container. The
 * methods are plain functions, not coroutines: they move their arguments along and return the
 * family's task as it is, so awaiting the result awaits the family's work directly.
 */
#include "app/views/dashboard/dashboard_lecture_flows.h"

#include "platform/state/container.h"
#include "platform/state/ref.h"

namespace tavoni {

// The screen's actions are these flows; the provider lives beside them so the flow families, which see the screen
// only through `DashboardActions`, never include what combines them.
const state::ServiceProvider<DashboardActions> dashboardActionsProvider { QStringLiteral("dashboardActions"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        return new state::Service<DashboardActions>(std::make_unique<DashboardLectureFlows>(ref.container()));
    } };

// m_failed receives *this while the object is still being built and before m_youtube exists, so
// its constructor may keep the reference but must not call an action through it.
DashboardLectureFlows::DashboardLectureFlows(QPointer<state::Container> run)
    : m_newLectures(run)
    , m_localItems(run)
    , m_selection(run)
    , m_failed(run, *this)
    , m_youtube(run)
{
}

QCoro::Task<void> DashboardLectureFlows::uploadMediaFile(DashboardScope scope)
{
    return m_newLectures.uploadMediaFile(std::move(scope));
}

QCoro::Task<void> DashboardLectureFlows::addYoutubeLink(DashboardScope scope)
{
    return m_youtube.start(std::move(scope));
}

QCoro::Task<void> DashboardLectureFlows::uploadPdf(DashboardScope scope)
{
    return m_newLectures.uploadPdf(std::move(scope));
}

QCoro::Task<void> DashboardLectureFlows::openPendingRecording(Lecture lecture, DashboardScope scope)
{
    return m_localItems.openPendingRecording(std::move(lecture), std::move(scope));
}

QCoro::Task<void> DashboardLectureFlows::runFailureAction(Lecture lecture, DashboardScope scope)
{
    return m_failed.runFailureAction(std::move(lecture), std::move(scope));
}

QCoro::Task<void> DashboardLectureFlows::deleteRecoveredRecording(Lecture lecture, DashboardScope scope)
{
    return m_localItems.deleteRecoveredRecording(std::move(lecture), std::move(scope));
}

QCoro::Task<void> DashboardLectureFlows::discardFailedUpload(Lecture lecture, DashboardScope scope)
{
    return m_localItems.discardFailedUpload(std::move(lecture), std::move(scope));
}

QCoro::Task<void> DashboardLectureFlows::cancelQueuedTask(Lecture lecture, DashboardScope scope)
{
    // Cancelling a queued task belongs to m_failed, together with runFailureAction(), whereas
    // removing a recovered recording or a failed upload goes to m_localItems.
    return m_failed.cancelQueuedTask(std::move(lecture), std::move(scope));
}

QCoro::Task<void> DashboardLectureFlows::renameSelection(DashboardScope scope)
{
    return m_selection.renameSelection(std::move(scope));
}

QCoro::Task<void> DashboardLectureFlows::deleteSelection(DashboardScope scope)
{
    return m_selection.deleteSelection(std::move(scope));
}

QCoro::Task<void> DashboardLectureFlows::moveSelection(DashboardScope scope)
{
    return m_selection.moveSelection(std::move(scope));
}

} // namespace tavoni
