#pragma once

#include "tests/fakebackend/fake_auth_service.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/fakebackend/fake_task_schedule.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavoni::fakebackend {

/// The notes of a finished lecture.
struct FakeNotes
{
    std::string detailedMd;
    std::string summaryMd;
    /// A JSON array text of {"start", "box_md"} items.
    std::string boxesJson = "[]";
    /// ISO 8601 in UTC; moves on every save to now, at least a microsecond later, written with all six digits of
    /// a second. A save must name it to the microsecond. Empty: the lecture's completion time.
    std::string updatedAt;
};

/// What the server made of a finished lecture.
struct FakeResult
{
    /// {"segments": [...]} as JSON text.
    std::string transcriptsJson = R"({"segments":[]})";
    /// {"sections": [...]} as JSON text.
    std::string sectionsJson = R"({"sections":[]})";
    FakeNotes notes;
    /// A JSON array text of questions.
    std::string suggestedQuestionsJson = "[]";
};

/// A lecture; on the server a task, while it is processed and afterwards.
struct FakeTask
{
    /// A UUID.
    std::string id;
    std::string title;
    std::string filename;
    /// "queued", "processing", "completed", "failed", …
    std::string status = "queued";
    double progress = 0;
    /// Rises with every step of the processing, a retry included, so the app tells a newer state from an older one.
    int progressEpoch = 0;
    /// ISO 8601 in UTC: when the processing last stepped.
    std::optional<std::string> lastProgressAt;
    std::optional<std::string> folderId;
    /// ISO 8601 in UTC.
    std::string createdAt;
    /// Moves on every change of the lecture. Empty: `createdAt`.
    std::string updatedAt;
    int durationSeconds = 0;
    std::string sourceType = "upload";
    /// The lecture was recorded in the app, as its upload said.
    bool isRecording = false;
    std::optional<std::string> sourceUrl;
    std::optional<int> pageCount;
    /// ISO 8601 in UTC: when a book's chapter list last changed.
    std::optional<std::string> chaptersUpdatedAt;
    std::optional<std::string> failureMessage;
    /// What the failed lecture offers: "retry", "reupload"; none offers nothing.
    std::optional<std::string> failureAction;
    /// ISO 8601 in UTC: when the server told the user a queued lecture is running late.
    std::optional<std::string> delayNotifiedAt;
    std::optional<std::string> listGist;
    std::optional<std::string> completedAt;
    std::optional<std::string> openedAt;
    /// Set while the lecture is in the trash.
    std::optional<std::string> deletedAt;
    /// The upload attempt the server is processing.
    std::optional<std::string> processingAttemptId;
    /// Only for a completed lecture.
    std::optional<FakeResult> result;
    /// Where on this server the lecture's audio lies ("/media/…"); the audio link route answers it as an absolute
    /// link on the port the request came to. None: the lecture has no audio (404).
    std::optional<std::string> audioPath;
    /// The kind of file the audio link hands out, which names the app's copy.
    std::string audioExt = "m4a";
    /// What the initial sync hands out for the lecture: the wrong-answer notes (a JSON array text) and the study
    /// check (a JSON object text, none: null).
    std::string wrongNotesJson = "[]";
    std::optional<std::string> studyCheckJson;
    /// The "first_save_id" of the save that gave the study check its first stamp: a repeat of that save (the
    /// device did not hear the answer) is taken again, any other save without a base is stale.
    std::optional<std::string> studyCheckFirstSaveId;
};

struct FakeFolder
{
    std::string id;
    std::string name;
    bool isDefault = false;
    int sortOrder = 0;
    /// ISO 8601 in UTC; moves on every rename. Empty: the time the folder was added.
    std::string updatedAt;
};

/// A folder category, only handed out by the initial sync.
struct FakeCategory
{
    std::string id;
    std::string name;
    std::string colorCode = "blue";
    int sortOrder = 0;
};

/// The length the video link preview gives every video, which a lecture made from a link takes.
inline constexpr int fakeVideoPreviewSeconds = 1260;

/// The backend's lecture, folder, sync and note routes for local runs and integration tests. Every route wants a
/// bearer token the fake authentication service issued (401 otherwise); each user has a library of their own, kept
/// in memory. Edits carry the stamp they were based on and get 409 when it is stale. Thread-safe, like the backend.
///
/// Routes are named in the hooks as they are written here: "/api/v1/tasks/:taskId", "/api/v1/lectures/:lectureId",
/// "/api/v1/folders/:folderId", "/api/v1/notes/:noteId", …
class FakeLibraryRoutes
{
public:
    FakeLibraryRoutes(FakeBackend &backend, const FakeAuthService &auth);
    ~FakeLibraryRoutes();
    FakeLibraryRoutes(const FakeLibraryRoutes &) = delete;
    FakeLibraryRoutes &operator=(const FakeLibraryRoutes &) = delete;

    /// Adds to (or replaces by id in) the library of `userId`. A task without an id gets a fresh UUID; the id is
    /// returned.
    std::string addFolder(const std::string &userId, FakeFolder folder);
    std::string addTask(const std::string &userId, FakeTask task);
    /// Every lecture of the user, the trash included, in the order added.
    std::vector<FakeTask> tasks(const std::string &userId) const;
    std::optional<FakeTask> task(const std::string &userId, const std::string &taskId) const;
    std::vector<FakeFolder> folders(const std::string &userId) const;

    /// The next `count` requests of `method` `route` are answered `status` with an error body, before anything else
    /// is looked at. Throws std::invalid_argument for a route these routes do not serve.
    void failNext(const std::string &method, const std::string &route, int status, int count = 1);
    /// How many requests reached `method` `route` (failed, refused and unauthorised ones too) since the routes were
    /// made or the counts cleared.
    int requestCount(const std::string &method, const std::string &route) const;
    void clearCounts();
    std::string addCategory(const std::string &userId, FakeCategory category);
    /// An item the initial sync lists after the user's lectures exactly as given (a JSON text), readable or not.
    void addRawSyncLecture(const std::string &userId, std::string json);
    /// The lecture ids the first page of the initial sync names as played lately; none leaves the key out.
    void setRecentAudioIds(const std::string &userId, std::optional<std::vector<std::string>> ids);

    /// Saves the given parts of a lecture's notes as another device of the user would, so that the app's next
    /// save against the older stamp conflicts. The notes' new stamp; throws std::invalid_argument for a lecture
    /// without notes.
    std::string saveNotesAsAnotherDevice(const std::string &userId, const std::string &taskId,
        std::optional<std::string> detailedMd, std::optional<std::string> summaryMd = std::nullopt,
        std::optional<std::string> boxesJson = std::nullopt);

    /// The most lectures one page of the initial sync holds, below the limit the app asks for; 0: the app's limit.
    void setSyncPageSize(int size);

    /// What moves lectures on from now on: it hears of lectures retried or made from a video link and brings every
    /// lecture up to date before a route answers and before `tasks` or `task` return. Held weakly; without one,
    /// lectures stay as they were added.
    void setSchedule(const std::shared_ptr<FakeTaskSchedule> &schedule);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tavoni::fakebackend
