/*
 * Runs the fake upload server over HTTP on a started FakeBackend and checks its answers from the
 * client's side. A typical test opens a session with init, sends the pieces with putChunk, then
 * reads the attempt, and it is those reads that carry a complete upload through finalisation to a
 * task in the library's list. The helpers go through call, which adds the token and a request id
 * and turns refusals into plain Answer values, so a test can compare statuses and error codes
 * directly. Tests steer the server with setScenario, which replaces the whole scenario and affects
 * the requests that follow, even for a session already open.
 */
#include "platform/http/client.h"
#include "tests/fakebackend/fake_account_routes.h"
#include "tests/fakebackend/fake_auth_service.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/fakebackend/fake_library_routes.h"
#include "tests/fakebackend/fake_upload_routes.h"
#include "tests/support/event_loop.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace tavoni::fakebackend {
namespace {

using namespace std::chrono_literals;

// The SHA-256 in lower-case hex, as toHex writes it. The case matters: the intake refuses an
// upper-case "file_hash" with INVALID_BODY.
std::string sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

/// What came back: the status (0 without an answer), the body as JSON, the echoed request id.
struct Answer
{
    // Set from the response or from the failure the client throws, so a refusal such as 409 is an
    // ordinary value here.
    int status = 0;
    // Empty when the body is not a JSON object, so looking up a key in it then gives an invalid
    // QVariant.
    QVariantMap body;
    QString requestId;

