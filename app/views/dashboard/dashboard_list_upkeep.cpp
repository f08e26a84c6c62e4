/*
 * Decides when the dashboard's lecture list is synced and which results are fetched early. The
 * ticker drives listTick(), while setLectures() and setUploadPhase() bring in the state it and the
 * one-off steps react to. Before start() sets m_parts, spawnStarted() drops whatever it is given.
 * The flags m_tickRunning and m_refreshing and the set m_prefetchingIds keep the same work from
 * running twice at once.
 */
#include "app/views/dashboard/dashboard_list_upkeep.h"

#include "app/core/jittered_ticker.h"
#include "app/services/library/lecture_merge.h"
#include "app/views/dashboard/dashboard_controller.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/time/clock.h"

#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <chrono>

namespace tavoni {

namespace {

constexpr qint64 kStuckAfterSeconds = 3600;

} // namespace

DashboardListUpkeep::DashboardListUpkeep(QObject *parent)
    : QObject(parent)
{
}

DashboardListUpkeep::~DashboardListUpkeep()
{
    if (m_ticker)
        m_ticker->cancel();
}

void DashboardListUpkeep::start(const DashboardScreenParts &parts)
{
    m_parts = &parts;
    if (!parts.startTicker)
        return;
    QPointer<DashboardListUpkeep> self(this);
    m_ticker = parts.startTicker([self] {
        if (self)
            async::spawn(self->listTick(), kTag);
    });
}

void DashboardListUpkeep::spawnStarted(const std::function<QCoro::Task<void>()> &step)
{
    if (m_parts)
        async::startGuarded(kTag, step);
}

void DashboardListUpkeep::setLectures(bool hasValue, QList<Lecture> all)
{
    m_hasValue = hasValue;
    m_all = std::move(all);
    if (!m_parts || !m_parts->prefetchResult)
        return;
    for (const Lecture &lecture : m_all) {
        // Books, unfinished lectures and results already downloaded are skipped. A list that
        // arrives during a fetch may offer the same id again; prefetchResult() turns it away.
        if (!lecture.isBook() && lecture.status == QLatin1String("completed") && !lecture.resultDownloaded) {
            const QString id = lecture.id;
            spawnStarted([this, id] { return prefetchResult(id); });
        }
    }
}

void DashboardListUpkeep::setUploadPhase(const QString &phase)
{
    // Compares with the old phase before storing the new one, so "done" reported twice in a row
    // starts one refresh, not two.
    const bool becameDone = phase == QLatin1String("done") && m_uploadPhase != phase;
    m_uploadPhase = phase;
    if (becameDone && m_parts && m_parts->refreshLectures)
        spawnStarted([this] { return m_parts->refreshLectures(); });
}

bool DashboardListUpkeep::lectureLooksStuck(const Lecture &lecture)
{
    if (!isInFlightStatus(lecture.status) || lecture.status == QLatin1String("importing")
        || lecture.status == QLatin1String("preparing"))
        return false;
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(time::clock().now() - lecture.createdAt);
    // Strictly greater: an age of 3600 seconds is not stuck yet, 3601 is.
    return age.count() > kStuckAfterSeconds;
}

QCoro::Task<void> DashboardListUpkeep::prefetchResult(QString lectureId)
{
    if (m_prefetchingIds.contains(lectureId))
        co_return;
    m_prefetchingIds.insert(lectureId);
    QPointer<DashboardListUpkeep> self(this);
    try {
        QCoro::Task<void> prefetch = m_parts->prefetchResult(lectureId);
        co_await std::move(prefetch);
    } catch (...) {
        // A later list offers the lecture again.
    }
    // The id is released after success and failure alike; if it stayed, the lecture could not be
    // fetched again.
    if (self)
        m_prefetchingIds.remove(lectureId);
}

QCoro::Task<void> DashboardListUpkeep::listTick()
{
    if (m_tickRunning || !m_parts)
        co_return;
    m_tickRunning = true;
    QPointer<DashboardListUpkeep> self(this);
    // Clears the flag on every way out, including the early returns and an exception; a flag left
    // set would stop all later ticks.
    const auto clearRunning = qScopeGuard([self] {
        if (self)
            self->m_tickRunning = false;
    });
    const bool anyInFlight = m_hasValue && std::any_of(m_all.begin(), m_all.end(), [](const Lecture &lecture) {
        return isInFlightStatus(lecture.status);
    });
    const DashboardScreenParts &parts = *m_parts;
    const std::optional<QString> userId = parts.signedInUserId();
    if (!userId || userId->isEmpty())
        co_return;
    QCoro::Task<bool> activeWork = parts.hasActiveUploadWork(*userId);
    const bool active = co_await std::move(activeWork);
    if (!self)
        co_return;
    // True for the one tick that first sees the work gone: previously true and now false gives a
    // last sync, and the next tick has false for both.
    const bool justEnded = m_hadActiveUploadWork && !active;
    m_hadActiveUploadWork = active;
    if (anyInFlight || active || justEnded || parts.refreshPending()) {
        QCoro::Task<void> sync = parts.syncLectures(*userId);
        co_await std::move(sync);
    }
}

void DashboardListUpkeep::refresh()
{
    async::guard(kTag, [&] {
        if (!m_refreshing)
            spawnStarted([this] { return runRefresh(); });
    });
}

QCoro::Task<void> DashboardListUpkeep::runRefresh()
{
    QPointer<DashboardListUpkeep> self(this);
    m_refreshing = true;
    Q_EMIT refreshingChanged();
    // Resets the flag even if the pull throws, since refresh() starts nothing while it is set.
    const auto done = qScopeGuard([self] {
        if (!self)
            return;
        self->m_refreshing = false;
        Q_EMIT self->refreshingChanged();
    });
    QCoro::Task<void> pull = m_parts->pullToRefresh();
    co_await std::move(pull);
}

void DashboardListUpkeep::retryList()
{
    async::guard(kTag, [&] { spawnStarted([this] { return m_parts->refreshLectures(); }); });
}

} // namespace tavoni
