// What the dashboard does on the user's taps: open, select, back, refresh, and the actions of the menus.

#include "app/views/dashboard/dashboard_controller.h"

#include "app/core/jittered_ticker.h"
#include "app/models/lecture_actions.h"
#include "app/models/lecture_status_copy.h"
#include "app/navigation/app_routes.h"
#include "app/services/library/lecture_merge.h"
#include "app/views/dashboard/dashboard_screen_parts.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/async/delay.h"
#include "platform/async/guard.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/router/route_page.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"
#include "platform/time/clock.h"

#include <QQuickItem>
#include <QScopeGuard>
#include <QUrl>
#include <algorithm>
#include <chrono>

namespace tavoni {

namespace {

using Action = std::function<QCoro::Task<void>(DashboardScope, DashboardActions &)>;

template<class Method> Action screenAction(Method method)
{
    return [method](DashboardScope scope, DashboardActions &actions) { return (actions.*method)(std::move(scope)); };
}

template<class Method> Action lectureAction(Method method, Lecture lecture)
{
    return [method, lecture](DashboardScope scope, DashboardActions &actions) {
        return (actions.*method)(lecture, std::move(scope));
    };
}

} // namespace

void DashboardController::tapLecture(const QString &lectureId)
{
    async::guard(kTag, [&] {
        if (!m_started)
            return;
        if (m_selectionMode) {
            if (!m_selectedIds.removeOne(lectureId))
                m_selectedIds.append(lectureId);
            redraw();
            return;
        }
        const std::optional<Lecture> lecture = lectureById(lectureId);
        if (!lecture)
            return;
        if (lecture->status == QLatin1String("completed")) {
            m_parts.setCurrentLecture(lecture->id);
            m_parts.push(detailLocation(lecture->id));
        } else if (lecture->isPendingRecording) {
            spawnGuarded(
                [this, l = *lecture] { return runAction(lectureAction(&DashboardActions::openPendingRecording, l)); });
        } else if (lecture->status == QLatin1String("failed")) {
            failureAction(lecture->id);
        } else if (lectureLooksStuck(*lecture)) {
            m_parts.tell(stuckMessage);
        } else {
            m_parts.tell(
                LectureStatusCopy::forStatus(lecture->status, lecture->processProgress, lecture->isBook()).message);
        }
    });
}

void DashboardController::longPressLecture(const QString &lectureId)
{
    async::guard(kTag, [&] {
        if (m_selectionMode)
            return;
        m_selectionMode = true;
        m_selectedIds = { lectureId };
        redraw();
    });
}

void DashboardController::toggleSelection()
{
    async::guard(kTag, [&] {
        m_selectionMode = !m_selectionMode;
        m_selectedIds.clear();
        redraw();
    });
}

void DashboardController::endSelection()
{
    async::guard(kTag, [&] {
        if (!m_selectionMode && m_selectedIds.isEmpty())
            return;
        m_selectionMode = false;
        m_selectedIds.clear();
        redraw();
    });
}

void DashboardController::requestBack()
{
    async::guard(kTag, [&] {
        if (!m_started)
            return;
        if (shownPane() == DashboardPane::allChats && !m_pane.openedChatId.isEmpty()) {
            m_parts.closeOpenedChat();
        } else if (shownPane() == DashboardPane::lectures) {
            if (m_drawerOpen)
                setDrawerOpen(false);
            else if (m_menuOpen)
                Q_EMIT closeMenuRequested();
            else if (m_selectionMode)
                endSelection();
        } else {
            m_parts.showLectures();
        }
    });
}

void DashboardController::refresh()
{
    async::guard(kTag, [&] {
        if (!m_refreshing)
            spawnGuarded([this] { return runRefresh(); });
    });
}

QCoro::Task<void> DashboardController::runRefresh()
{
    QPointer<DashboardController> self(this);
    m_refreshing = true;
    redraw();
    const auto done = qScopeGuard([self] {
        if (!self)
            return;
        self->m_refreshing = false;
        self->redraw();
    });
    QCoro::Task<void> pull = m_parts.pullToRefresh();
    co_await std::move(pull);
}

void DashboardController::retryList()
{
    async::guard(kTag, [&] { spawnGuarded([this] { return m_parts.refreshLectures(); }); });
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
    QPointer<DashboardController> self(this);
    DashboardScope scope;
    scope.lifetime = this;
    scope.selectedLectures = [self] { return self ? self->selectedLectures() : QList<Lecture>(); };
    scope.endSelection = [self] {
        if (self)
            self->endSelection();
    };
    scope.router = m_route ? m_route->router() : nullptr;
    scope.selectedIds = [self] { return self ? self->selectedIds() : QStringList(); };
    scope.dialogs = m_parts.dialogs;
    scope.files = m_parts.files;
    scope.screen = qobject_cast<QQuickItem *>(parent());
    return scope;
}

QCoro::Task<void> DashboardController::runAction(
    std::function<QCoro::Task<void>(DashboardScope, DashboardActions &)> action)
{
    if (!m_parts.actions)
        co_return;
    QCoro::Task<void> run = action(scope(), *m_parts.actions);
    co_await std::move(run);
}

void DashboardController::uploadMediaFile()
{
    async::guard(
        kTag, [&] { spawnGuarded([this] { return runAction(screenAction(&DashboardActions::uploadMediaFile)); }); });
}

void DashboardController::addYoutubeLink()
{
    async::guard(
        kTag, [&] { spawnGuarded([this] { return runAction(screenAction(&DashboardActions::addYoutubeLink)); }); });
}

void DashboardController::uploadPdf()
{
    async::guard(kTag, [&] { spawnGuarded([this] { return runAction(screenAction(&DashboardActions::uploadPdf)); }); });
}

void DashboardController::renameSelection()
{
    async::guard(
        kTag, [&] { spawnGuarded([this] { return runAction(screenAction(&DashboardActions::renameSelection)); }); });
}

void DashboardController::deleteSelection()
{
    async::guard(
        kTag, [&] { spawnGuarded([this] { return runAction(screenAction(&DashboardActions::deleteSelection)); }); });
}

void DashboardController::moveSelection()
{
    async::guard(
        kTag, [&] { spawnGuarded([this] { return runAction(screenAction(&DashboardActions::moveSelection)); }); });
}

void DashboardController::deleteRecovered(const QString &lectureId)
{
    async::guard(kTag, [&] {
        if (const std::optional<Lecture> lecture = lectureById(lectureId))
            spawnGuarded([this, l = *lecture] {
                return runAction(lectureAction(&DashboardActions::deleteRecoveredRecording, l));
            });
    });
}

void DashboardController::discardFailedUpload(const QString &lectureId)
{
    async::guard(kTag, [&] {
        if (const std::optional<Lecture> lecture = lectureById(lectureId))
            spawnGuarded(
                [this, l = *lecture] { return runAction(lectureAction(&DashboardActions::discardFailedUpload, l)); });
    });
}

void DashboardController::cancelQueuedTask(const QString &lectureId)
{
    async::guard(kTag, [&] {
        if (const std::optional<Lecture> lecture = lectureById(lectureId))
            spawnGuarded(
                [this, l = *lecture] { return runAction(lectureAction(&DashboardActions::cancelQueuedTask, l)); });
    });
}

void DashboardController::failureAction(const QString &lectureId)
{
    async::guard(kTag, [&] {
        if (const std::optional<Lecture> lecture = lectureById(lectureId))
            spawnGuarded(
                [this, l = *lecture] { return runAction(lectureAction(&DashboardActions::runFailureAction, l)); });
    });
}

void DashboardController::createFolder()
{
    async::guard(kTag, [&] {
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
