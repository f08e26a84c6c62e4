#pragma once

#include "tests/fakebackend/fake_audio_files.h"
#include "tests/fakebackend/fake_book_routes.h"
#include "tests/fakebackend/fake_library_routes.h"
#include "tests/fakebackend/fake_upload_routes.h"

#include <chrono>
#include <functional>
#include <memory>

namespace tavoni::fakebackend {

struct FakeProcessingOptions
{
    /// From a lecture's commit (or retry) to its end; zero or less: lectures stay queued, as without a schedule.
    std::chrono::milliseconds duration { 0 };
    /// Where the schedule stands; the steady clock when not set. Read on the server's threads.
    std::function<std::chrono::milliseconds()> clock;
    /// Told once when a lecture ends, completed or failed, on a server thread under the library's lock: it must not
    /// call into the routes.
    std::function<void(const FakeTask &task)> onProcessed;
};

/// The server working on what it is sent, for local runs and tests: every committed upload, retried lecture and
/// lecture made from a video link goes "queued" for the first fifth of `duration`, then "processing" with
/// "progress" rising in tenths ("progress_epoch" and "last_progress_at" moving at each step), then ends. There is
/// no timer: each lecture's state is worked out from the clock whenever the library is read.
///
/// A recording ends "completed" with a result made over the length measured from the kept upload
/// (`processedResult`), a "list_gist", and an audio link serving the uploaded file; a file that is no media ends
/// "failed" with "음성을 읽을 수 없는 파일이에요." and "failure_action" "reupload". A PDF ends as a book under the
/// lecture's id with the page count read from the file (`processedBook`). A lecture without a file (a video link,
/// a seeded lecture retried) takes its own length. Thread-safe, like the routes it serves.
class FakeProcessing
{
public:
    FakeProcessing(FakeLibraryRoutes &library, FakeUploadRoutes &uploads, FakeBookRoutes &books, FakeAudioFiles &audio,
        FakeProcessingOptions options);
    ~FakeProcessing();
    FakeProcessing(const FakeProcessing &) = delete;
    FakeProcessing &operator=(const FakeProcessing &) = delete;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tavoni::fakebackend
