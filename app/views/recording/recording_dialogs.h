#pragma once

#include "app/views/recording/recording_controller.h"
#include "platform/async/future.h"

#include <optional>

class QQuickItem;

namespace tavoni {

/// The exit question of a running recording: "계속 녹음" answers cancel, "폐기하고 나가기" discard. Not dismissible
/// by a click outside; with no window to show in it answers cancel.
async::Future<RecordingExitAction> showRecordingExitDialog(QQuickItem *context);

/// The title question of a recording about to be saved, with the live line of `progress` (or the ended notice)
/// above the field; the recording runs on while it is open. None for "계속 녹음".
async::Future<std::optional<LectureSaveResult>> showRecordingCompleteWithTitleDialog(
    QQuickItem *context, RecordingProgress *progress);

/// The parts of a recording screen made by QML: the services of the run's container serving `controller`, the
/// questions asked over the screen holding it, and the snack bars of that run. Leaving the screen is left to the
/// controller, which knows its page. Throws when no container serves the controller.
RecordingScreenParts recordingScreenPartsFor(RecordingController &controller);

} // namespace tavoni
