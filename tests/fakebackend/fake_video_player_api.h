#pragma once

#include "tests/fakebackend/fake_backend.h"

#include <string>

namespace tavoni::fakebackend {

/// Where the stand-in of the video service's player API script is served.
inline constexpr const char *fakeVideoPlayerApiPath = "/video-player/api.js";

/// Serves, at `fakeVideoPlayerApiPath`, a stand-in of the video service's player API script. Its `YT.Player`
/// draws the video's id and a running clock instead of a video, reports its events as the service's player does
/// and is ready shortly after it is made; with the query "ready=manual" it waits for `fakeVideoPlayer.ready()`.
/// Tests steer it from a script run in the page through `window.fakeVideoPlayer`: `ready()`, `setTime(seconds)`,
/// `setState(code)` and `fail(code)`.
void serveFakeVideoPlayerApi(FakeBackend &backend);

/// The script itself; `holdReady` makes it wait for `fakeVideoPlayer.ready()`.
std::string fakeVideoPlayerApiScript(bool holdReady);

} // namespace tavoni::fakebackend
