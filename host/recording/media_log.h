#pragma once

namespace tavoni {

/// Sends the media library's own messages into the app's log as "[FFmpeg] " lines instead of standard error.
/// Only the first call in a process does anything.
void routeMediaLog();

} // namespace tavoni
