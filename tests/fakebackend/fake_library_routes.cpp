/*
 * Serves a user's lectures, folders, notes and study checks over HTTP from memory, with the
 * conflict rules a syncing client must cope with. Each request passes one common gate: it is
 * counted, may be given an injected failure, is matched to a user by its bearer token, and has
 * that user's lectures brought up to the schedule before the route's own code runs. The gate and
 * the test-side methods take one mutex, so each sees whole edits. Edits hand out ever later
 * stamps, and writes that name a base stamp are refused once it no longer matches.
 */
#include "tests/fakebackend/fake_library_routes.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

namespace tavoni::fakebackend {

namespace {

using RouteKey = std::pair<std::string, std::string>;

/// One user's library.
struct Library
{
    // Held by value, so a pointer from `task()` is good only until the list grows or shrinks.
    std::vector<FakeTask> tasks;
    std::vector<FakeFolder> folders;
    /// The notes as they were before their first save, by lecture id.
    std::map<std::string, FakeNotes> originals;
    std::vector<FakeCategory> categories;
    // Lecture items as raw JSON text, sent after the user's own lectures in the initial sync
    // without being checked.
    std::vector<std::string> rawSyncLectures;
    // Ids sent with the first sync page. An empty list is sent as an empty array, while none
    // leaves the key out of the reply altogether.
    std::optional<std::vector<std::string>> recentAudioIds = std::vector<std::string> {};

    // Finds lectures in the trash too, so a route that must not show those has to check
    // `deletedAt` itself. The result points into the list and is null for an unknown id.
    FakeTask *task(const std::string &id)
    {
        const auto it = std::find_if(tasks.begin(), tasks.end(), [&](const FakeTask &t) { return t.id == id; });
        return it == tasks.end() ? nullptr : &*it;
    }
    FakeFolder *folder(const std::string &id)
    {
        const auto it = std::find_if(folders.begin(), folders.end(), [&](const FakeFolder &f) { return f.id == id; });
        return it == folders.end() ? nullptr : &*it;
    }
};

QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

QJsonValue orNull(const std::optional<std::string> &text)
{
    return text ? QJsonValue(qs(*text)) : QJsonValue(QJsonValue::Null);
}

// Text that isn't a JSON array or object comes back as an empty object, so a bad stored value
// doesn't break the reply around it.
QJsonValue parsed(const std::string &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Takes arrays and objects only; another kind of value would be written as an empty object.
std::string compact(const QJsonValue &value)
{
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return document.toJson(QJsonDocument::Compact).toStdString();
}

Reply ok(const QJsonObject &object)
{
    return Reply::json(200, compact(object));
}

Reply error(int status, const char *code, const char *message = nullptr)
{
    QJsonObject body { { "error", code } };
    if (message)
        body.insert("message", QString::fromUtf8(message));
    return Reply::json(status, compact(body));
}

/// Microseconds since the epoch of an ISO 8601 text with up to six digits of a second; none when it is not one.
std::optional<qint64> microsOf(const QString &text)
{
    // The fraction is captured apart from the rest because Qt's date type keeps milliseconds only
    // and would lose the last three digits. A zone is required, so a local time without one is
    // refused.
    static const QRegularExpression iso(
        QStringLiteral(R"(^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)(?:\.(\d{1,6}))?(Z|[+-]\d\d:\d\d)$)"));
    const QRegularExpressionMatch match = iso.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDateTime at = QDateTime::fromString(match.captured(1) + match.captured(3), Qt::ISODate);
    if (!at.isValid())
        return std::nullopt;
    // The fraction is padded on the right to six digits: ".5" becomes "500000", half a second, and
    // ".123" becomes 123000 microseconds. A missing fraction pads to zero.
    return at.toSecsSinceEpoch() * 1000000 + match.captured(2).leftJustified(6, QLatin1Char('0')).toLongLong();
}

/// The same instant to the microsecond: a base that lost digits on its way is stale.
bool sameInstant(const std::string &stored, const QString &sent)
{
    const std::optional<qint64> a = microsOf(qs(stored));
    // Instants are compared, not texts, so "09:00:00+09:00" matches "00:00:00Z" on the same day. A
    // stored or sent text that can't be read never matches.
    return a && a == microsOf(sent);
}

/// An instant as ISO 8601 in UTC with all six digits of a second.
std::string microStamp(qint64 micros)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(micros / 1000000, Qt::UTC);
    // The remainder is padded on the left, so 42 microseconds are written as ".000042"; without
    // the padding they would read back as 0.42 s.
    return (at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss."))
        + QString::number(micros % 1000000).rightJustified(6, QLatin1Char('0')) + QLatin1Char('Z'))
        .toStdString();
}

/// The stamp of a notes save: now, but at least a microsecond after the notes' previous stamp.
std::string nextNotesStamp(const std::string &previous)
{
    const qint64 now
        = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count();
    // When the clock has not moved past the previous stamp, or was set back, the stamp is the
    // previous one plus a microsecond. An unreadable previous stamp counts as 0, which leaves the
    // current time.
    return microStamp(std::max(now, microsOf(qs(previous)).value_or(0) + 1));
}

/// The study check as the server answers it: nothing ticked and no stamp until a first save.
QJsonObject studyCheckOf(const FakeTask &task)
{
    if (task.studyCheckJson) {
        const QJsonDocument stored = QJsonDocument::fromJson(QByteArray::fromStdString(*task.studyCheckJson));
        if (stored.isObject())
            return stored.object();
    }
    return { { "checked_indices", QJsonArray() }, { "updated_at", QJsonValue(QJsonValue::Null) } };
}

/// Stores the given parts of a lecture's notes as one save: the first save keeps the notes before it as the
/// original, and every save moves the stamp on.
void saveNotes(Library &library, FakeTask &task, std::optional<std::string> detailedMd,
    std::optional<std::string> summaryMd, std::optional<std::string> boxesJson)
{
    // The lecture must have a result; both callers check that before they call.
    FakeNotes &notes = task.result->notes;
    // Has to run before the fields change, as it copies the notes as they stand. It does nothing
    // when an entry exists, so the second and later saves leave the first original in place.
    library.originals.try_emplace(task.id, notes);
    if (detailedMd)
        notes.detailedMd = *detailedMd;
    if (summaryMd)
        notes.summaryMd = *summaryMd;
    if (boxesJson)
        notes.boxesJson = *boxesJson;
    // The stamp moves even when no part was given, so each save makes the bases held elsewhere
    // stale.
    notes.updatedAt = nextNotesStamp(notes.updatedAt);
}

// None for a body that is empty, unreadable, or JSON but not an object; the routes turn that into
// an error reply of their own.
std::optional<QJsonObject> bodyObject(const RecordedRequest &request)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(request.body));
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// Undoes percent-encoding, so an id with escaped characters still matches the stored one. `name`
// must be a placeholder of the route's pattern, since a missing key throws.
std::string param(const RecordedRequest &request, const char *name)
{
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(request.params.at(name))).toStdString();
}