    // A missing key gives an empty string, which lets a test compare "error" with "" to say that
    // nothing was refused.
    QString text(const char *key) const { return body.value(key).toString(); }
};

/// A file of `size` bytes whose content depends on `seed`.
QByteArray fileOf(qsizetype size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The i * 7 term alone repeats every 256 bytes, and 5 MiB is a multiple of 256, so all full
    // chunks of a file would be identical. The i / 1000 term tells them apart: chunk 0 starts with
    // seed + 0, chunk 1 (i = 5,242,880) with seed + 5242, which is seed + 122 modulo 256. Chunks
    // put together in the wrong order therefore change the file's hash.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7 + i / 1000);
    return bytes;
}

// Each test gets its own backend, routes and signed-in demo user. The routes are made with the
// fixture, before SetUp starts the backend.
class UploadRoutesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order counts: the client takes its base URL from the started backend, and signIn
        // sends through that client.
        backend.start();
        client = std::make_unique<http::Client>(
            http::ClientOptions { .baseUrl = QUrl(QString::fromStdString(backend.baseUrl())) });
        user = auth.demoUser().id;
        token = signIn(auth);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a failed sign-in shows
        // up here and not as a row of 401 answers.
        ASSERT_FALSE(token.isEmpty());
    }

    /// The demo user's access token from `service`.
    QString signIn(const FakeAuthService &service)
    {
        // The URL below is absolute and built from the given service, so the fixture's client can
        // also sign in at a second backend, as the last test does.
        const FakeAuthUser demo = service.demoUser();
        http::Request request;
        request.method = "POST";
        request.url = QUrl(QString::fromStdString(service.baseUrl() + "/token?grant_type=password"));
        request.setJson(QJsonDocument(QJsonObject {
            { "email", QString::fromStdString(demo.email) }, { "password", QString::fromStdString(demo.password) } }));
        // A body without "access_token" gives an empty string, which SetUp asserts against.
        return test::await(client->send(request)).body.toMap().value("access_token").toString();
    }

    void TearDown() override
    {
        // Drops the kept-alive connections before the server behind them goes away, so that none
        // is left over in the network manager for a later test.
        http::threadNetworkManager().clearConnectionCache();
        backend.stop();
    }

    // Sends one request and waits for its answer. `requestId` has three forms: nullopt makes a
    // fresh id, an empty string leaves the header out, and other text is sent as it stands. `path`
    // may be an absolute URL to reach another backend.
    Answer call(const char *method, const QString &path, QByteArray body = {}, http::Headers headers = {},
        std::optional<QString> requestId = std::nullopt)
    {
        // Static, so ids stay distinct across the tests of one run and not just within a test.
        static int sent = 0;
        http::Request request;
        request.method = method;
        request.url = QUrl(path);
        request.body = std::move(body);
        request.headers = std::move(headers);
        // Read from the member at each call, so a test changes who is asking by assigning `token`.
        request.headers.set("Authorization", "Bearer " + token);
        // Twelve lower-case hex digits padded with zeros: the first id is 000000000001 and the
        // 26th 00000000001a. The argument of value_or is evaluated in any case, so the counter
        // also moves on when the caller brings an id.
        const QString id = requestId.value_or(QStringLiteral("%1").arg(++sent, 12, 16, QLatin1Char('0')));
        if (!id.isEmpty())
            request.headers.set("X-Request-ID", id);
        // JSON is the default for a body; putChunk sets its own type first, which is kept.
        if (!request.body.isEmpty() && !request.headers.contains(u"Content-Type"))
            request.headers.set("Content-Type", "application/json");
        try {
            const http::Response response = test::await(client->send(request));
            return { response.status, response.body.toMap(), response.headers.value(u"X-Request-ID").value_or("") };
        } catch (const http::RequestFailure &failure) {
            // The client reports a refusal by throwing. Its status, body and headers are unpacked
            // like a normal answer's, so the echoed request id can be checked on errors too.
            return { failure.status(), failure.body().toMap(), failure.headers().value(u"X-Request-ID").value_or("") };
        }
    }

    // Opens an upload of `file` with an honest size and hash. No "processing_attempt_id" is sent
    // unless `extra` has one, so a test that wants to read, resume or cancel the attempt by a
    // known id must pass it.
    Answer init(const QByteArray &file, QJsonObject extra = {})
    {
        QJsonObject body { { "filename", "lecture.m4a" }, { "original_filename", "강의 녹음.m4a" },
            { "file_size", double(file.size()) }, { "content_type", "audio/mp4" },
            { "file_hash", QString::fromStdString(sha256Hex(file)) } };
        // insert replaces a key that is already there, so `extra` can falsify a default, for
        // example "file_size" as the string "4000" or the hash of another file.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            body.insert(it.key(), it.value());
        return call("POST", "/api/v1/upload/init", QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    // Sends one chunk. `query` is appended right after the index and needs its own "?"; without
    // `sha` the header carries the true hash of `bytes`, so a cut chunk is refused for its length
    // and not for its hash.
    Answer putChunk(const QString &uploadId, int index, const QByteArray &bytes, const QString &query = {},
        std::optional<std::string> sha = std::nullopt)
    {
        http::Headers headers { { "Content-Type", "application/octet-stream" },
            { "X-Chunk-SHA256", QString::fromStdString(sha.value_or(sha256Hex(bytes))) } };
        return call(
            "PUT", QStringLiteral("/api/v1/upload/%1/%2%3").arg(uploadId).arg(index).arg(query), bytes, headers);
    }

    static QByteArray chunkOf(const QByteArray &file, int index)
    {
        // mid stops at the end of the file, which gives the short last chunk: for 12,000,000
        // bytes, index 2 starts at 10,485,760 and has 1,514,240 bytes left. An index past the end
        // gives an empty array.
        return file.mid(qsizetype(index) * qsizetype(FakeUploadRoutes::chunkSize), FakeUploadRoutes::chunkSize);
    }

    // The indexes the server still wants, in rising order. A refused status request also gives an
    // empty list, so an empty result proves a full upload only for a session known to be open.
    QVariantList missing(const QString &uploadId)
    {
        return call("GET", "/api/v1/upload/" + uploadId + "/status").body.value("missing_chunks").toList();
    }

    // Not a plain read: once the last chunk is in, each call either uses up one of the scenario's
    // `finalizingPolls` or lets finalisation run. An extra call in a test can therefore change
    // what the next one sees.
    Answer attempt(const QString &attemptId) { return call("GET", "/api/v1/upload/attempts/" + attemptId); }

    /// The user's task list as the app reads it.
    QVariantList listedTasks() { return call("GET", "/api/v1/tasks").body.value("tasks").toList(); }

    // The declaration order below is the construction order: the later members take references to
    // the earlier ones, and `uploads` must follow `account` because it replaces that object's
    // capability probe.
    FakeBackend backend;
    FakeAuthService auth { backend };
    FakeAccountRoutes account { backend, auth };
    FakeLibraryRoutes library { backend, auth };
    FakeUploadRoutes uploads { backend, auth, library, account.featureSwitches() };
    // A pointer because it can be made only in SetUp, when the backend has its URL.
    std::unique_ptr<http::Client> client;
    std::string user;
    QString token;
};

// 12,000,000 bytes: two full chunks and a last one of 1,514,240 bytes.
const QByteArray threeChunkFile = fileOf(12'000'000, 3);

TEST_F(UploadRoutesTest, aWholeUploadIsAssembledCheckedCommittedAndListed)
{
    const Answer opened = init(threeChunkFile, { { "processing_attempt_id", "pa_job1_1700000000000_ab12" } });
    ASSERT_EQ(opened.status, 200);
    EXPECT_FALSE(opened.requestId.isEmpty());
    EXPECT_EQ(opened.text("processing_attempt_id"), "pa_job1_1700000000000_ab12");
    EXPECT_TRUE(QRegularExpression("^up_[0-9a-f]{12}$").match(opened.text("upload_id")).hasMatch());
    EXPECT_EQ(opened.body.value("total_chunks"), 3);
    EXPECT_EQ(opened.body.value("session_generation"), 1);
    EXPECT_EQ(opened.body.value("server_finalize_uploads"), true);
    EXPECT_EQ(opened.body.value("transfer_committed"), false);
    const QString uploadId = opened.text("upload_id");
    EXPECT_EQ(missing(uploadId), (QVariantList { 0, 1, 2 }));

    // Out of order, as after a resume: the server still puts the file together in order.
    for (const int index : { 2, 0, 1 })
        EXPECT_EQ(putChunk(uploadId, index, chunkOf(threeChunkFile, index), "?session_generation=1").status, 200);
    EXPECT_EQ(chunkOf(threeChunkFile, 2).size(), 1'514'240);
    EXPECT_TRUE(missing(uploadId).isEmpty());

    // The default scenario has one finalizing poll, and this read uses it up. The task list has to
    // be checked before the next read, which commits.
    const Answer finalizing = attempt("pa_job1_1700000000000_ab12");
    EXPECT_EQ(finalizing.text("attempt_status"), "finalizing");
    EXPECT_EQ(finalizing.text("active_upload_id"), uploadId);
    EXPECT_EQ(finalizing.body.value("session_generation"), 1);
    EXPECT_GT(finalizing.body.value("next_poll_seconds").toDouble(), 0);
    EXPECT_TRUE(listedTasks().isEmpty()) << "no lecture before the whole file is checked";

    // The second read finds no poll left, so the whole file is checked and becomes a task.
    const Answer committed = attempt("pa_job1_1700000000000_ab12");
    EXPECT_EQ(committed.body.value("transfer_committed"), true);
    EXPECT_EQ(committed.text("task_status"), "queued");
    const QString taskId = committed.text("task_id");
    const QVariantList tasks = listedTasks();
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0].toMap().value("id"), taskId);
    EXPECT_EQ(tasks[0].toMap().value("processing_attempt_id"), "pa_job1_1700000000000_ab12");
    EXPECT_EQ(tasks[0].toMap().value("lecture_title"), "강의 녹음.m4a");

    // The same attempt asked again gets its committed answer, not a duplicate.
    const Answer again = init(threeChunkFile, { { "processing_attempt_id", "pa_job1_1700000000000_ab12" } });
    EXPECT_EQ(again.body.value("transfer_committed"), true);
    EXPECT_EQ(again.text("task_id"), taskId);
}

