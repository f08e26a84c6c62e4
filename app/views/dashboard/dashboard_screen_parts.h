#pragma once

namespace tavoni {

class DashboardController;
struct DashboardScreenParts;

/// The dashboard's parts from the run serving `controller`, whose parent is the screen item; also keeps the
/// controller told of the lecture list, the pane, the upload state and the host's requests to show the recording.
/// Throws when no run serves it.
DashboardScreenParts dashboardScreenPartsFor(DashboardController &controller);

} // namespace tavoni
