/*
 * Plays the server side of a chunked file upload and turns a finished one into a lecture of the
 * fake library. The intake creates an attempt, chunks are written to their place in one file and
 * hashed in file order, and the last missing chunk starts the finalisation. That moves on when a
 * client reads the attempt: the reads count down, and then the upload is committed, fails, or
 * waits for a resume request. The attempt's phase decides what each route accepts, and the
 * scenario set by a test decides which outcome is reached. Attempts and scenario share one mutex,
 * which the request wrapper holds while a route answers.
 */
#include "tests/fakebackend/fake_upload_routes.h"

#include "tests/fakebackend/fake_audio_files.h"
#include "tests/fakebackend/sha256.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <variant>

namespace tavoni::fakebackend {

namespace {

// Chunks are copied in pieces of this size, so the memory a copy needs does not grow with the
// chunk.
constexpr qint64 copyPiece = 256 * 1024;

QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

std::string compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

Reply ok(const QJsonObject &object)
{
    return Reply::json(200, compact(object));
}

// The message is left out when empty, so a client sees either a text or no "message" key at all.
Reply error(int status, const char *code, const QString &message = {})
{
    QJsonObject body { { "error", code } };
    if (!message.isEmpty())
        body.insert("message", message);
    return Reply::json(status, compact(body));
}

// Makes ids that are easy to tell apart in a test's output; bounded(16) gives 0 to 15, one index
// for each hex digit.
std::string randomHex(int digits)
{
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < digits; ++i)
        text += hex[QRandomGenerator::global()->bounded(16)];
    return text;
}

// Upper-case digits are refused. Hashes are compared as plain text further on, so two spellings of
// one hash would otherwise count as different files.
bool isLowerHex(const std::string &text, std::size_t length)
{
    return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

bool isWhole(const QJsonValue &value, double least)
{
    return value.isDouble() && std::floor(value.toDouble()) == value.toDouble() && value.toDouble() >= least;
}

/// The key of an intake body that is missing or of the wrong type; empty when the body is readable.
QString badIntakeKey(const QJsonObject &body)
{
    // The required keys are tested first and the first bad one is returned, so a body with several
    // mistakes is reported one key at a time.
    for (const char *key : { "filename", "content_type" }) {
        if (!body.value(key).isString() || body.value(key).toString().isEmpty())
            return key;
    }
    // A missing or non-string value turns into an empty string, whose length is not 64, so no
    // separate type check is needed.
    if (!isLowerHex(body.value("file_hash").toString().toStdString(), 64))
        return "file_hash";
    if (!isWhole(body.value("file_size"), 1))
        return "file_size";
    // An absent key is fine, but a key that is present has to be valid. An explicit null counts as
    // present and is refused, so a client has to leave the key out instead.
    const auto optional
        = [&body](const char *key, auto valid) { return !body.contains(key) || valid(body.value(key)); };
    const auto string = [](const QJsonValue &v) { return v.isString() && !v.toString().isEmpty(); };
    const auto boolean = [](const QJsonValue &v) { return v.isBool(); };
    // The first element spells out its type because the list's element type is deduced from it.
    // All checks are evaluated here, and the loop below picks the first failure in this order.
    const auto checks = {
        std::pair<const char *, bool> { "original_filename", optional("original_filename", string) },
        { "lecture_title", optional("lecture_title", string) },
        { "force", optional("force", boolean) },
        { "force_reprocess", optional("force_reprocess", boolean) },
        { "file_duration_seconds",
            optional("file_duration_seconds", [](const QJsonValue &v) { return v.isDouble() && v.toDouble() >= 0; }) },
        { "is_recording", optional("is_recording", boolean) },
        { "processing_attempt_id", optional("processing_attempt_id", string) },
        { "processing_options", optional("processing_options", [](const QJsonValue &v) { return v.isObject(); }) },
        { "background_upload", optional("background_upload", boolean) },
        { "folder_id", optional("folder_id", string) },
        { "page_count", optional("page_count", [](const QJsonValue &v) { return isWhole(v, 1); }) },
    };
    for (const auto &[key, valid] : checks) {
        if (!valid)
            return key;
    }
    return {};
}

/// One processing attempt and its upload session.
struct Attempt
{
    // The client's "processing_attempt_id" when it sent one, otherwise an id made by the intake. A
    // client that sends its own can repeat the intake after a lost answer.
    std::string id;
    // The request body as received. The commit takes title, folder, duration and page count from
    // it, possibly long after the intake.
    QJsonObject intake;
    std::string fileHash;
    std::uint64_t fileSize = 0;
    // Stays empty for an attempt committed at once, which has no session to send chunks to.
    std::string uploadId;
    // Goes up when a known attempt is reopened under the scenario that asks for it. Requests that
    // name another generation are then refused as stale.
    int generation = 1;
    int totalChunks = 0;
    std::map<int, std::string> received; // chunk index → its SHA-256
    // Goes from "uploading" to "finalizing" and from there to "committed", "failed" or
    // "action_required". A resume leads from "action_required" back to "finalizing", and a cancel
    // ends "uploading" or "action_required" as "canceled". Intake, chunk, read, cancel and resume
    // all branch on this text, so a new phase has to be considered in each of them.
    std::string phase = "uploading";
    // Reads of the attempt that still answer "running" before the finalisation is decided.
    int pollsLeft = 0;
    // Counts how often the attempt was blocked, so that a resume can say which block it answers.
    int blockRevision = 0;
    // Set by commit and by nothing else. The answers for a committed attempt dereference it
    // without a check.
    std::optional<std::string> taskId;
    /// The fields a failed attempt answers with.
    QJsonObject failure;
    /// The file put together from the chunks, and the hash of its first `hashedChunks` chunks.
    QString assembledPath;
    // Continues over the file in order. It covers the leading chunks counted by hashedChunks and
    // not those that arrived ahead of a gap.
    std::unique_ptr<Sha256> runningHash = std::make_unique<Sha256>();
    int hashedChunks = 0;
    std::string assembledHash;
    std::optional<double> measuredSeconds;

    // The length chunk `index` must have. A file of two and a half chunks gives full, full and
    // half. The index has to be below totalChunks: beyond that the unsigned subtraction would wrap
    // around to a huge number.
    std::uint64_t chunkLength(int index) const
    {
        const std::uint64_t start = std::uint64_t(index) * FakeUploadRoutes::chunkSize;
        return std::min(FakeUploadRoutes::chunkSize, fileSize - start);
    }

    // Hash and size together decide whether a repeated intake means the same file; a changed title
    // or folder does not matter.
    bool sameFile(const QJsonObject &body) const
    {
        return body.value("file_hash").toString().toStdString() == fileHash
            && std::uint64_t(body.value("file_size").toDouble()) == fileSize;
    }

    // The path is kept after the removal, and calling this again is harmless because removing a
    // file that is gone merely fails. The empty path of an attempt committed at once is skipped.
    void dropAssembled()
    {
        if (!assembledPath.isEmpty())
            QFile::remove(assembledPath);
    }

    // Copies the attempt for tests, so they can look at it without holding the mutex. The braces
    // fill the fields by position and therefore depend on the order in which FakeUploadAttempt
    // declares them. The chunk list is left empty there and filled from the map, in ascending
    // order.
    FakeUploadAttempt snapshot() const
    {
        FakeUploadAttempt shown { id, uploadId, generation, totalChunks, {}, phase, fileHash, fileSize, taskId,
            compact(intake), measuredSeconds };
        for (const auto &[index, sha] : received)
            shown.receivedChunks.push_back(index);
        return shown;
    }
};

// The uploads of one user. Attempts are held by pointer, so an Attempt pointer or reference stays
// valid when the vector grows. The hash map leads from a file to the lecture made from it, for the
// duplicate check.
struct UserUploads
{
    std::vector<std::unique_ptr<Attempt>> attempts;
    std::map<std::string, std::string> taskByHash;

    Attempt *byId(const std::string &id)
    {
        for (const auto &attempt : attempts) {
            if (attempt->id == id)
                return attempt.get();
        }
        return nullptr;
    }
    // Attempts without a session have an empty upload id and are passed over, so an empty id in a
    // request cannot match one of them.
    Attempt *byUploadId(const std::string &uploadId)
    {
        for (const auto &attempt : attempts) {
            if (attempt->uploadId == uploadId && !attempt->uploadId.empty())
                return attempt.get();
        }
        return nullptr;
    }
};

std::string param(const RecordedRequest &request, const char *name)
{
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(request.params.at(name))).toStdString();
}

std::optional<QJsonObject> bodyObject(const RecordedRequest &request)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(request.body));
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