TEST_F(UploadRoutesTest, chunkBodiesStayOutOfMemoryAndTheLog)
{
    const Answer opened = init(threeChunkFile);
    ASSERT_EQ(putChunk(opened.text("upload_id"), 0, chunkOf(threeChunkFile, 0)).status, 200);
    // The path is matched with the chunk index and no query, so the chunk above is sent without a
    // session generation.
    const std::vector<RecordedRequest> puts
        = backend.requestsTo("PUT", "/api/v1/upload/" + opened.text("upload_id").toStdString() + "/0");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_TRUE(puts[0].body.empty());
    // Chunk 0 is a full one, so its size is exactly chunkSize; size and hash stand in for the body
    // that was not kept.
    EXPECT_EQ(puts[0].bodySize, FakeUploadRoutes::chunkSize);
    EXPECT_EQ(puts[0].bodySha256, sha256Hex(chunkOf(threeChunkFile, 0)));
}

TEST_F(UploadRoutesTest, aSecondUploadOfTheSameFileIsADuplicateUnlessReprocessingIsAsked)
{
    const QByteArray file = fileOf(1000, 9);
    // Gives the server a committed file with this hash without sending a chunk.
    uploads.setScenario({ .commitAtOnce = true });
    const Answer first = init(file);
    ASSERT_EQ(first.body.value("transfer_committed"), true);
    const QString taskId = first.text("task_id");
    // Back to the defaults, so an intake that is not a duplicate opens a session and commits
    // nothing. The first task thus stays the existing one for all cases.
    uploads.setScenario({});

    struct Case
    {
        const char *name;
        QJsonObject extra;
        bool duplicate;
    };
    const Case cases[] = {
        { "no reprocessing keys", {}, true },
        { "force_reprocess false", { { "force_reprocess", false } }, true },
        { "force_reprocess true", { { "force_reprocess", true } }, false },
        { "force and force_reprocess", { { "force", true }, { "force_reprocess", true } }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = init(file, c.extra);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body.value("duplicate").toBool(), c.duplicate);
        EXPECT_EQ(answer.text("existing_task_id"), c.duplicate ? taskId : QString());
        EXPECT_EQ(answer.body.contains("upload_id"), !c.duplicate);
        EXPECT_EQ(answer.text("message"), c.duplicate ? QStringLiteral("이미 올린 파일이에요.") : QString());
    }
}

