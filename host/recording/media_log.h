#pragma once

namespace tavoni {

struct LibAv;

/// Sends the media library's own messages into the app's log as "[FFmpeg] " lines instead of standard error.
/// Called once, by the loading of the libraries.
void routeMediaLog(const LibAv &lib);

} // namespace tavoni