/// The "session_generation" of the query: none when absent or 0 ("no generation"), -1 when unreadable.
std::optional<int> queryGeneration(const RecordedRequest &request)
{
    const QUrlQuery query(qs(request.query));
    if (!query.hasQueryItem("session_generation"))
        return std::nullopt;
    bool readable = false;
    const int generation = query.queryItemValue("session_generation").toInt(&readable);
    // Negative numbers are folded into -1 as well, so -1 stands for every unusable value and can
    // never be a real generation.
    if (!readable || generation < 0)
        return -1;
    return generation == 0 ? std::nullopt : std::optional(generation);
}

// The part shared by the answers of an attempt read. The upload id is called "active_upload_id"
// here, while sessionAnswer calls it "upload_id".
QJsonObject sessionFields(const Attempt &attempt)
{
    return { { "processing_attempt_id", qs(attempt.id) }, { "active_upload_id", qs(attempt.uploadId) },
        { "session_generation", attempt.generation } };
}

} // namespace

// What the handlers share. Apart from userOf, which is called before the lock, the methods expect
// the mutex to be held and do not take it themselves.
struct FakeUploadRoutes::State
{
    State(const FakeAuthService &service, FakeLibraryRoutes &routes)
        : auth(service)
        , library(routes)
    {
    }