TEST_F(UploadRoutesTest, intakeRefusalsAndSwitches)
{
    const QByteArray file = fileOf(4000, 1);
    const std::string folder = library.addFolder(user, { .name = "과제" });
    // Claims the attempt id for a file with another hash, which the IDEMPOTENCY_CONFLICT case
    // below then runs into.
    init(fileOf(10, 2), { { "processing_attempt_id", "pa_taken" } });
    struct Case
    {
        const char *name;
        UploadScenario scenario;
        QJsonObject extra;
        int status;
        const char *code; // the "error" of a refusal
    };
    // The file has 4000 bytes, so a limit of 3000 refuses it; 12.5 seconds is under the minimum of
    // 30 and 601 over the maximum of 600. The accepted case leaves an open session but no
    // committed file, so the later cases do not meet a duplicate.
    const Case cases[] = {
        { "an unknown folder", {}, { { "folder_id", "gone" } }, 404, "FOLDER_NOT_FOUND" },
        { "a known folder", {}, { { "folder_id", QString::fromStdString(folder) } }, 200, "" },
        { "an attempt id used for another file", {}, { { "processing_attempt_id", "pa_taken" } }, 409,
            "IDEMPOTENCY_CONFLICT" },
        { "a size of the wrong type", {}, { { "file_size", "4000" } }, 400, "INVALID_BODY" },
        { "a hash in upper case", {}, { { "file_hash", QString(64, 'A') } }, 400, "INVALID_BODY" },
        { "force_reprocess not a boolean", {}, { { "force_reprocess", "yes" } }, 400, "INVALID_BODY" },
        { "too large", { .maxFileSize = 3000 }, {}, 413, "FILE_TOO_LARGE" },
        { "too short", { .minDurationSeconds = 30 }, { { "file_duration_seconds", 12.5 } }, 422, "FILE_TOO_SHORT" },
        { "too long", { .maxDurationSeconds = 600 }, { { "file_duration_seconds", 601.0 } }, 422, "FILE_TOO_LONG" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uploads.setScenario(c.scenario);
        const Answer answer = init(file, c.extra);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.text("error"), c.code);
    }
    uploads.setScenario({ .maxFileSize = 3000 });
    EXPECT_EQ(init(file).body.value("max_size"), 3000);

    // This replaces the scenario as a whole, so the limit of 3000 is gone and the 5000 bytes below
    // are accepted.
    uploads.setScenario({ .finalizationUnsupported = true });
    const Answer unsupported = init(fileOf(5000, 4));
    EXPECT_FALSE(unsupported.body.contains("server_finalize_uploads"));
    EXPECT_TRUE(unsupported.body.contains("upload_id"));
}