bool validFolderName(const QString &name)
{
    // Counts code points rather than UTF-16 units, so an emoji outside the basic plane counts as
    // 1, not 2. Callers trim the name first, which makes a name of blanks count 0 and fail.
    const qsizetype count = name.toUcs4().size();
    return count >= 1 && count <= 100;
}

// The states in which a lecture can still be canceled; in any other the cancel route answers 409.
bool inFlight(const std::string &status)
{
    return status == "created" || status == "queued" || status == "assigned";
}

// Writes a lecture as the list and the single-lecture routes send it. Fields put through `orNull`
// are always present, as null when unset, while the ones added below appear only when they have a
// value, so a client must tell a missing key from a null.
QJsonObject taskJson(const FakeTask &task)
{
    QJsonObject json { { "id", qs(task.id) }, { "lecture_title", qs(task.title) }, { "filename", qs(task.filename) },
        { "status", qs(task.status) }, { "progress", task.progress }, { "folder_id", orNull(task.folderId) },
        { "created_at", qs(task.createdAt) }, { "updated_at", qs(task.updatedAt) },
        { "file_duration_seconds", task.durationSeconds }, { "source_type", qs(task.sourceType) },
        { "source_url", orNull(task.sourceUrl) }, { "processing_completed_at", orNull(task.completedAt) },
        { "failure_message", orNull(task.failureMessage) }, { "failure_action", orNull(task.failureAction) },
        { "delay_notified_at", orNull(task.delayNotifiedAt) }, { "list_gist", orNull(task.listGist) },
        { "opened_at", orNull(task.openedAt) }, { "is_recording", task.isRecording },
        { "progress_epoch", task.progressEpoch } };
    if (task.lastProgressAt)
        json.insert("last_progress_at", qs(*task.lastProgressAt));
    if (task.pageCount)
        json.insert("page_count", *task.pageCount);
    if (task.chaptersUpdatedAt)
        json.insert("chapters_updated_at", qs(*task.chaptersUpdatedAt));
    if (task.processingAttemptId)
        json.insert("processing_attempt_id", qs(*task.processingAttemptId));
    // The notes' stamp exists only together with a result, and lets a client see that the notes
    // changed without fetching them.
    if (task.result)
        json.insert("notes_updated_at", qs(task.result->notes.updatedAt));
    if (task.deletedAt)
        json.insert("deleted_at", qs(*task.deletedAt));
    return json;
}

QJsonObject folderJson(const FakeFolder &folder)
{
    return { { "id", qs(folder.id) }, { "name", qs(folder.name) }, { "category_id", QJsonValue::Null },
        { "sort_order", folder.sortOrder }, { "is_default", folder.isDefault },
        { "updated_at", qs(folder.updatedAt) } };
}

QJsonObject notesJson(const FakeNotes &notes)
{
    return { { "detailed_md", qs(notes.detailedMd) }, { "summary_md", qs(notes.summaryMd) },
        { "boxes_json", parsed(notes.boxesJson) } };
}

// The full result of a finished lecture. `task.result` must be set, which the result route checks
// first.
QJsonObject resultJson(const FakeTask &task)
{
    const FakeResult &result = *task.result;
    QJsonObject notes = notesJson(result.notes);
    notes.insert("suggested_questions", parsed(result.suggestedQuestionsJson));
    return { { "schema_version", 1 }, { "task_id", qs(task.id) }, { "transcripts", parsed(result.transcriptsJson) },
        { "sections", parsed(result.sectionsJson) }, { "notes", notes },
        { "notes_updated_at", qs(result.notes.updatedAt) }, { "sections_updated_at", qs(task.updatedAt) } };
}

// Writes a lecture as the initial sync sends it: details under "meta", and the transcript,
// sections and notes beside them. The field names and nesting differ from those of the result
// route, so a change to one shape has to be weighed for the other.
QJsonObject syncLectureJson(const FakeTask &task)
{
    QJsonObject meta { { "title", qs(task.title) }, { "folder_id", orNull(task.folderId) },
        { "created_at", qs(task.createdAt) }, { "duration_seconds", task.durationSeconds },
        { "status", qs(task.status) }, { "source_type", qs(task.sourceType) }, { "list_gist", orNull(task.listGist) },
        { "is_recording", task.isRecording }, { "opened_at", orNull(task.openedAt) } };
    if (task.pageCount)
        meta.insert("page_count", *task.pageCount);
    if (task.chaptersUpdatedAt)
        meta.insert("chapters_updated_at", qs(*task.chaptersUpdatedAt));
    QJsonObject lecture { { "task_id", qs(task.id) }, { "meta", meta }, { "wrong_notes", parsed(task.wrongNotesJson) },
        { "study_check", task.studyCheckJson ? parsed(*task.studyCheckJson) : QJsonValue(QJsonValue::Null) } };
    // Without a result the three content keys are sent as null rather than left out, and the
    // lecture still appears in the sync.
    if (!task.result) {
        lecture.insert("script_json", QJsonValue::Null);
        lecture.insert("sections_json", QJsonValue::Null);
        lecture.insert("notes_json", QJsonValue::Null);
        return lecture;
    }
    const FakeResult &result = *task.result;
    lecture.insert("script_json", parsed(result.transcriptsJson));
    // The sync sends just the "sections" value out of the stored object, under the name
    // "tree_json"; the result route sends the stored object whole.
    lecture.insert("sections_json",
        QJsonObject { { "tree_json", parsed(result.sectionsJson).toObject().value("sections") },
            { "updated_at", qs(task.updatedAt) } });
    QJsonObject notes = notesJson(result.notes);
    notes.insert("suggested_questions", parsed(result.suggestedQuestionsJson));
    notes.insert("updated_at", qs(result.notes.updatedAt));
    lecture.insert("notes_json", notes);
    return lecture;
}