    const FakeAuthService &auth;
    FakeLibraryRoutes &library;
    mutable std::mutex mutex;
    // Not purely input: settle counts consentBlocks down in it, so what scenario() returns can
    // differ from what was set.
    UploadScenario scenario;
    std::map<std::string, UserUploads> users;
    // A directory of its own for each instance, with the X's replaced by a unique suffix, so that
    // parallel test runs do not write into each other's files.
    QTemporaryDir files { QDir::tempPath() + "/tavoni-fake-uploads-XXXXXX" };
    // Not owned. Once the schedule has gone away, lock() gives null and commits proceed as if none
    // had been set.
    std::weak_ptr<FakeTaskSchedule> schedule;

    ~State() { files.remove(); }

    // Runs before the mutex is taken, so it must not touch attempts or scenario; it reads nothing
    // but auth. The number 7 is the length of "Bearer ".
    std::optional<std::string> userOf(const RecordedRequest &request) const
    {
        const std::optional<std::string> header = request.header("Authorization");
        if (!header || header->rfind("Bearer ", 0) != 0)
            return std::nullopt;
        return auth.isAccessTokenValid(header->substr(7));
    }

    // The answer that tells a client where to send chunks. Under finalizationUnsupported the two
    // finalisation keys are missing, not false, so a client has to treat their absence as a no.
    QJsonObject sessionAnswer(const Attempt &attempt) const
    {
        QJsonObject answer { { "processing_attempt_id", qs(attempt.id) }, { "upload_id", qs(attempt.uploadId) },
            { "session_generation", attempt.generation }, { "total_chunks", attempt.totalChunks },
            { "transfer_committed", false } };
        if (!scenario.finalizationUnsupported) {
            answer.insert("server_finalize_uploads", true);
            answer.insert("upload_status_contract_version", 1);
        }
        return answer;
    }

    // Asks the library each time, so the answer follows the lecture as it moves on. If the lecture
    // is no longer there, "queued" is reported. The attempt must be committed, as its taskId is
    // dereferenced.
    std::string taskStatus(const std::string &user, const Attempt &attempt) const
    {
        const std::optional<FakeTask> task = library.task(user, *attempt.taskId);
        return task ? task->status : "queued";
    }

    // Sends the same value as "status" and "task_status". The intake answers with both, and
    // attemptRead removes "status" again.
    QJsonObject committedAnswer(const std::string &user, const Attempt &attempt) const
    {
        const QString status = qs(taskStatus(user, attempt));
        return { { "transfer_committed", true }, { "task_id", qs(*attempt.taskId) }, { "status", status },
            { "task_status", status }, { "processing_attempt_id", qs(attempt.id) } };
    }

    /// Turns the attempt into a queued lecture of the user.
    void commit(const std::string &user, UserUploads &uploads, Attempt &attempt)
    {
        const QJsonObject &intake = attempt.intake;
        FakeTask task;
        task.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        // Falls back from the lecture title to the original filename and then to the filename. The
        // last one is required by badIntakeKey, so the title is not empty.
        task.title = intake.value("lecture_title")
                         .toString(intake.value("original_filename").toString(intake.value("filename").toString()))
                         .toStdString();
        task.filename = intake.value("filename").toString().toStdString();
        task.status = "queued";
        if (intake.value("folder_id").isString())
            task.folderId = intake.value("folder_id").toString().toStdString();
        // Rounded to the nearest second, so 61.5 becomes 62; a missing duration gives 0.
        task.durationSeconds = int(std::lround(intake.value("file_duration_seconds").toDouble()));
        task.isRecording = intake.value("is_recording").toBool();
        // A page count is what marks the upload as a PDF; the content type is not consulted for
        // that.
        if (intake.value("page_count").isDouble()) {
            task.pageCount = intake.value("page_count").toInt();
            task.sourceType = "pdf";
        }
        task.processingAttemptId = attempt.id;
        // The file is kept when a schedule is there to work with it. Without one nothing would
        // read it, and it is deleted straight away.
        if (const std::shared_ptr<FakeTaskSchedule> processing = schedule.lock()) {
            FakeUploadedFile file { attempt.assembledPath.toStdString(),
                intake.value("content_type").toString().toStdString(), std::nullopt };
            // A PDF has no length to measure, and the path is empty when the scenario committed
            // the upload without any bytes. The result goes to the schedule and also stays on the
            // attempt, where tests can read it from the snapshot.
            if (task.sourceType != "pdf" && !file.path.empty())
                file.measuredSeconds = attempt.measuredSeconds = measureMediaSeconds(file.path);
            // Comes before addTask because the schedule may change the task, and the library
            // should receive it with those changes.
            processing->uploaded(task, file);
        } else {
            attempt.dropAssembled();
        }
        attempt.taskId = library.addTask(user, task);
        attempt.phase = "committed";
        // Later uploads of the same file are recognised through this entry. A forced upload
        // overwrites it, so the hash then leads to the newer lecture.
        uploads.taskByHash[attempt.fileHash] = *attempt.taskId;
    }

