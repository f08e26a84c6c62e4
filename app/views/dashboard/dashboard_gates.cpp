/*
 * Runs the dashboard's opening checks as one coroutine, in which a step that takes over the screen
 * ends the later ones, and replays the tour on request. Steps that must not show behind another
 * page wait in untilFrontmost(), which parks on the promise in m_frontWaiter until the followed
 * route's coveredChanged signal or the destructor fulfils it. start() has to come first, since it
 * sets m_parts. Coroutines keep a QPointer to the object and test it after a wait, because the
 * object can be destroyed while they are suspended.
 */
#include "app/views/dashboard/dashboard_gates.h"

#include "app/navigation/app_routes.h"
#include "app/views/dashboard/dashboard_controller.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/async/delay.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/router/route_page.h"

#include <QQuickItem>
#include <QUrl>

#include <chrono>

namespace tavoni {

namespace {

const QString kLiveRecordingTag = QStringLiteral("[녹음] ");
constexpr auto kConsentSyncLimit = std::chrono::seconds(3);

bool isRecordingLocation(const QString &location)
{
    // Compares the path alone, so the recording page still matches when its location carries a
    // query such as "?x=1".
    return QUrl(location).path() == recordingLocation();
}

// Takes the pointer by value so that the copy lives in the coroutine frame, and does not depend on
// the callback that started it still existing.
QCoro::Task<bool> untilFrontOf(QPointer<DashboardGates> gates)
{
    if (!gates)
        co_return false;
    QCoro::Task<bool> wait = gates->untilFrontmost();
    co_return co_await std::move(wait);
}

std::function<QCoro::Task<bool>()> untilFrontCallback(DashboardGates *gates)
{
    QPointer<DashboardGates> self(gates);
    return [self] { return untilFrontOf(self); };
}

} // namespace

DashboardGates::DashboardGates(Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{
}

DashboardGates::~DashboardGates()
{
    wakeFrontWaiter();
}

void DashboardGates::start(const DashboardScreenParts &parts, QQuickItem *screen)
{
    m_parts = &parts;
    if (!parts.frames)
        return;
    QPointer<DashboardGates> self(this);
    parts.frames->afterNextFrame(screen, [self] {
        if (self)
            async::spawn(self->runFirstFrameGates(), kTag);
    });
}

void DashboardGates::followRoute(router::RoutePage *route)
{
    // The connection to the previous page goes first; otherwise its coveredChanged would go on
    // waking waiters for a page no longer followed.
    disconnect(m_routeCovered);
    m_route = route;
    if (route) {
        m_routeCovered = connect(route, &router::RoutePage::coveredChanged, this, async::guarded(kTag, [this] {
            if (frontmost())
                wakeFrontWaiter();
        }));
    }
}

// The order of the exits is fixed and only youtube and pdf are conditional: with youtube off and
// pdf on the list is file, pdf, record.
IntroTourRequest DashboardGates::tourRequest() const
{
    IntroTourRequest request;
    if (m_parts && m_parts->youtubeEnabled && m_parts->youtubeEnabled())
        request.exits.append(IntroTourExit::youtube);
    request.exits.append(IntroTourExit::file);
    if (m_parts && m_parts->pdfEnabled && m_parts->pdfEnabled())
        request.exits.append(IntroTourExit::pdf);
    request.exits.append(IntroTourExit::record);
    return request;
}

void DashboardGates::openRecordingRequested()
{
    if (!m_parts)
        return;
    async::startGuarded(kTag, [this]() -> QCoro::Task<void> {
        QCoro::Task<bool> open = openRecordingIfLive(false);
        co_await std::move(open);
    });
}

QCoro::Task<void> DashboardGates::runFirstFrameGates()
{
    QPointer<DashboardGates> self(this);
    const DashboardScreenParts &parts = *m_parts;
    try {
        QCoro::Task<void> consent = async::withTimeout(parts.syncConsent(), kConsentSyncLimit);
        co_await std::move(consent);
    } catch (...) {
        // The consent sync keeps its failures to itself; a slow one is not waited for.
    }
    if (!self)
        co_return;
    // A pending navigation is consumed and ends this run, so neither the recording, the notices
    // nor the tour compete with it.
    if (parts.hasPendingNavigation()) {
        parts.consumePendingNavigation();
        co_return;
    }
    QCoro::Task<bool> recording = openRecordingIfLive(true);
    const bool showsRecording = co_await std::move(recording);
    if (!self || showsRecording)
        co_return;
    QCoro::Task<void> notices = parts.showUnseenNotices(untilFrontCallback(this));
    co_await std::move(notices);
    if (!self)
        co_return;
    bool showTour = false;
    try {
        QCoro::Task<bool> gate = parts.tutorialShouldShow();
        showTour = co_await std::move(gate);
    } catch (...) {
        // A failed check counts as "do not show", so an error never starts the tour.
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

// Any exception is logged and becomes false, so runFirstFrameGates() goes on to the notices as if
// nothing were being recorded.
QCoro::Task<bool> DashboardGates::openRecordingIfLive(bool requireFrontmost)
{
    QPointer<DashboardGates> self(this);
    try {
        const DashboardScreenParts &parts = *m_parts;
        const std::optional<QString> userId = parts.signedInUserId();
        if (!userId || userId->isEmpty())
            co_return false;
        QCoro::Task<std::optional<NativeRecordingSnapshot>> read = parts.recordingSnapshot(*userId);
        const std::optional<NativeRecordingSnapshot> snapshot = co_await std::move(read);
        // The user id was read before the wait; a live snapshot that belongs to another user is
        // not shown.
        if (!self || !snapshot || !snapshot->isLive() || snapshot->ownerUserId != *userId)
            co_return false;
        // The first-frame run passes true and gives up when another page is current; a request
        // from the host passes false and shows the recording regardless.
        if (requireFrontmost && m_route && !m_route->isCurrent())
            co_return false;
        // Pushes nothing when the recording page is already on top, which keeps a second copy off
        // the stack, yet still reports true.
        if (!isRecordingLocation(parts.topLocation()))
            parts.push(recordingLocation());
        co_return true;
    } catch (...) {
        log::write(kLiveRecordingTag + QStringLiteral("진행 중 녹음 확인 실패: ")
            + async::describeFailure(std::current_exception()));
        co_return false;
    }
}

bool DashboardGates::frontmost() const
{
    return !m_route || !m_route->isCovered();
}

QCoro::Task<bool> DashboardGates::untilFrontmost()
{
    QPointer<DashboardGates> self(this);
    // Checks again after every wake, because the screen may be covered once more before this
    // coroutine resumes. Callers that arrive while a promise is pending share it.
    while (self && !frontmost()) {
        if (!m_frontWaiter)
            m_frontWaiter.emplace();
        const async::Future<void> woken = m_frontWaiter->future();
        co_await woken;
    }
    co_return !self.isNull();
}

void DashboardGates::wakeFrontWaiter()
{
    if (!m_frontWaiter)
        return;
    // The promise is moved out and the member cleared before it is fulfilled, so a waiter that has
    // to wait again creates a fresh one instead of finding the spent one.
    async::Promise<void> waiter = std::move(*m_frontWaiter);
    m_frontWaiter.reset();
    waiter.setValue();
}

QCoro::Task<IntroTourResult> DashboardGates::runTour()
{
    QPointer<DashboardGates> self(this);
    QCoro::Task<IntroTourResult> tour = m_parts->startTour(tourRequest(), untilFrontCallback(this));
    const IntroTourResult result = co_await std::move(tour);
    // The result goes back to the caller even when no exit is taken; runReplayTutorial() reads its
    // started flag.
    if (!result.exit || !self)
        co_return result;
    QCoro::Task<bool> front = untilFrontmost();
    const bool frontmost = co_await std::move(front);
    if (frontmost && self && m_host.takeExit)
        m_host.takeExit(*result.exit);
    co_return result;
}

void DashboardGates::replayTutorial()
{
    async::guard(kTag, [&] {
        if (m_parts)
            async::startGuarded(kTag, [this] { return runReplayTutorial(); });
    });
}

QCoro::Task<void> DashboardGates::runReplayTutorial()
{
    QPointer<DashboardGates> self(this);
    QCoro::Task<IntroTourResult> tour = runTour();
    const IntroTourResult result = co_await std::move(tour);
    if (!result.started && self)
        m_parts->snack(samplePreparingMessage);
}

} // namespace tavoni