TEST_F(UploadRoutesTest, chunksAreCheckedBeforeTheyCount)
{
    const Answer opened = init(threeChunkFile);
    const QString uploadId = opened.text("upload_id");
    const QByteArray first = chunkOf(threeChunkFile, 0);
    // Chunk 1 goes in first, so that the last case sends a chunk the server already has.
    ASSERT_EQ(putChunk(uploadId, 1, chunkOf(threeChunkFile, 1)).status, 200);
    struct Case
    {
        const char *name;
        QString uploadId;
        int index;
        QByteArray bytes;
        QString query;
        std::optional<std::string> sha;
        int status;
        const char *code;
    };
    // Each case breaks one thing. Valid indexes are 0 to 2 and the session is at generation 1, so
    // index 3 and generation 2 are the nearest wrong values.
    const Case cases[] = {
        { "a hash of other bytes", uploadId, 0, first, {}, sha256Hex("other"), 422, "CHUNK_INTEGRITY_ERROR" },
        { "a wrong length", uploadId, 0, first.left(100), {}, {}, 409, "CHUNK_CONFLICT" },
        { "an index past the end", uploadId, 3, first, {}, {}, 409, "CHUNK_CONFLICT" },
        { "another generation", uploadId, 0, first, "?session_generation=2", {}, 409, "STALE_UPLOAD_SESSION" },
        { "an unknown session", "up_000000000000", 0, first, {}, {}, 404, "UPLOAD_NOT_FOUND" },
        { "a chunk sent again", uploadId, 1, chunkOf(threeChunkFile, 1), {}, {}, 409, "DUPLICATE_CHUNK" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = putChunk(c.uploadId, c.index, c.bytes, c.query, c.sha);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.text("error"), c.code);
    }
    // None of the refused requests for chunk 0 marked it as received, and the good one below is
    // still taken.
    EXPECT_EQ(missing(uploadId), (QVariantList { 0, 2 }));
    EXPECT_EQ(putChunk(uploadId, 0, first, "?session_generation=0").status, 200) << "0 means no generation";

    uploads.setScenario({ .acceptDuplicateChunks = true });
    EXPECT_EQ(putChunk(uploadId, 1, chunkOf(threeChunkFile, 1)).status, 200);
}

