#pragma once

#include "app/views/dashboard/actions/dashboard_actions.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

#include <memory>

namespace tavoni {

namespace state {
class Container;
}

/// The selection mode's actions on the selected lectures: move them into a folder, move them to the trash, rename
/// the one selected lecture. Only lectures the server already knows take part. Each action runs one at a time: a
/// press while the same action still runs starts nothing, so a double press never sends every request twice nor
/// shows two contradicting reports. The selection ends only when an action did its work.
class SelectionFlows
{
public:
    explicit SelectionFlows(QPointer<state::Container> run);

    /// Moves the movable selected lectures, in the order they were selected, into the folder the user picks.
    QCoro::Task<void> moveSelection(DashboardScope scope);
    /// After the user confirms, moves the finished selected lectures to the trash, in the order they were selected.
    QCoro::Task<void> deleteSelection(DashboardScope scope);
    /// Renames the selected lecture when exactly one lecture of the server is selected.
    QCoro::Task<void> renameSelection(DashboardScope scope);

private:
    struct Running;

    QPointer<state::Container> m_run;
    /// Which actions are running; shared with their coroutines, which may outlive these flows.
    std::shared_ptr<Running> m_running;
};

} // namespace tavoni
