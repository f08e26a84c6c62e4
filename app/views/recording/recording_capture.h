#pragma once

#include "app/views/recording/recording_screen_parts.h"
#include "app/views/recording/recording_screen_session.h"

#include <qcoro/qcorotask.h>

namespace tavoni::recording_capture {

// What a session leaves on the device once the host no longer records it. These run without the screen: each takes
// the services and the session by value, so a screen that goes away meanwhile leaves nothing half done.

/// Ends the session's capture. With `acceptResult` (and a job) the host's result is taken into the job; otherwise
/// the asset's capture ends, and `discard` asks for its deletion. A session without asset or owner has nothing to end.
QCoro::Task<void> finish(RecordingScreenParts parts, RecordingScreenSession session, bool acceptResult, bool discard);

/// The screen went away while the host was starting: stops the host (when it started), drops the capture and the
/// job. Each step runs on its own, so a host that cannot stop does not keep the asset and the job alive.
void abandonStart(const RecordingScreenParts &parts, const RecordingScreenSession &session, bool hostStarted);

} // namespace tavoni::recording_capture