TEST_F(UploadRoutesTest, everyRequestButTheProbeNeedsATokenAndARequestId)
{
    const Answer opened = init(fileOf(100, 5));
    // QString() is an empty id and so sends no header, whereas {} in its place would be nullopt
    // and get a generated one.
    EXPECT_EQ(call("GET", "/api/v1/upload/" + opened.text("upload_id") + "/status", {}, {}, QString()).status, 400);
    // Twelve hex digits, but in upper case: the form of the id is checked, not just its presence.
    EXPECT_EQ(
        call("GET", "/api/v1/upload/" + opened.text("upload_id") + "/status", {}, {}, "ABCDEF012345").status, 400);
    // Affects the calls from here on. The attempt "x" does not exist, yet the answer is 401 and
    // not 404, so the token is checked first.
    token = "not-a-token";
    const Answer refused = call("GET", "/api/v1/upload/attempts/x", {}, {}, "0123456789ab");
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.requestId, "0123456789ab");
}

TEST_F(UploadRoutesTest, anUploadResumesWhereItStopped)
{
    const QByteArray file = threeChunkFile;
    const QJsonObject attemptKey { { "processing_attempt_id", "pa_resume" } };
    const QString uploadId = init(file, attemptKey).text("upload_id");
    ASSERT_EQ(putChunk(uploadId, 0, chunkOf(file, 0)).status, 200);
    EXPECT_EQ(attempt("pa_resume").text("attempt_status"), "uploading");

    // The app starts over with the same attempt: the same session, the chunks it still misses.
    const Answer reopened = init(file, attemptKey);
    EXPECT_EQ(reopened.text("upload_id"), uploadId);
    EXPECT_EQ(reopened.body.value("session_generation"), 1);
    EXPECT_EQ(missing(uploadId), (QVariantList { 1, 2 }));

    // A server that opens a new session of the attempt refuses chunks of the old one.
    uploads.setScenario({ .reopenWithNewGeneration = true, .finalizingPolls = 0 });
    // The session keeps its upload id and the chunk it has; just the generation rises from 1 to 2.
    // That is why sending chunks 1 and 2 is enough to commit.
    EXPECT_EQ(init(file, attemptKey).body.value("session_generation"), 2);
    EXPECT_EQ(putChunk(uploadId, 1, chunkOf(file, 1), "?session_generation=1").text("error"), "STALE_UPLOAD_SESSION");
    for (const int index : { 1, 2 })
        ASSERT_EQ(putChunk(uploadId, index, chunkOf(file, index), "?session_generation=2").status, 200);
    EXPECT_EQ(attempt("pa_resume").body.value("transfer_committed"), true);
}

TEST_F(UploadRoutesTest, aFileWhoseBytesDoNotMatchItsHashFailsAtFinalisation)
{
    const QByteArray file = fileOf(7000, 6);
    // The claimed hash belongs to other bytes, while putChunk sends the true hash of the chunk.
    // The chunk passes its own check and the mismatch appears when the whole file is checked.
    const Answer opened = init(file,
        { { "processing_attempt_id", "pa_bad" }, { "file_hash", QString::fromStdString(sha256Hex("another file")) } });
    // With no finalizing poll, the first read after the last chunk already gives the result.
    uploads.setScenario({ .finalizingPolls = 0 });
    ASSERT_EQ(putChunk(opened.text("upload_id"), 0, file).status, 200);
    const Answer failed = attempt("pa_bad");
    EXPECT_EQ(failed.text("finalization_phase"), "failed");
    EXPECT_EQ(failed.text("attempt_status"), "failed");
    EXPECT_EQ(failed.body.value("failure").toMap().value("error"), "UPLOAD_INTEGRITY_MISMATCH");
    EXPECT_EQ(failed.body.value("failure").toMap().value("status_code"), 409);
    EXPECT_TRUE(listedTasks().isEmpty());
}

