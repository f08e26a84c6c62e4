#pragma once

#include "app/views/dashboard/actions/dashboard_actions.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

#include <memory>

namespace tavoni {

namespace state {
class Container;
}

/// Makes a lecture from a video link: after the AI consent gate the user gives a link, the server answers with a
/// preview, the user confirms it (and may pick a folder), and the server creates and processes the lecture; no
/// media passes through this computer. Every failure ends in one snack bar, a refusal for want of consent in the
/// consent bar, a cancel at any dialog in nothing. One flow runs at a time: a start while one runs (from the add
/// menu, the guided tour or a failed video lecture) does nothing.
class YoutubeLinkFlow
{
public:
    explicit YoutubeLinkFlow(QPointer<state::Container> run);

    /// Runs the flow to its end unless one is running already.
    QCoro::Task<void> start(DashboardScope scope);

private:
    QPointer<state::Container> m_run;
    // Shared with the running flow, so it can clear the mark even after this object went with its run.
    std::shared_ptr<bool> m_busy = std::make_shared<bool>(false);
};

} // namespace tavoni