    /// The end of a finalisation: the whole file checked, then what the scenario says.
    void settle(const std::string &user, UserUploads &uploads, Attempt &attempt)
    {
        // The order of the branches matters: a damaged file fails whatever the scenario says, a
        // consent block comes before a rejection, and a commit happens when nothing else applies.
        if (attempt.assembledHash != attempt.fileHash) {
            attempt.phase = "failed";
            attempt.failure = { { "finalization_phase", "failed" }, { "attempt_status", "failed" },
                { "failure", QJsonObject { { "status_code", 409 }, { "error", "UPLOAD_INTEGRITY_MISMATCH" } } } };
            attempt.dropAssembled();
        } else if (scenario.consentBlocks > 0) {
            // Uses up one block. With consentBlocks at 1, the first finalisation stops here, and
            // the one after the resume goes on to the next branches. File and hash are kept, so no
            // chunk has to be sent again.
            --scenario.consentBlocks;
            attempt.phase = "action_required";
            ++attempt.blockRevision;
        } else if (scenario.rejectionCode) {
            // The rejection stays in the scenario and hits later uploads too. Its code is a plain
            // "failure_code", whereas an integrity failure carries a nested "failure" object with
            // a status code.
            attempt.phase = "failed";
            attempt.failure = { { "finalization_phase", "failed" }, { "attempt_status", "failed" },
                { "failure_code", qs(*scenario.rejectionCode) } };
            if (!scenario.rejectionMessage.empty())
                attempt.failure.insert("failure_message", qs(scenario.rejectionMessage));
            attempt.dropAssembled();
        } else {
            commit(user, uploads, attempt);
        }
    }

    // Used after the last chunk and after a resume. The number of polls is copied here, so
    // changing the scenario later does not alter a countdown that is already running.
    void beginFinalization(Attempt &attempt)
    {
        attempt.phase = "finalizing";
        attempt.pollsLeft = scenario.finalizingPolls;
    }

    // Opens a session, or answers without one. The checks go from the form of the body over
    // folder, size and duration to what the server already knows, and an attempt is created after
    // all of them, so a refused intake leaves nothing behind.
    Reply intake(const std::string &user, UserUploads &uploads, const RecordedRequest &request)
    {
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!body)
            return error(400, "INVALID_BODY", "the body is not a JSON object");
        if (const QString key = badIntakeKey(*body); !key.isEmpty())
            return error(400, "INVALID_BODY", "missing or wrong: " + key);
        if (body->value("folder_id").isString()) {
            const std::string folderId = body->value("folder_id").toString().toStdString();
            const std::vector<FakeFolder> folders = library.folders(user);
            if (std::none_of(folders.begin(), folders.end(), [&](const FakeFolder &f) { return f.id == folderId; }))
                return error(404, "FOLDER_NOT_FOUND", QStringLiteral("폴더를 찾을 수 없어요"));
        }
        const std::uint64_t size = std::uint64_t(body->value("file_size").toDouble());
        // A limit of 0 switches the check off, and a file of exactly the maximum size is accepted.
        // The limit is sent along so that a client can show it.
        if (scenario.maxFileSize > 0 && size > scenario.maxFileSize) {
            QJsonObject answer { { "error", "FILE_TOO_LARGE" }, { "message", QStringLiteral("파일이 너무 커요") },
                { "max_size", double(scenario.maxFileSize) } };
            return Reply::json(413, compact(answer));
        }
        // A client that does not send a duration skips both limits. The bounds themselves are
        // allowed: with a minimum of 60, a duration of 59.9 is refused and 60 passes.
        if (body->contains("file_duration_seconds")) {
            const double duration = body->value("file_duration_seconds").toDouble();
            if (scenario.minDurationSeconds > 0 && duration < scenario.minDurationSeconds)
                return error(422, "FILE_TOO_SHORT", QStringLiteral("너무 짧은 파일이에요"));
            if (scenario.maxDurationSeconds > 0 && duration > scenario.maxDurationSeconds)
                return error(422, "FILE_TOO_LONG", QStringLiteral("너무 긴 파일이에요"));
        }

        // An attempt the server knows: the same request again gets the same answer.
        const std::string sentAttemptId = body->value("processing_attempt_id").toString().toStdString();
        // Looked up before the duplicate check, so a retry of a committed intake gets its own
        // lecture back and is not told that the file is a duplicate.
        if (Attempt *known = sentAttemptId.empty() ? nullptr : uploads.byId(sentAttemptId)) {
            // An attempt id is bound to one file, and a failed or canceled attempt cannot be
            // reopened; a client has to come back with a new id.
            if (!known->sameFile(*body) || known->phase == "failed" || known->phase == "canceled")
                return error(409, "IDEMPOTENCY_CONFLICT", QStringLiteral("이미 다른 파일에 쓴 업로드 시도예요"));
            if (known->phase == "committed")
                return ok(committedAnswer(user, *known));
            // Reopening moves generation 1 to 2, so requests that still name 1 are refused as
            // stale. Chunks already received stay valid and need not be sent again.
            if (known->phase == "uploading" && scenario.reopenWithNewGeneration)
                ++known->generation;
            return ok(sessionAnswer(*known));
        }

        // Either key is enough to upload a known file again as a separate lecture.
        const bool force = body->value("force").toBool() || body->value("force_reprocess").toBool();
        const std::string hash = body->value("file_hash").toString().toStdString();
        // The remembered lecture is looked up again, because it may have been trashed or removed
        // since. In that case the file is treated as new.
        if (const auto it = uploads.taskByHash.find(hash); !force && it != uploads.taskByHash.end()) {
            const std::optional<FakeTask> task = library.task(user, it->second);
            if (task && !task->deletedAt) {
                return ok({ { "duplicate", true }, { "message", QStringLiteral("이미 올린 파일이에요.") },
                    { "existing_task_id", qs(task->id) } });
            }
        }

