#pragma once

#include "tests/fakebackend/fake_account_routes.h"
#include "tests/fakebackend/fake_auth_service.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/fakebackend/fake_library_routes.h"
#include "tests/fakebackend/fake_task_schedule.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavoni::fakebackend {

/// How the upload routes behave where a test wants something else than a server that takes every good upload.
struct UploadScenario
{
    /// The answer of the capability probe's "upload_contract".
    enum class Contract { Current, VersionOne, FlagsOff, Missing };
    Contract contract = Contract::Current;

    /// The intake takes the file at once: a committed answer and a task, no session.
    bool commitAtOnce = false;
    /// The intake answers a session without "server_finalize_uploads", which the app cannot finish.
    bool finalizationUnsupported = false;
    /// An intake for a known attempt with an open session opens a new session of it (generation + 1).
    bool reopenWithNewGeneration = false;
    /// Files larger than this are refused with 413 FILE_TOO_LARGE and "max_size"; 0: no limit.
    std::uint64_t maxFileSize = 0;
    /// Durations outside these bounds are refused with 422 FILE_TOO_SHORT / FILE_TOO_LONG; 0: no bound.
    double minDurationSeconds = 0;
    double maxDurationSeconds = 0;

    /// A chunk sent again with the same bytes is answered 200 instead of 409 DUPLICATE_CHUNK.
    bool acceptDuplicateChunks = false;

    /// Attempt reads answered "finalizing" after the last chunk before the whole file is checked.
    int finalizingPolls = 1;
    double nextPollSeconds = 0.2;
    /// The next this many finalisations stop for the AI processing consent, resumable with the block revision.
    int consentBlocks = 0;
    /// When set, finalisation rejects the file with this "failure_code" (and "failure_message" when not empty).
    std::optional<std::string> rejectionCode;
    std::string rejectionMessage;

    /// A cancel of an unknown attempt is answered 200 rather than 404.
    bool cancelUnknownSucceeds = false;
};

/// What the server holds of one upload attempt, for assertions.
struct FakeUploadAttempt
{
    std::string attemptId;
    std::string uploadId;
    int sessionGeneration = 0;
    int totalChunks = 0;
    std::vector<int> receivedChunks;
    /// "uploading", "finalizing", "action_required", "committed", "failed" or "canceled".
    std::string phase;
    std::string fileHash;
    std::uint64_t fileSize = 0;
    /// The task the attempt became, once committed.
    std::optional<std::string> taskId;
    /// The intake body as the server kept it (JSON text).
    std::string intakeJson;
    /// The committed file's media length as the server measured it, beside the intake's "file_duration_seconds";
    /// none without a schedule, for a PDF, or for a file that is no media.
    std::optional<double> measuredSeconds;
};

/// The backend's chunked upload for local runs and integration tests: the capability probe with the upload
/// contract, intake (duplicates by file hash, idempotent per attempt id), session status, chunks checked by their
/// SHA-256 and assembled in a file on disk, the whole-file hash checked while the attempt is read, cancel and
/// resume of a stopped finalisation. Every route wants a bearer token the fake authentication service issued (401
/// otherwise), and every answer echoes "X-Request-ID", which every request but the probe must carry (400
/// otherwise). A committed upload becomes a task of the user in `library`, with its processing attempt id, so the
/// task list shows it; an intake with "page_count" makes a PDF's. Thread-safe, like the backend; faults on the wire
/// come from the backend's scenario.
///
/// The capability probe is answered here with the feature switches and the upload contract: make these routes
/// after the account routes, whose own answer they replace, and hand them the account routes' `featureSwitches()`
/// (without it the switches stay at their defaults).
class FakeUploadRoutes
{
public:
    /// The size of every chunk but the last.
    static constexpr std::uint64_t chunkSize = 5 * 1024 * 1024;

    FakeUploadRoutes(FakeBackend &backend, const FakeAuthService &auth, FakeLibraryRoutes &library,
        std::function<FeatureSwitches()> switches = {});
    ~FakeUploadRoutes();
    FakeUploadRoutes(const FakeUploadRoutes &) = delete;
    FakeUploadRoutes &operator=(const FakeUploadRoutes &) = delete;

    void setScenario(UploadScenario scenario);
    UploadScenario scenario() const;

    /// Every attempt of the user, in the order made.
    std::vector<FakeUploadAttempt> attempts(const std::string &userId) const;
    std::optional<FakeUploadAttempt> attempt(const std::string &userId, const std::string &attemptId) const;

    /// Hands every upload committed from now on to `schedule` (held weakly), its file kept and, unless it is a PDF,
    /// measured. Without one a committed file is dropped.
    void setSchedule(const std::shared_ptr<FakeTaskSchedule> &schedule);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tavoni::fakebackend
