#pragma once

#include "app/views/dashboard/actions/dashboard_actions.h"
#include "app/widgets/file_picker.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace tavoni {

/// Asks the screen's file dialog for one media file a lecture can start from. None when the screen has no dialog,
/// the pick is cancelled, the screen went meanwhile, or the name is not a supported media file (which the screen
/// is told). With `localOnly` a pick without a local path ends quietly before its name is judged; otherwise it is
/// answered and the caller judges it.
QCoro::Task<std::optional<PickedFile>> pickMediaFile(DashboardScope scope, QString dialogTitle, bool localOnly);

} // namespace tavoni
