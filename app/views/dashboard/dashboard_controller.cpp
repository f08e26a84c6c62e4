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

const QString kRecordingTag = QStringLiteral("[녹음] ");
constexpr auto kConsentSyncLimit = std::chrono::seconds(3);
constexpr qint64 kStuckAfterSeconds = 3600;

bool isRecordingLocation(const QString &location)
{
    return QUrl(location).path() == recordingLocation();
}

QCoro::Task<bool> untilFrontOf(QPointer<DashboardController> screen)
{
    if (!screen)
        co_return false;
    QCoro::Task<bool> wait = screen->untilFrontmost();
    co_return co_await std::move(wait);
}

std::function<QCoro::Task<bool>()> untilFrontCallback(DashboardController *screen)
{
    QPointer<DashboardController> self(screen);
    return [self] { return untilFrontOf(self); };
}

} // namespace

DashboardController::DashboardController(QObject *parent)
    : QObject(parent)
{
}

DashboardController::DashboardController(DashboardScreenParts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
    start();
}

DashboardController::~DashboardController()
{
    if (m_listTicker)
        m_listTicker->cancel();
    // The waiters resume on a later turn, when this screen is gone for them.
    wakeFrontWaiter();
}

void DashboardController::componentComplete()
{
    async::guard(kTag, [&] {
        m_parts = viewParts();
        start();
    });
}

DashboardScreenParts DashboardController::viewParts()
{
    state::Container *container = state::containerServing(this);
    if (!container)
        throw std::logic_error("no run serves the dashboard");
    return container->read(dashboardPartsProvider)->get()->make(*this);
}

void DashboardController::start()
{
    m_started = true;
    if (m_parts.recordAppOpen)
        m_parts.recordAppOpen();
    QPointer<DashboardController> self(this);
    if (m_parts.frames) {
        m_parts.frames->afterNextFrame(qobject_cast<QQuickItem *>(parent()), [self] {
            if (self)
                async::spawn(self->runFirstFrameGates(), kTag);
        });
    }
    if (m_parts.startTicker) {
        m_listTicker = m_parts.startTicker([self] {
            if (self)
                async::spawn(self->listTick(), kTag);
        });
    }
    enforcePhoneForm();
    redraw();
}

void DashboardController::spawnGuarded(const std::function<QCoro::Task<void>()> &step)
{
    async::guard(kTag, [&] {
        if (m_started)
            async::spawn(step(), kTag);
    });
}

void DashboardController::redraw()
{
    if (m_route)
        m_route->setBlocksPop(!backAllowed());
    Q_EMIT changed();
}

router::RoutePage *DashboardController::route() const
{
    return m_route;
}

void DashboardController::setRoute(router::RoutePage *route)
{
    async::guard(kRecordingTag, [&] {
        if (m_route == route)
            return;
        disconnect(m_routeCovered);
        disconnect(m_routePopBlocked);
        m_route = route;
        if (route) {
            m_routeCovered = connect(route, &router::RoutePage::coveredChanged, this, async::guarded(kTag, [this] {
                if (frontmost())
                    wakeFrontWaiter();
            }));
            m_routePopBlocked = connect(route, &router::RoutePage::popBlocked, this, &DashboardController::requestBack);
        }
        Q_EMIT routeChanged();
        redraw();
    });
}

void DashboardController::setWide(bool wide)
{
    async::guard(kRecordingTag, [&] {
        if (m_wide == wide)
            return;
        m_wide = wide;
        endSelectionOffTheList();
        enforcePhoneForm();
        redraw();
    });
}

void DashboardController::setDrawerOpen(bool open)
{
    async::guard(kRecordingTag, [&] {
        if (m_drawerOpen == open)
            return;
        m_drawerOpen = open;
        redraw();
    });
}

void DashboardController::setMenuOpen(bool open)
{
    async::guard(kRecordingTag, [&] {
        if (m_menuOpen == open)
            return;
        m_menuOpen = open;
        redraw();
    });
}