TEST_F(UploadRoutesTest, aFinalisationStoppedForConsentResumesWithItsBlockRevision)
{
    // One block: the first finalisation stops for consent, and the one after the resume goes
    // through.
    uploads.setScenario({ .finalizingPolls = 0, .consentBlocks = 1 });
    const QByteArray file = fileOf(3000, 7);
    const Answer opened = init(file, { { "processing_attempt_id", "pa_consent" } });
    const QString uploadId = opened.text("upload_id");
    ASSERT_EQ(putChunk(uploadId, 0, file).status, 200);
    const Answer blocked = attempt("pa_consent");
    EXPECT_EQ(blocked.text("finalization_phase"), "action_required");
    EXPECT_EQ(blocked.body.value("failure").toMap().value("error"), "AI_CONSENT_REQUIRED");
    EXPECT_EQ(blocked.body.value("can_resume"), true);
    EXPECT_EQ(blocked.text("active_upload_id"), uploadId);
    const int revision = blocked.body.value("block_revision").toInt();

    const auto resume = [&](int blockRevision, const QString &bodyRequestId) {
        const QJsonObject body { { "upload_id", uploadId }, { "session_generation", 1 },
            { "block_revision", blockRevision }, { "request_id", bodyRequestId } };
        // The header's request id is fixed, so a different `bodyRequestId` is enough to make the
        // two disagree.
        return call("POST", "/api/v1/upload/attempts/pa_consent/resume-finalization",
            QJsonDocument(body).toJson(QJsonDocument::Compact), {}, "00000000abcd");
    };
    // A wrong revision and a mismatched id are refused without using up the block, so the correct
    // request after them is still accepted.
    EXPECT_EQ(resume(revision + 1, "00000000abcd").status, 409);
    EXPECT_EQ(resume(revision, "00000000ffff").status, 400) << "the body's request id must be the header's";
    EXPECT_EQ(resume(revision, "00000000abcd").body.value("accepted"), true);
    EXPECT_EQ(attempt("pa_consent").body.value("transfer_committed"), true);
    EXPECT_EQ(resume(revision, "00000000abcd").status, 409) << "nothing left to resume";
}

TEST_F(UploadRoutesTest, cancelIsRefusedOnceTheServerTookTheUpload)
{
    const auto cancel = [this](const QString &attemptId, const QString &uploadId) {
        const QJsonObject body { { "upload_id", uploadId }, { "session_generation", 1 }, { "intent", "delete" } };
        return call("POST", "/api/v1/upload/attempts/" + attemptId + "/cancel",
            QJsonDocument(body).toJson(QJsonDocument::Compact));
    };
    const QByteArray open = fileOf(2000, 1);
    const QString openUpload = init(open, { { "processing_attempt_id", "pa_open" } }).text("upload_id");
    // The chunk was not sent, so the attempt is still uploading and may be canceled. Its session
    // is then gone (404), while the attempt stays readable as "canceled".
    EXPECT_EQ(cancel("pa_open", openUpload).body.value("canceled"), true);
    EXPECT_EQ(call("GET", "/api/v1/upload/" + openUpload + "/status").status, 404);
    EXPECT_EQ(attempt("pa_open").text("attempt_status"), "canceled");

    const QByteArray taken = fileOf(2000, 2);
    const QString takenUpload = init(taken, { { "processing_attempt_id", "pa_taken" } }).text("upload_id");
    ASSERT_EQ(putChunk(takenUpload, 0, taken).status, 200);
    EXPECT_EQ(cancel("pa_taken", takenUpload).text("error"), "CANCEL_NOT_ALLOWED") << "finalising";
    // Two reads, as the default scenario needs: the first answers "finalizing", the second
    // commits.
    attempt("pa_taken");
    attempt("pa_taken");
    EXPECT_EQ(cancel("pa_taken", takenUpload).text("error"), "CANCEL_NOT_ALLOWED") << "committed";

    EXPECT_EQ(cancel("pa_unknown", "up_x").status, 404);
    uploads.setScenario({ .cancelUnknownSucceeds = true });
    EXPECT_EQ(cancel("pa_unknown", "up_x").body.value("canceled"), true);
}

