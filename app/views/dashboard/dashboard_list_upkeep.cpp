// The dashboard's upkeep of its lists: the selection kept within them, finished results fetched ahead, the phone
// form enforced, the stuck-lecture tick.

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

void DashboardController::keepSelectionInList()
{
    // Against the whole list: a lecture only filtered out by the search or the folder stays selected.
    if (!m_lists.hasValue || m_selectedIds.isEmpty())
        return;
    QSet<QString> ids;
    for (const Lecture &lecture : m_lists.all)
        ids.insert(lecture.id);
    m_selectedIds.removeIf([&ids](const QString &id) { return !ids.contains(id); });
}

void DashboardController::prefetchFinishedResults()
{
    if (!m_parts.prefetchResult)
        return;
    for (const Lecture &lecture : m_lists.all) {
        if (!lecture.isBook() && lecture.status == QLatin1String("completed") && !lecture.resultDownloaded) {
            const QString id = lecture.id;
            spawnGuarded([this, id] { return prefetchResult(id); });
        }
    }
}

QCoro::Task<void> DashboardController::prefetchResult(QString lectureId)
{
    if (m_prefetchingIds.contains(lectureId))
        co_return;
    m_prefetchingIds.insert(lectureId);
    QPointer<DashboardController> self(this);
    try {
        QCoro::Task<void> prefetch = m_parts.prefetchResult(lectureId);
        co_await std::move(prefetch);
    } catch (...) {
        // A later list offers the lecture again.
    }
    if (self)
        m_prefetchingIds.remove(lectureId);
}

void DashboardController::enforcePhoneForm()
{
    if (m_wide || !m_started || m_phoneFixScheduled)
        return;
    const bool otherPane = m_pane.pane != DashboardPane::lectures;
    const bool searching = !m_lists.searchText.trimmed().isEmpty();
    if (!otherPane && !searching)
        return;
    // Right after the change that showed it, never inside it: the pane and the search notify their readers.
    m_phoneFixScheduled = true;
    QPointer<DashboardController> self(this);
    async::postToNextTurn(async::guarded(kTag, [self] {
        if (!self)
            return;
        self->m_phoneFixScheduled = false;
        if (self->m_wide)
            return;
        if (self->m_pane.pane != DashboardPane::lectures && self->m_parts.showLectures)
            self->m_parts.showLectures();
        if (self && !self->m_lists.searchText.trimmed().isEmpty() && self->m_parts.clearSearch)
            self->m_parts.clearSearch();
    }));
}

std::optional<Lecture> DashboardController::lectureById(const QString &id) const
{
    for (const Lecture &lecture : m_lists.all) {
        if (lecture.id == id)
            return lecture;
    }
    return std::nullopt;
}

QCoro::Task<void> DashboardController::listTick()
{
    if (m_tickRunning)
        co_return;
    m_tickRunning = true;
    QPointer<DashboardController> self(this);
    const auto clearRunning = qScopeGuard([self] {
        if (self)
            self->m_tickRunning = false;
    });
    const bool anyInFlight = m_lists.hasValue
        && std::any_of(m_lists.all.begin(), m_lists.all.end(),
            [](const Lecture &lecture) { return isInFlightStatus(lecture.status); });
    const std::optional<QString> userId = m_parts.signedInUserId();
    if (!userId || userId->isEmpty())
        co_return;
    QCoro::Task<bool> activeWork = m_parts.hasActiveUploadWork(*userId);
    const bool active = co_await std::move(activeWork);
    if (!self)
        co_return;
    const bool justEnded = m_hadActiveUploadWork && !active;
    m_hadActiveUploadWork = active;
    if (anyInFlight || active || justEnded || m_parts.refreshPending()) {
        QCoro::Task<void> sync = m_parts.syncLectures(*userId);
        co_await std::move(sync);
    }
}

} // namespace tavoni