void DashboardController::setUnifiedPanelOpen(bool open)
{
    async::guard(kRecordingTag, [&] {
        if (m_unifiedPanelOpen == open)
            return;
        m_unifiedPanelOpen = open;
        redraw();
    });
}

bool DashboardController::youtubeEnabled() const
{
    return m_parts.youtubeEnabled && m_parts.youtubeEnabled();
}

bool DashboardController::pdfEnabled() const
{
    return m_parts.pdfEnabled && m_parts.pdfEnabled();
}

QList<Lecture> DashboardController::selectedLectures() const
{
    QList<Lecture> selected;
    if (!m_lists.hasValue)
        return selected;
    for (const Lecture &lecture : m_lists.all) {
        if (m_selectedIds.contains(lecture.id))
            selected.append(lecture);
    }
    return selected;
}

bool DashboardController::selectionManageable() const
{
    return m_selectedIds.isEmpty()
        || std::any_of(m_selectedIds.begin(), m_selectedIds.end(), &LectureActions::canManage);
}

bool DashboardController::selectionRenamable() const
{
    return LectureActions::canRenameSelection(selectedLectures());
}

DashboardController::Content DashboardController::content() const
{
    if (m_lists.loading && !m_lists.hasValue)
        return Content::Loading;
    if (m_lists.failed && !m_lists.hasValue && m_lists.filteredCount == 0)
        return Content::Failed;
    if (m_lists.filteredCount == 0)
        return m_lists.searchText.trimmed().isEmpty() ? Content::Empty : Content::NoSearchResults;
    return Content::List;
}

bool DashboardController::showHintBanner() const
{
    return content() == Content::List && m_lists.searchText.trimmed().isEmpty() && m_lists.filteredCount <= 2;
}

bool DashboardController::backAllowed() const
{
    return shownPane() == DashboardPane::lectures && !m_selectionMode && !m_menuOpen && !m_drawerOpen;
}

bool DashboardController::lectureLooksStuck(const Lecture &lecture) const
{
    if (!isInFlightStatus(lecture.status) || lecture.status == QLatin1String("importing")
        || lecture.status == QLatin1String("preparing"))
        return false;
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(time::clock().now() - lecture.createdAt);
    return age.count() > kStuckAfterSeconds;
}

IntroTourRequest DashboardController::tourRequest() const
{
    IntroTourRequest request;
    if (youtubeEnabled())
        request.exits.append(IntroTourExit::youtube);
    request.exits.append(IntroTourExit::file);
    if (pdfEnabled())
        request.exits.append(IntroTourExit::pdf);
    request.exits.append(IntroTourExit::record);
    return request;
}

void DashboardController::setLists(DashboardLists lists)
{
    m_lists = std::move(lists);
    keepSelectionInList();
    prefetchFinishedResults();
    enforcePhoneForm();
    redraw();
}

void DashboardController::setPane(DashboardPaneView pane)
{
    m_pane = std::move(pane);
    if (m_pane.pane != DashboardPane::unifiedChat)
        m_unifiedPanelOpen = false;
    endSelectionOffTheList();
    enforcePhoneForm();
    redraw();
}

void DashboardController::endSelectionOffTheList()
{
    // Another pane leaves the lecture list, and with it the selection.
    if (m_pane.pane != DashboardPane::lectures && m_selectionMode) {
        m_selectionMode = false;
        m_selectedIds.clear();
    }
}

void DashboardController::setUploadPhase(const QString &phase)
{
    const bool becameDone = phase == QLatin1String("done") && m_uploadPhase != phase;
    m_uploadPhase = phase;
    if (becameDone && m_parts.refreshLectures)
        spawnGuarded([this] { return m_parts.refreshLectures(); });
}

void DashboardController::openRecordingRequested()
{
    spawnGuarded([this]() -> QCoro::Task<void> {
        QCoro::Task<bool> open = openRecordingIfLive(false);
        co_await std::move(open);
    });
}