        auto attempt = std::make_unique<Attempt>();
        attempt->id = sentAttemptId.empty() ? "pa_server_" + randomHex(16) : sentAttemptId;
        attempt->intake = *body;
        attempt->fileHash = hash;
        attempt->fileSize = size;
        // The reference is to the object on the heap, so it would survive a later growth of the
        // vector.
        Attempt &made = *uploads.attempts.emplace_back(std::move(attempt));
        // Skips the transfer: the lecture exists after this one request, with no upload id, no
        // chunks and no file. The schedule then sees an empty path.
        if (scenario.commitAtOnce) {
            commit(user, uploads, made);
            return ok(committedAnswer(user, made));
        }
        made.uploadId = "up_" + randomHex(12);
        // Rounds up, so a file of exactly two chunks gives 2 and one byte more gives 3. The intake
        // requires a size of at least 1, so there is at least one chunk.
        made.totalChunks = int((size + chunkSize - 1) / chunkSize);
        // Just the name is chosen here; the file itself appears when store opens it for the first
        // chunk.
        made.assembledPath = files.filePath(qs(made.uploadId));
        return ok(sessionAnswer(made));
    }

    /// The attempt whose open session `request` names, or the answer that refuses it.
    std::variant<Attempt *, Reply> session(UserUploads &uploads, const RecordedRequest &request)
    {
        // A canceled upload is answered like one that never existed. Other phases are let through,
        // and the calling route has to check the phase itself where it matters.
        Attempt *attempt = uploads.byUploadId(param(request, "uploadId"));
        if (!attempt || attempt->phase == "canceled")
            return error(404, "UPLOAD_NOT_FOUND");
        // A request without a generation, or with 0, is accepted for whatever generation is
        // current.
        const std::optional<int> generation = queryGeneration(request);
        if (generation == -1)
            return error(400, "INVALID_QUERY", "session_generation");
        if (generation && *generation != attempt->generation)
            return error(409, "STALE_UPLOAD_SESSION", QStringLiteral("업로드 세션이 바뀌었어요"));
        return attempt;
    }

    // Tells a client what is left to send, so it can continue after an interruption. With four
    // chunks of which 0 and 2 have arrived, "missing_chunks" is [1, 3].
    Reply status(UserUploads &uploads, const RecordedRequest &request)
    {
        auto found = session(uploads, request);
        if (Reply *refusal = std::get_if<Reply>(&found))
            return *refusal;
        const Attempt &attempt = *std::get<Attempt *>(found);
        QJsonArray missing;
        for (int index = 0; index < attempt.totalChunks; ++index) {
            if (!attempt.received.count(index))
                missing.append(index);
        }
        return ok({ { "upload_id", qs(attempt.uploadId) }, { "session_generation", attempt.generation },
            { "total_chunks", attempt.totalChunks }, { "missing_chunks", missing } });
    }

    /// Copies the spooled chunk into its place in the assembled file, hashing it on when it is next in order.
    bool store(Attempt &attempt, int index, const std::string &chunkFile)
    {
        QFile source(qs(chunkFile));
        QFile target(attempt.assembledPath);
        // ReadWrite creates the file when needed and keeps what is in it; WriteOnly would truncate
        // away the chunks stored before. Seeking past the end is fine, since a chunk may arrive
        // ahead of earlier ones.
        if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::ReadWrite)
            || !target.seek(qint64(index) * qint64(chunkSize)))
            return false;
        // A SHA-256 has to take the bytes in file order, so a chunk is hashed while copying when
        // everything before it has been hashed. Others are just written for now.
        const bool inOrder = index == attempt.hashedChunks;
        while (!source.atEnd()) {
            const QByteArray piece = source.read(copyPiece);
            if (piece.isEmpty() || target.write(piece) != piece.size())
                return false;
            if (inOrder)
                attempt.runningHash->add(piece.constData(), std::size_t(piece.size()));
        }
        if (inOrder)
            ++attempt.hashedChunks;
        target.flush();
        // Chunks that came early are hashed once the gap before them is filled.
        while (inOrder && attempt.hashedChunks < attempt.totalChunks && attempt.received.count(attempt.hashedChunks)) {
            // Reads back chunks that came early. For the arrival order 1, 0, 2, chunk 1 is written
            // unhashed, chunk 0 is hashed and pulls in 1 from the file, and chunk 2 is then next
            // in order. The current chunk is not yet in `received`, but the counter has already
            // moved past it.
            if (!target.seek(qint64(attempt.hashedChunks) * qint64(chunkSize)))
                return false;
            const QByteArray early = target.read(qint64(attempt.chunkLength(attempt.hashedChunks)));
            attempt.runningHash->add(early.constData(), std::size_t(early.size()));
            ++attempt.hashedChunks;
        }
        return true;
    }

    // Checks index, length and hash before it looks at earlier deliveries, so a damaged repeat is
    // reported as damaged and not as a conflict.
    Reply chunk(UserUploads &uploads, const RecordedRequest &request)
    {
        auto found = session(uploads, request);
        if (Reply *refusal = std::get_if<Reply>(&found))
            return *refusal;
        Attempt &attempt = *std::get<Attempt *>(found);
        const QString indexText = qs(param(request, "chunkIndex"));
        bool readable = false;
        const int index = indexText.toInt(&readable);
        // toInt also reads signed numbers, so the digit test refuses "-1" and "+1". An empty text
        // is already unreadable, and the short circuit keeps at(0) from being evaluated for it.
        if (!readable || !indexText.at(0).isDigit() || index >= attempt.totalChunks)
            return error(409, "CHUNK_CONFLICT", "no such chunk");
        if (request.bodySize != attempt.chunkLength(index))
            return error(409, "CHUNK_CONFLICT", "wrong length for the chunk");
        // A missing header counts as an empty hash and so fails like a wrong one. The comparison
        // is with the hash of the body that arrived.
        if (request.header("X-Chunk-SHA256").value_or("") != request.bodySha256)
            return error(422, "CHUNK_INTEGRITY_ERROR", QStringLiteral("조각이 손상됐어요"));
        // Comes before the phase check on purpose: if the answer to the last chunk got lost, its
        // repeat arrives while the upload is finalising and can still be answered ok when the
        // scenario accepts duplicates.
        if (const auto it = attempt.received.find(index); it != attempt.received.end()) {
            if (it->second != request.bodySha256)
                return attempt.phase == "uploading" ? error(409, "CHUNK_CONFLICT", "the chunk has other bytes")
                                                    : error(409, "UPLOAD_FINALIZATION_IN_PROGRESS");
            if (!scenario.acceptDuplicateChunks)
                return error(409, "DUPLICATE_CHUNK");
            return ok({ { "upload_id", qs(attempt.uploadId) }, { "chunk_index", index } });
        }
        if (attempt.phase != "uploading")
            return error(409, "UPLOAD_FINALIZATION_IN_PROGRESS");
        if (!store(attempt, index, request.bodyFile))
            return error(500, "STORAGE_FAILED");
        // Recorded after the bytes are in place, so a chunk that could not be stored is still
        // listed as missing and can be sent again.
        attempt.received[index] = request.bodySha256;
        // With all chunks received there is no gap left, so the running hash covers the whole
        // file. Whether it matches is decided later in settle, and this chunk is answered ok
        // either way.
        if (int(attempt.received.size()) == attempt.totalChunks) {
            attempt.assembledHash = attempt.runningHash->hex();
            beginFinalization(attempt);
        }
        return ok({ { "upload_id", qs(attempt.uploadId) }, { "chunk_index", index } });
    }

    // A read that also drives the server: nothing else ends a finalisation. With finalizingPolls
    // at 2, the first two reads answer "running", and the third settles the attempt and reports
    // the outcome in the same answer.
    Reply attemptRead(const std::string &user, UserUploads &uploads, const RecordedRequest &request)
    {
        Attempt *attempt = uploads.byId(param(request, "attemptId"));
        if (!attempt)
            return error(404, "ATTEMPT_NOT_FOUND");
        if (attempt->phase == "finalizing") {
            if (attempt->pollsLeft > 0) {
                --attempt->pollsLeft;
                QJsonObject answer = sessionFields(*attempt);
                answer.insert("attempt_status", "finalizing");
                answer.insert("finalization_phase", "running");
                answer.insert("next_poll_seconds", scenario.nextPollSeconds);
                answer.insert("transfer_committed", false);
                return ok(answer);
            }
            // Changes the phase, so the branches below have to come after it and describe the new
            // one.
            settle(user, uploads, *attempt);
        }
        QJsonObject answer = sessionFields(*attempt);
        if (attempt->phase == "uploading") {
            answer.insert("attempt_status", "uploading");
            answer.insert("transfer_committed", false);
        } else if (attempt->phase == "action_required") {
            // A blocked attempt still calls itself "finalizing"; the finalisation phase and the
            // failure tell a client that it has to act. The revision sent here is the one a resume
            // has to return.
            answer.insert("attempt_status", "finalizing");
            answer.insert("finalization_phase", "action_required");
            answer.insert("failure", QJsonObject { { "status_code", 403 }, { "error", "AI_CONSENT_REQUIRED" } });
            answer.insert("can_resume", true);
            answer.insert("block_revision", attempt->blockRevision);
            answer.insert("transfer_committed", false);
        } else if (attempt->phase == "committed") {
            // Replaces the fields collected so far, which is why upload id and generation are
            // inserted again. "attempt_status" stays "queued" even when the lecture has moved on;
            // its progress is in "task_status".
            answer = committedAnswer(user, *attempt);
            answer.remove("status");
            answer.insert("attempt_status", "queued");
            answer.insert("active_upload_id", qs(attempt->uploadId));
            answer.insert("session_generation", attempt->generation);
        } else if (attempt->phase == "failed") {
            // Adds the fields settle prepared, so the two kinds of failure keep their different
            // shapes without a further distinction here.
            for (auto it = attempt->failure.begin(); it != attempt->failure.end(); ++it)
                answer.insert(it.key(), it.value());
            answer.insert("transfer_committed", false);
        } else { // canceled
            answer.insert("attempt_status", "canceled");
            answer.insert("transfer_committed", false);
        }
        return ok(answer);
    }

    // The body has to carry the intent "delete" as well as the upload id and a generation, so a
    // request that omits one of them cancels nothing.
    Reply cancel(UserUploads &uploads, const RecordedRequest &request)
    {
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!body || !body->value("upload_id").isString() || !isWhole(body->value("session_generation"), 0)
            || body->value("intent").toString() != "delete")
            return error(400, "INVALID_BODY");
        Attempt *attempt = uploads.byId(param(request, "attemptId"));
        // Lets a test choose how a cancel is answered when the server does not know the attempt:
        // as done or as not found.
        if (!attempt) {
            if (scenario.cancelUnknownSucceeds)
                return ok({ { "canceled", true } });
            return error(404, "ATTEMPT_NOT_FOUND");
        }
        if (body->value("upload_id").toString().toStdString() != attempt->uploadId)
            return error(409, "STALE_UPLOAD_SESSION", QStringLiteral("업로드 세션이 바뀌었어요"));
        // Once the whole file is in, the server has taken the upload over.
        if (attempt->phase == "finalizing" || attempt->phase == "committed")
            return error(409, "CANCEL_NOT_ALLOWED", QStringLiteral("이미 처리를 시작한 업로드예요"));
        // A failed attempt keeps its phase and its recorded failure, and its file was already
        // removed by settle. It is still answered as canceled, as is a second cancel, so a client
        // may repeat the request.
        if (attempt->phase != "failed") {
            attempt->phase = "canceled";
            attempt->dropAssembled();
        }
        return ok({ { "canceled", true } });
    }

    // Lets a blocked attempt try its finalisation again. The request id in the body has to equal
    // the one in the header, which the wrapper has already checked for its form.
    Reply resume(UserUploads &uploads, const RecordedRequest &request)
    {
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!body || !body->value("upload_id").isString() || !isWhole(body->value("session_generation"), 0)
            || !isWhole(body->value("block_revision"), 0)
            || body->value("request_id").toString().toStdString() != request.header("X-Request-ID").value_or(""))
            return error(400, "INVALID_BODY");
        Attempt *attempt = uploads.byId(param(request, "attemptId"));
        if (!attempt)
            return error(404, "ATTEMPT_NOT_FOUND");
        if (attempt->phase != "action_required")
            return error(409, "ATTEMPT_NOT_BLOCKED");
        // Ties the resume to one particular block. If an attempt is blocked a second time, the
        // revision is 2, and a late resume for revision 1 does not release it.
        if (body->value("block_revision").toInt() != attempt->blockRevision)
            return error(409, "BLOCK_REVISION_MISMATCH");
        // Starts a full countdown again. The outcome is decided anew by settle, which may block
        // once more if the scenario has blocks left.
        beginFinalization(*attempt);
        return ok({ { "accepted", true } });
    }
};

