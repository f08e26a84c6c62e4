#pragma once

#include "tests/fakebackend/fake_library_routes.h"

#include <chrono>
#include <string>

namespace tavoni::fakebackend {

/// The id of the demo account's default folder.
inline constexpr char demoDefaultFolderId[] = "b4be18f7-37cc-4f76-a2c2-844192df146a";

/// Where the demo lectures' audio lies on the fake backend; the fake serves a tone there when ffmpeg could make it.
inline constexpr char demoAudioName[] = "demo-lecture.m4a";
inline constexpr char demoAudioPath[] = "/media/demo-lecture.m4a";

/// The demo lecture made from a PDF; the book routes serve `demoBook()` under this id.
inline constexpr char demoBookId[] = "a3b4d4e4-a90a-4734-887d-2fae649059a3";

/// Fills the library of `userId` with the demo lectures: a default folder and two others, and eighteen lectures
/// across the statuses (completed ones with small results, opened or not, processing, queued, queued late, failed
/// with and without a retry, a PDF, one in the trash), dated back from `now` so that every date section of the list
/// shows (today, yesterday, this week, last week, an earlier month, last year) as far as the day allows. Later
/// additions only add rows, so tests may count on the rows below staying. Completed recorded lectures have their
/// audio at `demoAudioPath`.
void seedDemoLibrary(FakeLibraryRoutes &library, const std::string &userId,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

} // namespace tavoni::fakebackend