QCoro::Task<void> DashboardController::runFirstFrameGates()
{
    QPointer<DashboardController> self(this);
    try {
        QCoro::Task<void> consent = async::withTimeout(m_parts.syncConsent(), kConsentSyncLimit);
        co_await std::move(consent);
    } catch (...) {
        // The consent sync keeps its failures to itself; a slow one is not waited for.
    }
    if (!self)
        co_return;
    if (m_parts.hasPendingNavigation()) {
        m_parts.consumePendingNavigation();
        co_return;
    }
    QCoro::Task<bool> recording = openRecordingIfLive(true);
    const bool showsRecording = co_await std::move(recording);
    if (!self || showsRecording)
        co_return;
    QCoro::Task<void> notices = m_parts.showUnseenNotices(untilFrontCallback(this));
    co_await std::move(notices);
    if (!self)
        co_return;
    bool showTour = false;
    try {
        QCoro::Task<bool> gate = m_parts.tutorialShouldShow();
        showTour = co_await std::move(gate);
    } catch (...) {
        showTour = false;
    }
    if (!self || !showTour)
        co_return;
    QCoro::Task<bool> front = untilFrontmost();
    const bool frontmost = co_await std::move(front);
    if (!frontmost || !self)
        co_return;
    QCoro::Task<IntroTourResult> tour = runTour();
    co_await std::move(tour);
}

QCoro::Task<bool> DashboardController::openRecordingIfLive(bool requireFrontmost)
{
    QPointer<DashboardController> self(this);
    try {
        const std::optional<QString> userId = m_parts.signedInUserId();
        if (!userId || userId->isEmpty())
            co_return false;
        QCoro::Task<std::optional<NativeRecordingSnapshot>> read = m_parts.recordingSnapshot(*userId);
        const std::optional<NativeRecordingSnapshot> snapshot = co_await std::move(read);
        if (!self || !snapshot || !snapshot->isLive() || snapshot->ownerUserId != *userId)
            co_return false;
        if (requireFrontmost && m_route && !m_route->isCurrent())
            co_return false;
        if (!isRecordingLocation(m_parts.topLocation()))
            m_parts.push(recordingLocation());
        co_return true;
    } catch (...) {
        log::write(kRecordingTag + QStringLiteral("진행 중 녹음 확인 실패: ")
            + async::describeFailure(std::current_exception()));
        co_return false;
    }
}

bool DashboardController::frontmost() const
{
    return !m_route || !m_route->isCovered();
}

QCoro::Task<bool> DashboardController::untilFrontmost()
{
    QPointer<DashboardController> self(this);
    while (self && !frontmost()) {
        if (!m_frontWaiter)
            m_frontWaiter.emplace();
        const async::Future<void> woken = m_frontWaiter->future();
        co_await woken;
    }
    co_return !self.isNull();
}

void DashboardController::wakeFrontWaiter()
{
    if (!m_frontWaiter)
        return;
    async::Promise<void> waiter = std::move(*m_frontWaiter);
    m_frontWaiter.reset();
    waiter.setValue();
}

QCoro::Task<IntroTourResult> DashboardController::runTour()
{
    QPointer<DashboardController> self(this);
    QCoro::Task<IntroTourResult> tour = m_parts.startTour(tourRequest(), untilFrontCallback(this));
    const IntroTourResult result = co_await std::move(tour);
    if (!result.exit || !self)
        co_return result;
    QCoro::Task<bool> front = untilFrontmost();
    const bool frontmost = co_await std::move(front);
    if (frontmost && self)
        runTourExit(*result.exit);
    co_return result;
}

void DashboardController::runTourExit(IntroTourExit exit)
{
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

void DashboardController::replayTutorial()
{
    async::guard(kTag, [&] { spawnGuarded([this] { return runReplayTutorial(); }); });
}

QCoro::Task<void> DashboardController::runReplayTutorial()
{
    QPointer<DashboardController> self(this);
    QCoro::Task<IntroTourResult> tour = runTour();
    const IntroTourResult result = co_await std::move(tour);
    if (!result.started && self)
        m_parts.snack(samplePreparingMessage);
}

} // namespace tavoni