TEST_F(UploadRoutesTest, theCapabilityProbeTellsTheUploadContract)
{
    using Contract = UploadScenario::Contract;
    struct Case
    {
        Contract contract;
        QVariant version;
        QVariant processingAttempts;
    };
    // The Missing case expects invalid QVariants, which is what value() gives for a key that is
    // not in the map.
    for (const Case &c : { Case { Contract::Current, 2, true }, Case { Contract::VersionOne, 1, true },
             Case { Contract::FlagsOff, 2, false }, Case { Contract::Missing, {}, {} } }) {
        // An enum class has no stream output of its own, so its number is traced.
        SCOPED_TRACE(int(c.contract));
        uploads.setScenario({ .contract = c.contract });
        const Answer probe = call("GET", "/api/v1/capabilities", {}, {}, QString());
        EXPECT_EQ(probe.status, 200);
        EXPECT_EQ(probe.body.value("youtube_ingest"), true);
        const QVariantMap contract = probe.body.value("upload_contract").toMap();
        EXPECT_EQ(contract.value("upload_contract_version"), c.version);
        EXPECT_EQ(contract.value("processing_attempts"), c.processingAttempts);
        EXPECT_EQ(contract.value("auto_queue"), c.processingAttempts);
    }
}

TEST_F(UploadRoutesTest, theCapabilityProbeSendsTheAccountsFeatureSwitchesAsTheyAreSet)
{
    struct Case
    {
        FeatureSwitches switches;
        bool youtube;
        bool pdf;
    };
    // Has to come before the loop, which changes the switches.
    EXPECT_EQ(call("GET", "/api/v1/capabilities", {}, {}, QString()).body.value("pdf_ingest"), true) << "default";
    // Both switches off, then each on alone, so two switches mixed up in the answer would show.
    for (const Case &c : { Case { { .youtubeIngest = false, .pdfIngest = false }, false, false },
             Case { { .youtubeIngest = true, .pdfIngest = false }, true, false },
             Case { { .youtubeIngest = false, .pdfIngest = true }, false, true } }) {
        SCOPED_TRACE(testing::Message() << c.youtube << c.pdf);
        // The routes were given a function and not a copy of the switches, so a change made after
        // their construction reaches the next probe.
        account.setFeatureSwitches(c.switches);
        const Answer probe = call("GET", "/api/v1/capabilities", {}, {}, QString());
        EXPECT_EQ(probe.body.value("youtube_ingest"), c.youtube);
        EXPECT_EQ(probe.body.value("pdf_ingest"), c.pdf);
        EXPECT_TRUE(probe.body.contains("upload_contract")) << "the switches leave the contract as it was";
    }
}

TEST_F(UploadRoutesTest, withoutTheUploadRoutesTheAccountRoutesAnswerTheProbeWithTheirSwitches)
{
    // A second backend beside the fixture's, without upload routes, so the account routes' own
    // probe answer is not replaced.
    FakeBackend accountOnly;
    FakeAuthService accountAuth { accountOnly };
    FakeAccountRoutes routes { accountOnly, accountAuth };
    accountOnly.start();
    // Replaces the fixture's token, since call sends whatever `token` holds and this backend has
    // its own authentication service.
    token = signIn(accountAuth);
    routes.setFeatureSwitches({ .youtubeIngest = false, .pdfIngest = true });

    const Answer probe
        = call("GET", QString::fromStdString(accountOnly.baseUrl() + "/api/v1/capabilities"), {}, {}, QString());
    EXPECT_EQ(probe.status, 200);
    EXPECT_EQ(probe.body.value("youtube_ingest"), false);
    EXPECT_EQ(probe.body.value("pdf_ingest"), true);
    // As in TearDown, connections are dropped before their server stops; TearDown itself stops
    // just the fixture's backend.
    http::threadNetworkManager().clearConnectionCache();
    accountOnly.stop();
}

} // namespace
} // namespace tavoni::fakebackend
