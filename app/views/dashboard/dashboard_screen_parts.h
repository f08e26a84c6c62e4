#pragma once

#include "platform/state/service.h"

#include <functional>

namespace tavoni {

class DashboardController;
class DashboardStateSources;
struct DashboardScreenParts;

namespace state {
class Container;
}

/// Keeps `controller` told of the lecture list, the search and the pane of `container` for as long as it lives.
DashboardStateSources *followDashboardState(state::Container &container, DashboardController &controller);

/// The dashboard's parts from the run serving `controller`, whose parent is the screen item; also keeps the
/// controller told of the lecture list, the pane, the upload state, the capabilities and the host's requests to show
/// the recording.
/// Throws when no run serves it.
DashboardScreenParts dashboardScreenPartsFor(DashboardController &controller);

/// How a dashboard made by its view gets its parts: from the run, unless a test hands its own.
struct DashboardPartsSource
{
    std::function<DashboardScreenParts(DashboardController &)> make;
};

extern const state::ServiceProvider<DashboardPartsSource> dashboardPartsProvider;

} // namespace tavoni