/// The video id of a link to the video site; empty when it names none.
QString videoIdOf(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    const QString host = url.host().toLower();
    // A link without a scheme, such as "youtu.be/abc", ends here, as only http and https are read.
    if (url.scheme() != "https" && url.scheme() != "http")
        return {};
    if (host == "youtu.be")
        return url.path().mid(1).section(u'/', 0, 0);
    // The leading dot in the suffix admits "www" and "m" but not a host that merely ends in the
    // same letters. The id is taken from the "v" parameter, so a link of this host without one
    // gives an empty id.
    if (host == "youtube.com" || host.endsWith(".youtube.com"))
        return QUrlQuery(url).queryItemValue("v");
    return {};
}

} // namespace

// Everything the handlers and the test-side methods share. Its members are to be touched with
// `mutex` held; the helper methods don't lock by themselves and count on the caller for it.
struct FakeLibraryRoutes::State
{
    explicit State(const FakeAuthService &service)
        : auth(service)
    {
    }

    // A reference, so the authentication service must outlive the handling of requests.
    const FakeAuthService &auth;
    mutable std::mutex mutex;
    std::map<std::string, Library> libraries; // user id → library
    // The routes registered here, so that `failNext` and `requestCount` can refuse a mistyped
    // route instead of silently matching nothing.
    std::set<RouteKey> served;
    std::map<RouteKey, int> counts;
    std::map<RouteKey, std::pair<int, int>> failures; // route → status, requests left
    // Upper limit on lectures in a sync page; 0 leaves the size to the request.
    int syncPageSize = 0;
    // The last stamp given out, shared by all users, from which `nextStamp` keeps its order.
    qint64 lastStampMillis = 0;
    // Held weakly: the schedule belongs to someone else, and once it is gone lectures simply stay
    // in the state they have.
    std::weak_ptr<FakeTaskSchedule> schedule;

    /// Brings every lecture of `library` to where the schedule stands.
    void advance(Library &library) const
    {
        if (const std::shared_ptr<FakeTaskSchedule> moving = schedule.lock()) {
            for (FakeTask &task : library.tasks)
                moving->advance(task);
        }
    }

    // Tells the schedule that a lecture has just entered the queue, after a retry or a video
    // import. It too runs with the mutex held.
    void queued(FakeTask &task) const
    {
        if (const std::shared_ptr<FakeTaskSchedule> moving = schedule.lock())
            moving->queued(task);
    }

    // Takes the token after the seven characters of "Bearer " and lets the authentication service
    // turn it into a user id. None for a missing header, another scheme or a token it refuses,
    // which the gate answers with 401.
    std::optional<std::string> userOf(const RecordedRequest &request) const
    {
        const std::optional<std::string> header = request.header("Authorization");
        if (!header || header->rfind("Bearer ", 0) != 0)
            return std::nullopt;
        return auth.isAccessTokenValid(header->substr(7));
    }

