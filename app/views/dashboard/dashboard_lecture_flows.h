/*
 * Declares the one object behind the dashboard's action interface, which owns its flow families by
 * value and gives them all the same container pointer. Because that pointer is a QPointer, it
 * turns null when the container is destroyed instead of dangling.
 */
#pragma once

#include "app/views/dashboard/actions/dashboard_actions.h"
#include "app/views/dashboard/cards/failed_lecture_flows.h"
#include "app/views/dashboard/cards/local_upload_item_flows.h"
#include "app/views/dashboard/link/youtube_link_flow.h"
#include "app/views/dashboard/new/new_lecture_flows.h"
#include "app/views/dashboard/selection/selection_flows.h"

#include <QPointer>

namespace tavoni {

namespace state {
class Container;
}

/// The run's dashboard actions: each entry hands over to the flow family that owns it.
class DashboardLectureFlows final : public DashboardActions
{
public:
    explicit DashboardLectureFlows(QPointer<state::Container> run);

    QCoro::Task<void> uploadMediaFile(DashboardScope scope) override;
    QCoro::Task<void> addYoutubeLink(DashboardScope scope) override;
    QCoro::Task<void> uploadPdf(DashboardScope scope) override;
    QCoro::Task<void> openPendingRecording(Lecture lecture, DashboardScope scope) override;
    QCoro::Task<void> runFailureAction(Lecture lecture, DashboardScope scope) override;
    QCoro::Task<void> deleteRecoveredRecording(Lecture lecture, DashboardScope scope) override;
    QCoro::Task<void> discardFailedUpload(Lecture lecture, DashboardScope scope) override;
    QCoro::Task<void> cancelQueuedTask(Lecture lecture, DashboardScope scope) override;
    QCoro::Task<void> renameSelection(DashboardScope scope) override;
    QCoro::Task<void> deleteSelection(DashboardScope scope) override;
    QCoro::Task<void> moveSelection(DashboardScope scope) override;

private:
    NewLectureFlows m_newLectures;
    LocalUploadItemFlows m_localItems;
    SelectionFlows m_selection;
    // Members are built in declaration order and destroyed in reverse. This one is handed a
    // reference to the whole object, so it has to stay a member here and not outlive the object it
    // refers to.
    FailedLectureFlows m_failed;
    YoutubeLinkFlow m_youtube;
};

} // namespace tavoni
