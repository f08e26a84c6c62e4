#pragma once

#include "app/services/recording/desktop_recording_input.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QQuickItem;

namespace tavoni {

class NativeRecordingService;

/// Asks the recorder which inputs it offers, then lets the user choose one in the dialog "녹음할 소리" over the
/// window of `context`. Answers the chosen input; none when the dialog was cancelled or dismissed, or when
/// `context` went away while the host was being asked. A failure to list the inputs reaches the caller, before
/// anything is shown.
QCoro::Task<std::optional<DesktopRecordingInput>> showDesktopInputDialog(
    QQuickItem *context, NativeRecordingService &recorder);

} // namespace tavoni
