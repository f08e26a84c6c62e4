#pragma once

#include "app/models/lecture.h"
#include "app/views/dashboard/actions/dashboard_actions.h"
#include "platform/time/clock.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

namespace tavoni {

namespace state {
class Container;
}

/// What the dashboard offers for a lecture the server failed to process and for one still waiting in its queue:
/// the failed card's action (process it again, or upload it again from the device's own copy or from a file picked
/// anew) and cancelling a queued lecture. The flows keep no state; each run ends quietly once the dashboard is gone.
class FailedLectureFlows
{
public:
    /// `starts` opens the new-lecture flows a re-upload falls back to; it must outlive every run of these flows.
    FailedLectureFlows(QPointer<state::Container> run, DashboardActions &starts);

    /// The failed card's action as the server proposes it: "retry" processes the lecture again after asking;
    /// "reupload" opens the link flow for a video link, else sends the device's copy again and, without one, opens
    /// the PDF or media-file flow; no action refreshes the list and asks to process again; any other does nothing.
    QCoro::Task<void> runFailureAction(Lecture lecture, DashboardScope scope);

    /// Asks, then takes the queued lecture out of the server's queue and forgets its cached results.
    QCoro::Task<void> cancelQueuedTask(Lecture lecture, DashboardScope scope);

private:
    QCoro::Task<void> handleFailedLectureRetry(Lecture lecture, DashboardScope scope);
    /// False when the device holds no usable copy of the failed upload (nothing was asked or changed); true when
    /// the request was dealt with, whatever came of it.
    QCoro::Task<bool> reuploadFromLocalCopy(Lecture lecture, DashboardScope scope);

    QPointer<state::Container> m_run;
    DashboardActions &m_starts;
    time::SystemClock m_clock;
};

} // namespace tavoni