    /// Now, as an ISO 8601 text, later than every stamp handed out before: two edits within one millisecond still
    /// get different stamps, so a stale base is always told apart.
    std::string nextStamp()
    {
        // Two edits in millisecond 1000 get 1000 and 1001. If the clock is set back, stamps go on
        // counting up from the last one instead of repeating.
        lastStampMillis = std::max(QDateTime::currentMSecsSinceEpoch(), lastStampMillis + 1);
        return QDateTime::fromMSecsSinceEpoch(lastStampMillis, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
    }
};

// Registers the routes through two wrappers: `route` adds the gate every request goes through, and
// `taskRoute` adds to that the lookup of the lecture named in the path. An answer therefore runs
// with the lock held and a known user, and must not call a public method of this class, which
// would lock again.
FakeLibraryRoutes::FakeLibraryRoutes(FakeBackend &backend, const FakeAuthService &auth)
    : m_state(std::make_shared<State>(auth))
{
    // The handlers hold the state weakly: they may outlive this object on the backend's threads.
    std::weak_ptr<State> weak = m_state;
    const auto route = [&backend, weak, this](const char *method, const char *path, auto answer) {
        m_state->served.insert({ method, path });
        backend.on(method, path, [weak, answer, key = RouteKey(method, path)](const RecordedRequest &request) {
            // The lock on the weak pointer keeps the state alive until this request is answered,
            // even if the routes object goes away meanwhile.
            const std::shared_ptr<State> state = weak.lock();
            if (!state)
                return Reply::json(503, R"({"error":"SHUTTING_DOWN"})");
            std::lock_guard lock(state->mutex);
            // Counted before the failure and token checks, so `requestCount` includes requests
            // that were answered with an injected failure or a 401.
            ++state->counts[key];
            // Injected failures come before the token check and before any change to the library,
            // so a failed request has no effect. With a count of 2, the first request leaves 1,
            // the second removes the entry, and the third is served normally.
            if (const auto it = state->failures.find(key); it != state->failures.end()) {
                const int status = it->second.first;
                if (--it->second.second == 0)
                    state->failures.erase(it);
                return Reply::json(status, compact(QJsonObject { { "error", "INJECTED_FAILURE" } }));
            }
            const std::optional<std::string> user = state->userOf(request);
            if (!user)
                return Reply::json(401, R"({"error":"UNAUTHORIZED"})");
            // Creates an empty library for a user seen for the first time, so a new account gets
            // empty lists rather than an error.
            Library &library = state->libraries[*user];
            // Done before the answer, so a route decides on the state the lecture has reached by
            // now; a cancel, for one, is refused if processing has begun since the last request.
            state->advance(library);
            return answer(*state, library, request);
        });
    };
    // The routes of one lecture: an unknown id is 404 before the route's own answer runs.
    const auto taskRoute = [&route](const char *method, const char *path, auto answer) {
        route(method, path, [answer](State &state, Library &library, const RecordedRequest &request) {
            FakeTask *task = library.task(param(request, "taskId"));
            if (!task)
                return error(404, "TASK_NOT_FOUND");
            return answer(state, library, *task, request);
        });
    };

    route("GET", "/api/v1/tasks", [](State &, Library &library, const RecordedRequest &) {
        std::vector<const FakeTask *> listed;
        for (const FakeTask &task : library.tasks) {
            if (!task.deletedAt)
                listed.push_back(&task);
        }
        // Newest first. Stamps are compared as instants because they may differ in zone or in
        // digits; one that can't be read sorts last, and equal ones keep the order in which they
        // were added.
        std::stable_sort(listed.begin(), listed.end(), [](const FakeTask *a, const FakeTask *b) {
            return microsOf(qs(a->createdAt)) > microsOf(qs(b->createdAt));
        });
        QJsonArray tasks;
        for (const FakeTask *task : listed)
            tasks.append(taskJson(*task));
        return ok({ { "tasks", tasks } });
    });
    // Lists the trash, last deleted first, with just the few fields given below instead of the
    // full lecture.
    route("GET", "/api/v1/tasks/archived", [](State &, Library &library, const RecordedRequest &) {
        std::vector<const FakeTask *> trashed;
        for (const FakeTask &task : library.tasks) {
            if (task.deletedAt)
                trashed.push_back(&task);
        }
        std::stable_sort(trashed.begin(), trashed.end(), [](const FakeTask *a, const FakeTask *b) {
            return microsOf(qs(*a->deletedAt)) > microsOf(qs(*b->deletedAt));
        });
        QJsonArray tasks;
        for (const FakeTask *task : trashed) {
            tasks.append(QJsonObject { { "id", qs(task->id) }, { "lecture_title", qs(task->title) },
                { "deleted_at", qs(*task->deletedAt) }, { "updated_at", qs(task->updatedAt) },
                { "failure_message", orNull(task->failureMessage) } });
        }
        return ok({ { "tasks", tasks } });
    });
    // Answers for a lecture in the trash as well, whose reply then carries "deleted_at".
    taskRoute("GET", "/api/v1/tasks/:taskId",
        [](State &, Library &, FakeTask &task, const RecordedRequest &) { return ok(taskJson(task)); });
    // A lecture in the trash is treated as unknown, while one that exists but isn't finished gets
    // 409, so a client can tell "gone" from "not yet".
    taskRoute("GET", "/api/v1/tasks/:taskId/result", [](State &, Library &, FakeTask &task, const RecordedRequest &) {
        if (task.deletedAt)
            return error(404, "TASK_NOT_FOUND");
        if (task.status != "completed" || !task.result)
            return error(409, "RESULT_NOT_READY", "강의를 아직 정리하고 있어요");
        return ok(resultJson(task));
    });
    taskRoute(
        "POST", "/api/v1/tasks/:taskId/opened", [](State &state, Library &, FakeTask &task, const RecordedRequest &) {
            // Only the first opening sets the stamp; later calls return the same one, so repeating
            // the request is harmless. `updatedAt` stays as it was, which keeps a base held for
            // renaming valid.
            if (!task.openedAt)
                task.openedAt = state.nextStamp();
            return ok({ { "opened_at", qs(*task.openedAt) } });
        });
    taskRoute("DELETE", "/api/v1/tasks/:taskId", [](State &state, Library &, FakeTask &task, const RecordedRequest &) {
        if (task.deletedAt)
            return error(404, "TASK_NOT_FOUND");
        // Moves the lecture to the trash, keeping its content for a restore. Both fields get the
        // same stamp, so a base from before the deletion is stale afterwards.
        task.deletedAt = task.updatedAt = state.nextStamp();
        return ok({ { "id", qs(task.id) }, { "deleted_at", qs(*task.deletedAt) } });
    });
    // Removes a lecture for good, along with the original of its notes, and only from the trash,
    // so a live lecture has to be deleted first.
    taskRoute("DELETE", "/api/v1/tasks/:taskId/purge",
        [](State &, Library &library, FakeTask &task, const RecordedRequest &) {
            if (!task.deletedAt)
                return error(409, "TASK_NOT_IN_TRASH", "휴지통에 있는 강의만 완전히 지울 수 있어요");
            // The id is copied because `task` refers into the list being erased; reading it during
            // or after the removal would read a moved or destroyed element.
            const std::string id = task.id;
            library.originals.erase(id);
            std::erase_if(library.tasks, [&](const FakeTask &t) { return t.id == id; });
            return ok({ { "id", qs(id) }, { "purged", true } });
        });
    taskRoute(
        "PATCH", "/api/v1/tasks/:taskId/restore", [](State &state, Library &, FakeTask &task, const RecordedRequest &) {
            if (!task.deletedAt)
                return error(409, "TASK_NOT_IN_TRASH", "휴지통에 없는 강의예요");
            // Only the trash mark goes; status, folder and result were kept and come back as they
            // were.
            task.deletedAt.reset();
            task.updatedAt = state.nextStamp();
            return ok(taskJson(task));
        });
    taskRoute(
        "POST", "/api/v1/tasks/:taskId/retry", [](State &state, Library &, FakeTask &task, const RecordedRequest &) {
            if (task.status != "failed")
                return error(409, "TASK_NOT_RETRYABLE", "실패한 강의만 다시 시도할 수 있어요");
            // Back to the start of the queue: the progress and both failure fields are cleared so
            // the reply doesn't show an old error on a queued lecture. The schedule is told last,
            // when the lecture is fully reset.
            task.status = "queued";
            task.progress = 0;
            task.failureMessage.reset();
            task.failureAction.reset();
            task.updatedAt = state.nextStamp();
            state.queued(task);
            return ok(taskJson(task));
        });
    taskRoute(
        "POST", "/api/v1/tasks/:taskId/cancel", [](State &state, Library &, FakeTask &task, const RecordedRequest &) {
            if (!inFlight(task.status))
                return error(409, "TASK_NOT_CANCELABLE", "이미 정리를 시작한 강의예요");
            task.status = "canceled";
            task.updatedAt = state.nextStamp();
            return ok(taskJson(task));
        });
    taskRoute("PUT", "/api/v1/tasks/:taskId/folder",
        [](State &state, Library &library, FakeTask &task, const RecordedRequest &request) {
            const std::optional<QJsonObject> body = bodyObject(request);
            // The key has to be present: an explicit null takes the lecture out of its folder,
            // whereas a missing key is taken for a malformed request and refused.
            if (!body || !body->contains("folder_id"))
                return error(400, "INVALID_BODY");
            const QJsonValue folderId = body->value("folder_id");
            if (!folderId.isNull() && !folderId.isString())
                return error(400, "INVALID_BODY");
            // Checked before the change, so a lecture is never moved to a folder this user doesn't
            // have.
            if (folderId.isString() && !library.folder(folderId.toString().toStdString()))
                return error(404, "FOLDER_NOT_FOUND");
            task.folderId = folderId.isString() ? std::optional(folderId.toString().toStdString()) : std::nullopt;
            task.updatedAt = state.nextStamp();
            return ok(taskJson(task));
        });
    taskRoute("GET", "/api/v1/tasks/:taskId/audio-url",
        [](State &, Library &, FakeTask &task, const RecordedRequest &request) {
            const std::optional<std::string> host = request.header("Host");
            if (!task.audioPath || !host)
                return error(404, "AUDIO_NOT_AVAILABLE");
            // Builds the address from the request's own Host header, so the link points at the
            // host and port through which the client just reached the server.
            return ok({ { "url", qs("http://" + *host + *task.audioPath) }, { "ext", qs(task.audioExt) } });
        });

    // Renames a lecture if the client's base stamp is still current. Moving it to a folder or
    // retrying it also moves `updatedAt`, so those make an older base stale as well, not only
    // another rename.
    route("PATCH", "/api/v1/lectures/:lectureId", [](State &state, Library &library, const RecordedRequest &request) {
        FakeTask *task = library.task(param(request, "lectureId"));
        if (!task || task->deletedAt)
            return error(404, "TASK_NOT_FOUND");
        const std::optional<QJsonObject> body = bodyObject(request);
        const QString title = body ? body->value("title").toString().trimmed() : QString();
        const QString base = body ? body->value("base_updated_at").toString() : QString();
        // A missing body leaves both texts empty and is refused here, together with a blank title
        // or an unreadable base.
        if (title.isEmpty() || !microsOf(base))
            return error(400, "INVALID_BODY");
        if (!sameInstant(task->updatedAt, base))
            return error(409, "STALE_UPDATE", "다른 곳에서 강의 이름이 먼저 바뀌었어요");
        task->title = title.toStdString();
        task->updatedAt = state.nextStamp();
        return ok(taskJson(*task));
    });
    // Queues a lecture made from a video link, or returns the one the user already has for that
    // video.
    route("POST", "/api/v1/lectures/youtube", [](State &state, Library &library, const RecordedRequest &request) {
        const std::optional<QJsonObject> body = bodyObject(request);
        const QString videoId = body ? videoIdOf(body->value("url").toString()) : QString();
        if (videoId.isEmpty())
            return error(422, "INVALID_VIDEO_URL", "영상 주소를 읽을 수 없어요");
        const std::string canonical = "https://www.youtube.com/watch?v=" + videoId.toStdString();
        for (const FakeTask &task : library.tasks) {
            // A copy in the trash doesn't count, so importing a deleted video again makes a new
            // lecture.
            if (task.sourceUrl == canonical && !task.deletedAt)
                return ok({ { "task_id", qs(task.id) }, { "already_existed", true } });
        }
        std::optional<std::string> folderId;
        // `body` can be read without a check here, since a missing one gives an empty video id and
        // has been answered above. A folder id that isn't text is taken as no folder.
        if (body->value("folder_id").isString()) {
            folderId = body->value("folder_id").toString().toStdString();
            if (!library.folder(*folderId))
                return error(404, "FOLDER_NOT_FOUND");
        }
        FakeTask task;
        task.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        task.title = "가져온 영상 강의";
        task.status = "queued";
        task.folderId = folderId;
        task.sourceType = "youtube";
        task.sourceUrl = canonical;
        task.durationSeconds = fakeVideoPreviewSeconds;
        task.createdAt = task.updatedAt = state.nextStamp();
        // The schedule gets the lecture before it is copied into the list, so whatever it sets on
        // it is stored too.
        state.queued(task);
        library.tasks.push_back(task);
        return ok({ { "task_id", qs(task.id) }, { "already_existed", false } });
    });
    route("GET", "/api/v1/lectures/youtube/preview", [](State &, Library &, const RecordedRequest &request) {
        // The link arrives percent-encoded inside this request's own query; full decoding restores
        // it, so its own "?" and "&" can be read by `videoIdOf`.
        const QString link = QUrlQuery(qs(request.query)).queryItemValue("url", QUrl::FullyDecoded);
        const QString videoId = videoIdOf(link);
        if (videoId.isEmpty())
            return error(422, "INVALID_VIDEO_URL", "영상 주소를 읽을 수 없어요");
        // The title, channel and duration are the same for every video; only the id and the
        // addresses built from it follow the link.
        return ok({ { "video_id", videoId }, { "canonical_url", "https://www.youtube.com/watch?v=" + videoId },
            { "title", "미리 보는 영상 강의" }, { "channel_title", "배움 채널" },
            { "duration_seconds", fakeVideoPreviewSeconds },
            { "thumbnail_url", "https://i.ytimg.com/vi/" + videoId + "/hqdefault.jpg" } });
    });

    route("GET", "/api/v1/folders", [](State &, Library &library, const RecordedRequest &) {
        std::vector<const FakeFolder *> sorted;
        for (const FakeFolder &folder : library.folders)
            sorted.push_back(&folder);
        // Folders with equal `sortOrder` stay in the order they were added.
        std::stable_sort(sorted.begin(), sorted.end(),
            [](const FakeFolder *a, const FakeFolder *b) { return a->sortOrder < b->sortOrder; });
        QJsonArray folders;
        for (const FakeFolder *folder : sorted)
            folders.append(folderJson(*folder));
        return ok({ { "folders", folders } });
    });
    route("POST", "/api/v1/folders", [](State &state, Library &library, const RecordedRequest &request) {
        const std::optional<QJsonObject> body = bodyObject(request);
        const QString name = body ? body->value("name").toString().trimmed() : QString();
        if (!validFolderName(name))
            return error(422, "INVALID_FOLDER_NAME", "폴더 이름은 1~100자로 써 주세요");
        FakeFolder folder;
        folder.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        folder.name = name.toStdString();
        // Puts the new folder behind the others: with orders 1 and 4 present it gets at least 5.
        for (const FakeFolder &other : library.folders)
            folder.sortOrder = std::max(folder.sortOrder, other.sortOrder + 1);
        folder.updatedAt = state.nextStamp();
        library.folders.push_back(folder);
        return ok(folderJson(folder));
    });
    // Renames a folder against a base stamp. The checks run in a fixed order, unknown folder, bad
    // name, unreadable base, stale base, so a request with several problems gets the first of
    // these.
    route("PATCH", "/api/v1/folders/:folderId", [](State &state, Library &library, const RecordedRequest &request) {
        FakeFolder *folder = library.folder(param(request, "folderId"));
        if (!folder)
            return error(404, "FOLDER_NOT_FOUND");
        const std::optional<QJsonObject> body = bodyObject(request);
        const QString name = body ? body->value("name").toString().trimmed() : QString();
        const QString base = body ? body->value("base_updated_at").toString() : QString();
        if (!validFolderName(name))
            return error(422, "INVALID_FOLDER_NAME", "폴더 이름은 1~100자로 써 주세요");
        if (!microsOf(base))
            return error(400, "INVALID_BODY");
        if (!sameInstant(folder->updatedAt, base)) {
            // The folder's current stamp lets the client overwrite the other change on purpose.
            QJsonObject body { { "error", "STALE_UPDATE" }, { "message", "다른 곳에서 폴더가 먼저 바뀌었어요" },
                { "details", QJsonObject { { "server_updated_at", qs(folder->updatedAt) } } } };
            return Reply::json(409, compact(body));
        }
        folder->name = name.toStdString();
        folder->updatedAt = state.nextStamp();
        return ok(folderJson(*folder));
    });
    // Deletes a folder but keeps its lectures, which move to the user's default folder, or to no
    // folder when there is no default one. The default folder itself can't be deleted.
    route("DELETE", "/api/v1/folders/:folderId", [](State &, Library &library, const RecordedRequest &request) {
        const FakeFolder *folder = library.folder(param(request, "folderId"));
        if (!folder)
            return error(404, "FOLDER_NOT_FOUND");
        if (folder->isDefault)
            return error(409, "DEFAULT_FOLDER", "기본 폴더는 지울 수 없어요");
        // The id and the fallback's id are copied before the erase, because `folder` and
        // `fallback` point into the list that it rearranges.
        const std::string id = folder->id;
        const auto fallback = std::find_if(
            library.folders.begin(), library.folders.end(), [](const FakeFolder &f) { return f.isDefault; });
        const std::optional<std::string> target
            = fallback == library.folders.end() ? std::nullopt : std::optional(fallback->id);
        // Lectures are moved before the folder goes, those in the trash included, so none is left
        // naming a folder that no longer exists.
        for (FakeTask &task : library.tasks) {
            if (task.folderId == id)
                task.folderId = target;
        }
        std::erase_if(library.folders, [&](const FakeFolder &f) { return f.id == id; });
        return ok({});
    });

    // Sends the library in pages. A cursor is the index of the next lecture: with 120 lectures and
    // a limit of 50, the replies end at 50, 100 and 120, carry "page-50", "page-100" and null, and
    // only the last says there is no more. The list is built anew each time, so a lecture added or
    // deleted between pages shifts the positions.
    route("GET", "/api/v1/sync/initial", [](State &state, Library &library, const RecordedRequest &request) {
        const QUrlQuery query(qs(request.query));
        const QString cursor = query.queryItemValue("cursor");
        size_t offset = 0;
        if (!cursor.isEmpty()) {
            // Stays false for a cursor without the "page-" prefix or with something other than a
            // number after it, and both are refused with 400.
            bool readable = false;
            offset = cursor.startsWith("page-") ? cursor.mid(5).toULongLong(&readable) : 0;
            if (!readable)
                return error(400, "INVALID_CURSOR");
        }
        bool limitGiven = false;
        int limit = query.queryItemValue("limit").toInt(&limitGiven);
        // A missing or unreadable limit becomes 50, and a given one is kept within 1 to 100, so 0
        // gives 1 and 500 gives 100.
        limit = std::clamp(limitGiven ? limit : 50, 1, 100);
        // The test's page size can only make a page smaller, never larger than what was asked for.
        if (state.syncPageSize > 0)
            limit = std::min(limit, state.syncPageSize);

        // The user's lectures, then the raw items, as one list.
        std::vector<QJsonValue> lectures;
        for (const FakeTask &task : library.tasks) {
            if (!task.deletedAt)
                lectures.push_back(syncLectureJson(task));
        }
        for (const std::string &raw : library.rawSyncLectures) {
            // The item is wrapped in brackets because the document type holds only arrays and
            // objects at the top, while a test may want to send a bare number or text as a
            // lecture.
            const QJsonDocument item = QJsonDocument::fromJson(QByteArray::fromStdString("[" + raw + "]"));
            lectures.push_back(item.array().at(0));
        }
        const size_t end = std::min(lectures.size(), offset + size_t(limit));
        QJsonArray page;
        // A cursor past the end gives an empty page with no next cursor, not an error.
        for (size_t i = std::min(offset, end); i < end; ++i)
            page.append(lectures[i]);
        QJsonObject reply { { "lectures", page }, { "has_more", end < lectures.size() },
            { "next_cursor", end < lectures.size() ? QJsonValue(QStringLiteral("page-%1").arg(end)) : QJsonValue() } };
        // Categories, folders and the recent audio ids go with the first page only, so a client
        // has to keep them while it fetches the rest.
        if (offset == 0) {
            QJsonArray categories;
            for (const FakeCategory &category : library.categories)
                categories.append(QJsonObject { { "id", qs(category.id) }, { "name", qs(category.name) },
                    { "color_code", qs(category.colorCode) }, { "sort_order", category.sortOrder } });
            QJsonArray folders;
            for (const FakeFolder &folder : library.folders)
                folders.append(folderJson(folder));
            reply.insert("categories", categories);
            reply.insert("folders", folders);
            if (library.recentAudioIds) {
                QJsonArray ids;
                for (const std::string &id : *library.recentAudioIds)
                    ids.append(qs(id));
                reply.insert("recent60d_audio_ids", ids);
            }
        }
        return ok(reply);
    });

    // Accepts the report without reading or storing it. It still passes the gate, so it needs a
    // valid token and is counted.
    route("POST", "/api/v1/metrics/device-session", [](State &, Library &, const RecordedRequest &) {
        return ok({ { "ok", true } });
    });

    // The study check, written only through the offline edit queue against the stamp the device last heard. A save
    // without a base is a device's first one: taken while the server holds no stamp, or again when it repeats the
    // save that set it (same "first_save_id").
    route("GET", "/api/v1/lectures/:lectureId/study-check",
        [](State &, Library &library, const RecordedRequest &request) {
            const FakeTask *task = library.task(param(request, "lectureId"));
            if (!task || task->deletedAt)
                return error(404, "TASK_NOT_FOUND");
            return ok(studyCheckOf(*task));
        });
    route("PUT", "/api/v1/lectures/:lectureId/study-check",
        [](State &state, Library &library, const RecordedRequest &request) {
            FakeTask *task = library.task(param(request, "lectureId"));
            const std::optional<QJsonObject> body = bodyObject(request);
            if (!task || task->deletedAt)
                return error(404, "TASK_NOT_FOUND");
            if (!body || !body->value("checked_indices").isArray())
                return error(400, "INVALID_BODY");
            // Read from the server's answer form, so it is null when nothing has been stored yet
            // and a text after the first save.
            const QJsonValue stamp = studyCheckOf(*task).value("updated_at");
            const QJsonValue base = body->value("base_updated_at");
            const QJsonValue firstSaveId = body->value("first_save_id");
            if (base.isString()) {
                if (!microsOf(base.toString()))
                    return error(400, "INVALID_BODY");
                // A base must match the stored stamp. When the server holds none, a readable base
                // is accepted, as there is nothing it could overwrite.
                if (stamp.isString() && !sameInstant(stamp.toString().toStdString(), base.toString()))
                    return error(409, "STUDY_CHECK_CONFLICT");
            } else if (stamp.isString()) {
                // The client may not have heard the reply to its first save and send it again. The
                // same id shows that it is that save, while a different id or none means another
                // device was first, and gets 409.
                const bool repeat = firstSaveId.isString() && task->studyCheckFirstSaveId
                    && *task->studyCheckFirstSaveId == firstSaveId.toString().toStdString();
                if (!repeat)
                    return error(409, "STUDY_CHECK_CONFLICT");
            } else if (firstSaveId.isString()) {
                // Remembered only when the save is accepted as the first one, so that its repeat
                // can be recognised.
                task->studyCheckFirstSaveId = firstSaveId.toString().toStdString();
            }
            // An accepted save gets a new stamp, a repeated first save included, so the client
            // must take its next base from this reply.
            const QJsonObject stored { { "checked_indices", body->value("checked_indices") },
                { "updated_at", qs(state.nextStamp()) } };
            task->studyCheckJson = compact(stored);
            return ok(stored);
        });

    // Saves the edited parts of a lecture's notes if the base stamp is still the current one. The
    // id in the path is the lecture's, as the notes have none of their own here.
    route("PUT", "/api/v1/notes/:noteId", [](State &, Library &library, const RecordedRequest &request) {
        FakeTask *task = library.task(param(request, "noteId"));
        if (!task || task->deletedAt || !task->result)
            return error(404, "NOTES_NOT_FOUND");
        const std::optional<QJsonObject> body = bodyObject(request);
        const QString base = body ? body->value("base_updated_at").toString() : QString();
        if (!microsOf(base))
            return error(400, "INVALID_BODY");
        if (!sameInstant(task->result->notes.updatedAt, base))
            return error(409, "NOTES_CONFLICT", "다른 곳에서 노트가 먼저 바뀌었어요");
        // A part that is missing or isn't text gives none, which leaves the stored part untouched;
        // an empty text is a real value and clears it. `body` is known to be there, since without
        // it the base above would have been refused.
        const auto text = [&](const char *key) -> std::optional<std::string> {
            const QJsonValue value = body->value(QLatin1String(key));
            return value.isString() ? std::optional(value.toString().toStdString()) : std::nullopt;
        };
        const QJsonValue boxes = body->value("boxes_json");
        saveNotes(library, *task, text("detailed_md"), text("summary_md"),
            boxes.isArray() ? std::optional(compact(boxes)) : std::nullopt);
        return ok({ { "updated_at", qs(task->result->notes.updatedAt) } });
    });
    // Returns the notes as they were before their first save. Until there has been one the reply
    // is only "exists": false, with status 200, so a client doesn't have to read an error as
    // "never edited".
    route("GET", "/api/v1/notes/:noteId/original", [](State &, Library &library, const RecordedRequest &request) {
        const std::string id = param(request, "noteId");
        if (!library.task(id))
            return error(404, "NOTES_NOT_FOUND");
        const auto original = library.originals.find(id);
        if (original == library.originals.end())
            return ok({ { "exists", false } });
        QJsonObject reply = notesJson(original->second);
        reply.insert("exists", true);
        return ok(reply);
    });
}

// Defined here because `State` is complete only in this source file.
FakeLibraryRoutes::~FakeLibraryRoutes() = default;

// Adds a folder, or replaces the one with the same id as a whole, keeping its place in the list.
// An empty id or stamp is filled in, and the id is returned so a caller can put lectures in the
// folder.
std::string FakeLibraryRoutes::addFolder(const std::string &userId, FakeFolder folder)
{
    std::lock_guard lock(m_state->mutex);
    if (folder.id.empty())
        folder.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    if (folder.updatedAt.empty())
        folder.updatedAt = m_state->nextStamp();
    Library &library = m_state->libraries[userId];
    if (FakeFolder *existing = library.folder(folder.id))
        *existing = folder;
    else
        library.folders.push_back(folder);
    return folder.id;
}

// Adds or replaces a lecture without telling the schedule that it was queued. Replacing swaps
// every field but leaves any saved original of the notes alone.
std::string FakeLibraryRoutes::addTask(const std::string &userId, FakeTask task)
{
    std::lock_guard lock(m_state->mutex);
    if (task.id.empty())
        task.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    // The order matters: each stamp falls back on one settled before it, so a lecture given no
    // stamps gets one instant for its creation and update.
    if (task.createdAt.empty())
        task.createdAt = m_state->nextStamp();
    if (task.updatedAt.empty())
        task.updatedAt = task.createdAt;
    // The notes need a readable stamp, or no save could ever match it. They take the time the
    // lecture was completed, or else that of its last update.
    if (task.result && task.result->notes.updatedAt.empty())
        task.result->notes.updatedAt = task.completedAt.value_or(task.updatedAt);
    Library &library = m_state->libraries[userId];
    if (FakeTask *existing = library.task(task.id))
        *existing = task;
    else
        library.tasks.push_back(task);
    return task.id;
}

// Changes notes behind the app's back, through the same step as the PUT route, so the base the app
// holds goes stale and its next save gets 409. Returns the new stamp, and throws when the lecture
// is unknown or has no result.
std::string FakeLibraryRoutes::saveNotesAsAnotherDevice(const std::string &userId, const std::string &taskId,
    std::optional<std::string> detailedMd, std::optional<std::string> summaryMd, std::optional<std::string> boxesJson)
{
    std::lock_guard lock(m_state->mutex);
    Library &library = m_state->libraries[userId];
    FakeTask *task = library.task(taskId);
    if (!task || !task->result)
        throw std::invalid_argument("no notes for " + taskId);
    saveNotes(library, *task, std::move(detailedMd), std::move(summaryMd), std::move(boxesJson));
    return task->result->notes.updatedAt;
}

// Appends without looking for an existing id, unlike `addFolder` and `addTask`, so adding one id
// twice sends it twice.
std::string FakeLibraryRoutes::addCategory(const std::string &userId, FakeCategory category)
{
    std::lock_guard lock(m_state->mutex);
    if (category.id.empty())
        category.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    m_state->libraries[userId].categories.push_back(category);
    return category.id;
}

// Lets a test put items of any shape into the sync, to see how the client takes a lecture it can't
// read. The text should be one JSON value, as it is placed inside an array when parsed.
void FakeLibraryRoutes::addRawSyncLecture(const std::string &userId, std::string json)
{
    std::lock_guard lock(m_state->mutex);
    m_state->libraries[userId].rawSyncLectures.push_back(std::move(json));
}

void FakeLibraryRoutes::setRecentAudioIds(const std::string &userId, std::optional<std::vector<std::string>> ids)
{
    std::lock_guard lock(m_state->mutex);
    m_state->libraries[userId].recentAudioIds = std::move(ids);
}

// Brings the lectures up to the schedule before copying them, so a test sees the same state a
// request would get now. The copy doesn't follow later changes, and an unknown user gives an empty
// list without a library being made.
std::vector<FakeTask> FakeLibraryRoutes::tasks(const std::string &userId) const
{
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->libraries.find(userId);
    if (it == m_state->libraries.end())
        return {};
    m_state->advance(it->second);
    return it->second.tasks;
}

// Goes through `tasks()`, which takes the lock; taking it here as well would block forever, as the
// mutex isn't recursive.
std::optional<FakeTask> FakeLibraryRoutes::task(const std::string &userId, const std::string &taskId) const
{
    for (const FakeTask &task : tasks(userId)) {
        if (task.id == taskId)
            return task;
    }
    return std::nullopt;
}

std::vector<FakeFolder> FakeLibraryRoutes::folders(const std::string &userId) const
{
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->libraries.find(userId);
    return it == m_state->libraries.end() ? std::vector<FakeFolder> {} : it->second.folders;
}

// Makes the next `count` requests to a route fail with `status`. A new call replaces what was left
// of an earlier one, and a count of 0 or less cancels it. The route is named by its pattern, such
// as "/api/v1/tasks/:taskId", not by a filled-in path.
void FakeLibraryRoutes::failNext(const std::string &method, const std::string &route, int status, int count)
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->served.count({ method, route }))
        throw std::invalid_argument("the library routes do not serve " + method + " " + route);
    if (count > 0)
        m_state->failures[{ method, route }] = { status, count };
    else
        m_state->failures.erase({ method, route });
}