FakeUploadRoutes::FakeUploadRoutes(FakeBackend &backend, const FakeAuthService &auth, FakeLibraryRoutes &library,
    std::function<FeatureSwitches()> switches)
    : m_state(std::make_shared<State>(auth, library))
{
    // The handlers hold the state weakly: they may outlive this object on the backend's threads.
    std::weak_ptr<State> weak = m_state;
    // Static, so the handlers can use it without a capture and after the constructor has returned.
    static const QRegularExpression requestIdForm(QStringLiteral("^[0-9a-f]{12}$"));
    // Wraps a State method as a handler: it revives the state, finds the user, checks the request
    // id and passes on that user's uploads under the lock. The handler copies what it needs, as it
    // outlives this constructor.
    const auto route = [&backend, weak](const char *method, const char *path, auto answer, RouteOptions options = {}) {
        backend.on(
            method, path,
            [weak, answer](const RecordedRequest &request) {
                const std::shared_ptr<State> state = weak.lock();
                if (!state)
                    return Reply::json(503, R"({"error":"SHUTTING_DOWN"})");
                const std::optional<std::string> requestId = request.header("X-Request-ID");
                // Sends the request id back as received, including on the 401 and on the 400 for a
                // malformed id, so a client can match refusals too.
                const auto echoed = [&requestId](Reply reply) {
                    if (requestId)
                        reply.headers.emplace_back("X-Request-ID", *requestId);
                    return reply;
                };
                // Authentication comes before the form of the request id, so a request that fails
                // both is answered 401.
                const std::optional<std::string> user = state->userOf(request);
                if (!user)
                    return echoed(Reply::json(401, R"({"error":"UNAUTHORIZED"})"));
                if (!requestId || !requestIdForm.match(qs(*requestId)).hasMatch())
                    return echoed(error(400, "INVALID_REQUEST_ID", "X-Request-ID must be 12 lower-case hex digits"));
                std::lock_guard lock(state->mutex);
                // The subscript creates an empty record at a user's first request. The reply is
                // complete before the lock is released.
                return echoed(answer(*state, *user, state->users[*user], request));
            },
            options);
    };

    // An empty std::function would throw when called, so it is replaced by one that returns the
    // default switches.
    if (!switches)
        switches = [] { return FeatureSwitches {}; };
    // Registered without the wrapper, so this route neither demands nor echoes a request id and
    // creates no upload record for the user.
    backend.on("GET", "/api/v1/capabilities", [weak, switches](const RecordedRequest &request) {
        const std::shared_ptr<State> state = weak.lock();
        if (!state)
            return Reply::json(503, R"({"error":"SHUTTING_DOWN"})");
        if (!state->userOf(request))
            return Reply::json(401, R"({"error":"UNAUTHORIZED"})");
        // Called before the mutex is taken, so a callback that uses this object's own methods does
        // not deadlock.
        const FeatureSwitches features = switches();
        std::lock_guard lock(state->mutex);
        using Contract = UploadScenario::Contract;
        const Contract contract = state->scenario.contract;
        const bool flags = contract != Contract::FlagsOff;
        QJsonObject answer { { "youtube_ingest", features.youtubeIngest }, { "pdf_ingest", features.pdfIngest } };
        // Missing leaves the whole object out. FlagsOff sends it with false flags and version 2,
        // and VersionOne sends true flags with version 1, so a client's check of flags and of
        // version can be tested separately.
        if (contract != Contract::Missing) {
            answer.insert("upload_contract",
                QJsonObject { { "processing_attempts", flags }, { "session_generation", flags },
                    { "auto_queue", flags }, { "upload_contract_version", contract == Contract::VersionOne ? 1 : 2 } });
        }
        return ok(answer);
    });
    route("POST", "/api/v1/upload/init",
        [](State &state, const std::string &user, UserUploads &uploads, const RecordedRequest &request) {
            return state.intake(user, uploads, request);
        });
    route("GET", "/api/v1/upload/:uploadId/status",
        [](State &state, const std::string &, UserUploads &uploads, const RecordedRequest &request) {
            return state.status(uploads, request);
        });
    // A chunk is never held in memory: it is spooled to disk, checked and copied into the assembled file.
    route(
        "PUT", "/api/v1/upload/:uploadId/:chunkIndex",
        [](State &state, const std::string &, UserUploads &uploads, const RecordedRequest &request) {
            // The spool limit of two chunks leaves room for a body that is longer than a chunk to
            // reach the length check and get its own error.
            return state.chunk(uploads, request);
        },
        RouteOptions { .spoolBodyLimit = 2 * chunkSize });
    route("GET", "/api/v1/upload/attempts/:attemptId",
        [](State &state, const std::string &user, UserUploads &uploads, const RecordedRequest &request) {
            return state.attemptRead(user, uploads, request);
        });
    route("POST", "/api/v1/upload/attempts/:attemptId/cancel",
        [](State &state, const std::string &, UserUploads &uploads, const RecordedRequest &request) {
            return state.cancel(uploads, request);
        });
    route("POST", "/api/v1/upload/attempts/:attemptId/resume-finalization",
        [](State &state, const std::string &, UserUploads &uploads, const RecordedRequest &request) {
            return state.resume(uploads, request);
        });
}

