#pragma once

#include "app/views/dashboard/actions/dashboard_actions.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

namespace tavoni {

namespace state {
class Container;
}

/// Reads the picked file at `path` behind the loading dialog, before the user names it, and tells the screen why it
/// cannot become a lecture: it holds no sound, or it states a length the service would not take. True when the flow
/// goes on: also for sound of no stated length, on a machine without the demuxer and after a reading that took too
/// long, since the transfer judges the file again before sending it. False, quietly, once the screen is gone.
QCoro::Task<bool> acceptPickedMedia(DashboardScope scope, QPointer<state::Container> run, QString path);

} // namespace tavoni