// Counts requests of all users to one pattern since the start or the last `clearCounts`. A served
// route nobody called gives 0, while one that isn't served throws, so a typing error can't pass
// for "not called".
int FakeLibraryRoutes::requestCount(const std::string &method, const std::string &route) const
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->served.count({ method, route }))
        throw std::invalid_argument("the library routes do not serve " + method + " " + route);
    const auto it = m_state->counts.find({ method, route });
    return it == m_state->counts.end() ? 0 : it->second;
}

void FakeLibraryRoutes::clearCounts()
{
    std::lock_guard lock(m_state->mutex);
    m_state->counts.clear();
}

// Lets a test force several pages out of a few lectures: with size 2, five lectures come as 2, 2
// and 1. A value of 0 or less lifts the limit.
void FakeLibraryRoutes::setSyncPageSize(int size)
{
    std::lock_guard lock(m_state->mutex);
    m_state->syncPageSize = size;
}

// Stores a weak reference only, so the caller has to keep the schedule alive for as long as
// lectures should move on. An empty pointer stops them where they are.
void FakeLibraryRoutes::setSchedule(const std::shared_ptr<FakeTaskSchedule> &schedule)
{
    std::lock_guard lock(m_state->mutex);
    m_state->schedule = schedule;
}

} // namespace tavoni::fakebackend
