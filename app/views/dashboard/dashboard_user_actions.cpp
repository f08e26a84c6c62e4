// What the dashboard does on the user's taps: open, back, and the add menu's and the cards' actions.

#include "app/views/dashboard/dashboard_controller.h"

#include "app/models/lecture_status_copy.h"
#include "app/navigation/app_routes.h"
#include "platform/async/guard.h"
#include "platform/router/route_page.h"

#include <QQuickItem>

namespace tavoni {

namespace {

// Gives a method that needs only the scope the shape runAction takes. The method pointer is copied
// into the returned function, so nothing refers to this call's frame.
DashboardAction screenAction(QCoro::Task<void> (DashboardActions::*method)(DashboardScope))
{
    return [method](DashboardScope scope, DashboardActions &actions) { return (actions.*method)(std::move(scope)); };
}

} // namespace

void DashboardController::tapLecture(const QString &lectureId)
{
    async::guard(kTag, [&] {
        if (!m_started)
            return;
        // In selection mode a tap only flips the card; the lecture is not looked up first.
        if (m_selection->active()) {
            m_selection->flip(lectureId);
            return;
        }
        const std::optional<Lecture> lecture = lectureById(lectureId);
        if (!lecture)
            return;
        // The order decides: completed wins over the rest, and a pending recording whose status is
        // failed opens the recording instead of the failure action. The stuck check is reached
        // only by lectures that are none of these, and what is left gets the message of its
        // status.
        if (lecture->status == QLatin1String("completed")) {
            m_parts.setCurrentLecture(lecture->id);
            m_parts.push(detailLocation(lecture->id));
        } else if (lecture->isPendingRecording) {
            runLectureAction(lecture->id, &DashboardActions::openPendingRecording);
        } else if (lecture->status == QLatin1String("failed")) {
            failureAction(lecture->id);
        } else if (DashboardListUpkeep::lectureLooksStuck(*lecture)) {
            m_parts.tell(stuckMessage);
        } else {
            m_parts.tell(
                LectureStatusCopy::forStatus(lecture->status, lecture->processProgress, lecture->isBook()).message);
        }
    });
}

void DashboardController::requestBack()
{
    async::guard(kTag, [&] {
        if (!m_started)
            return;
        // One call undoes one step. With the drawer open during a selection, the first call closes
        // the drawer and leaves the selection for a later one. The all-chats pane without an
        // opened chat falls through to the last branch and goes back to the lectures.
        if (shownPane() == DashboardPane::allChats && !m_pane.openedChatId.isEmpty()) {
            m_parts.closeOpenedChat();
        } else if (shownPane() == DashboardPane::lectures) {
            if (m_drawerOpen)
                setDrawerOpen(false);
            else if (m_menuOpen)
                Q_EMIT closeMenuRequested();
            else if (m_selection->active())
                m_selection->end();
        } else {
            m_parts.showLectures();
        }
    });
}

void DashboardController::record()
{
    async::guard(kTag, [&] {
        if (m_started)
            m_parts.push(recordingLocation());
    });
}

DashboardScope DashboardController::scope()
{
    // The callbacks below read the selection when called, not when the scope is made, so a flow
    // sees the ids as they stand then. They hold a QPointer, so once the selection is gone they
    // give empty lists and ending it does nothing.
    QPointer<DashboardSelection> selection(m_selection);
    DashboardScope scope;
    scope.lifetime = this;
    scope.selectedLectures = [selection] { return selection ? selection->lectures() : QList<Lecture>(); };
    scope.endSelection = [selection] {
        if (selection)
            selection->end();
    };
    scope.router = m_route ? m_route->router() : nullptr;
    scope.selectedIds = [selection] { return selection ? selection->ids() : QStringList(); };
    scope.dialogs = m_parts.dialogs;
    scope.files = m_parts.files;
    scope.screen = qobject_cast<QQuickItem *>(parent());
    return scope;
}

void DashboardController::runAction(DashboardAction action)
{
    if (!m_started || !m_parts.actions)
        return;
    // `action` is gone once this method returns, so the task it hands back must not depend on its
    // captures. The wrappers here meet that by returning the member's own task and passing it the
    // scope, and the lecture where there is one, by value.
    async::startGuarded(kTag, [&]() -> QCoro::Task<void> { return action(scope(), *m_parts.actions); });
}

void DashboardController::runLectureAction(
    const QString &lectureId, QCoro::Task<void> (DashboardActions::*method)(Lecture, DashboardScope))
{
    if (const std::optional<Lecture> lecture = lectureById(lectureId)) {
        // The lecture is copied at the tap, so the flow works on it as it was then, whatever the
        // list does later. An id that lectureById does not find starts nothing.
        runAction([method, l = *lecture](DashboardScope scope, DashboardActions &actions) {
            return (actions.*method)(l, std::move(scope));
        });
    }
}

void DashboardController::takeTourExit(IntroTourExit exit)
{
    // Each exit goes through the same method as a direct tap, so its guard and its started check
    // hold here as well.
    switch (exit) {
    case IntroTourExit::youtube:
        addYoutubeLink();
        return;
    case IntroTourExit::file:
        uploadMediaFile();
        return;
    case IntroTourExit::pdf:
        uploadPdf();
        return;
    case IntroTourExit::record:
        record();
        return;
    }
}

void DashboardController::uploadMediaFile()
{
    async::guard(kTag, [&] { runAction(screenAction(&DashboardActions::uploadMediaFile)); });
}

void DashboardController::addYoutubeLink()
{
    async::guard(kTag, [&] { runAction(screenAction(&DashboardActions::addYoutubeLink)); });
}

void DashboardController::uploadPdf()
{
    async::guard(kTag, [&] { runAction(screenAction(&DashboardActions::uploadPdf)); });
}

void DashboardController::deleteRecovered(const QString &lectureId)
{
    async::guard(kTag, [&] { runLectureAction(lectureId, &DashboardActions::deleteRecoveredRecording); });
}

void DashboardController::discardFailedUpload(const QString &lectureId)
{
    async::guard(kTag, [&] { runLectureAction(lectureId, &DashboardActions::discardFailedUpload); });
}

void DashboardController::cancelQueuedTask(const QString &lectureId)
{
    async::guard(kTag, [&] { runLectureAction(lectureId, &DashboardActions::cancelQueuedTask); });
}

void DashboardController::failureAction(const QString &lectureId)
{
    async::guard(kTag, [&] { runLectureAction(lectureId, &DashboardActions::runFailureAction); });
}

void DashboardController::createFolder()
{
    async::guard(kTag, [&] {
        // An empty std::function throws when called, so the part is checked along with the start.
        if (m_started && m_parts.createFolder)
            m_parts.createFolder();
    });
}

void DashboardController::openFolderActions(const QString &folderId)
{
    async::guard(kTag, [&] {
        if (m_started && m_parts.folderActions)
            m_parts.folderActions(folderId);
    });
}

} // namespace tavoni