// Drops the owning reference. A request that is still running holds its own, so the state and its
// directory go away when that one ends.
FakeUploadRoutes::~FakeUploadRoutes() = default;

// Replaces the scenario as a whole, including the blocks already counted down. Attempts that are
// not settled yet are judged by the new one, but keep a poll countdown that has begun.
void FakeUploadRoutes::setScenario(UploadScenario scenario)
{
    std::lock_guard lock(m_state->mutex);
    m_state->scenario = std::move(scenario);
}

// The caller has to keep the schedule alive, as just a weak reference is stored. Passing null has
// the effect of removing it.
void FakeUploadRoutes::setSchedule(const std::shared_ptr<FakeTaskSchedule> &schedule)
{
    std::lock_guard lock(m_state->mutex);
    m_state->schedule = schedule;
}

// Returns a copy, in which consentBlocks shows the blocks that are left.
UploadScenario FakeUploadRoutes::scenario() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->scenario;
}

// Snapshots in the order the attempts were made. An unknown user gives an empty list and is not
// added to the map.
std::vector<FakeUploadAttempt> FakeUploadRoutes::attempts(const std::string &userId) const
{
    std::lock_guard lock(m_state->mutex);
    std::vector<FakeUploadAttempt> shown;
    if (const auto it = m_state->users.find(userId); it != m_state->users.end()) {
        for (const auto &attempt : it->second.attempts)
            shown.push_back(attempt->snapshot());
    }
    return shown;
}

// Takes no lock of its own because attempts() does, and locking the mutex twice on one thread
// would deadlock. The match is moved out of the temporary list of snapshots, so the stored attempt
// is untouched.
std::optional<FakeUploadAttempt> FakeUploadRoutes::attempt(
    const std::string &userId, const std::string &attemptId) const
{
    for (FakeUploadAttempt &shown : attempts(userId)) {
        if (shown.attemptId == attemptId)
            return std::move(shown);
    }
    return std::nullopt;
}

} // namespace tavoni::fakebackend
