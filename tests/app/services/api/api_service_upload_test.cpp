/*
 * Checks the upload calls of ApiService down to the bytes, headers and request ids that reach a
 * fake backend, and the answers and failures that come back. The fixture wires a real ApiClient to
 * that backend and replaces the clock, the sign-in and the account. Network traffic runs in real
 * time through the event loop, while time-outs and retry delays move only when a test advances
 * `time`. A test of a retry therefore waits until the client has armed its timer, advances the
 * clock, then waits for the network again.
 */
#include "app/core/account_boundary.h"
#include "app/core/app_version.h"
#include "app/core/format_error.h"
#include "app/core/retry_jitter.h"
#include "app/services/api/api_client.h"
#include "app/services/api/api_service.h"
#include "app/services/session/sign_out_intent.h"
#include "app/services/upload/upload_folder_notice.h"
#include "app/shell/force_update_gate.h"
#include "platform/async/future.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/manual_timers.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_auth_client.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QRegularExpression>

#include <chrono>
#include <functional>
#include <map>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using fakebackend::RecordedRequest;
using fakebackend::Reply;
using test::FakeAuthClient;

constexpr char initPath[] = "/api/v1/upload/init";
// Also the prefix of the cancel and resume paths below; "pa_1" is the attempt id that intakeInto
// fills in.
constexpr char attemptPath[] = "/api/v1/upload/attempts/pa_1";

QVariantMap bodyOf(const RecordedRequest &request)
{
    // A body that is not a JSON object gives an empty map, so a missing key reads as an empty
    // string instead of failing here.
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).toVariant().toMap();
}

QString requestIdOf(const RecordedRequest &request)
{
    // A missing header becomes an empty string, so two requests without an id would compare equal.
    // The first test rules that out by matching the id's form.
    return QString::fromStdString(request.header("X-Request-ID").value_or(""));
}

// The request id an answer of any upload endpoint names.
template<typename Answer> QCoro::Task<QString> answeredId(QCoro::Task<Answer> answer)
{
    // Every upload call has its own answer type; reducing each to its id lets a table of cases
    // hold them all under one function type. The task is taken by value so that it lives in this
    // coroutine's frame while it is awaited.
    const Answer read = co_await std::move(answer);
    co_return read.requestId;
}

// The smallest intake the tests share, with a hash of 64 characters as SHA-256 has in hex. Passing
// no folder, or an empty one, leaves `folder_id` out of the body.
UploadIntake intakeInto(std::optional<QString> folderId)
{
    UploadIntake intake;
    intake.filename = QStringLiteral("lecture.m4a");
    intake.fileSize = 12'000'000;
    intake.contentType = QStringLiteral("audio/mp4");
    intake.fileHash = QString(64, u'a');
    intake.processingAttemptId = QStringLiteral("pa_1");
    intake.folderId = std::move(folderId);
    return intake;
}

// The upload requests of the backend layer against a fake backend, on hand-moved time, signed in as "user-a".
class ApiServiceUploadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With the random part fixed at zero the delay before a resend is the same on each run, so
        // tests can wait for a timer due within exactly 1 s.
        setJitterRandom([] { return 0.0; });
        setAccountBoundary(&boundary);
        boundary.setAccountId(QStringLiteral("user-a"));
        auth.setSession(test::makeSession(QStringLiteral("user-a"), QStringLiteral("t1")));
        clientSlot.set(&auth);
        AppVersion::initialize([] { return PackageInfo { QStringLiteral("1.4.2"), QStringLiteral("142") }; });
        SignOutIntent::clear();
        // The rule reports into the fixture's own `notice`, which is how tests can look with
        // `peek` at what an intake queued.
        api.setUploadFolderRule(std::make_shared<UploadFolderFallback>(notice));
    }

    void TearDown() override
    {
        // The slot and the account boundary point at members of this fixture, so both are cleared
        // before those members are destroyed.
        clientSlot.set(nullptr);
        setAccountBoundary(nullptr);
        setJitterRandom({});
        // The network manager is shared beyond this fixture; dropping its kept connections stops a
        // later test from reusing one to the backend stopped below.
        http::threadNetworkManager().clearConnectionCache();
        backend.stop();
    }

    std::vector<RecordedRequest> sent(const char *method, const std::string &path) const
    {
        return backend.requestsTo(method, path);
    }

    // The client has taken in the last answer and armed a timer that falls due within `limit`.
    bool timerDueWithin(time::Micros limit) const
    {
        // With no timer armed this is false. A read's 60 s send time-out and 120 s deadline do not
        // meet a limit of 1 s, so they are not mistaken for a retry delay.
        const std::optional<time::Micros> due = time.timers.nextDueIn();
        return due && *due <= limit;
    }

    // Runs the event loop until the task is done, for at most 5 s of real time. `result()` throws
    // the task's failure on, so an unexpected refusal ends the test. Not for calls that wait on a
    // retry, since nobody advances `time` meanwhile.
    template<typename T> static T resultOf(QCoro::Task<T> task)
    {
        const async::Future<T> future = async::toFuture(std::move(task));
        EXPECT_TRUE(test::spinUntil([&] { return future.isFinished(); }, 5s));
        return future.result();
    }

    // The caller names the expected failure type and T is deduced from the future. Another
    // exception type passes through, and a success ends in the logic_error below, so a caller may
    // ignore the returned value and still have the failure checked.
    template<typename Failure, typename T> static Failure failureOf(const async::Future<T> &future)
    {
        EXPECT_TRUE(test::spinUntil([&] { return future.isFinished(); }, 5s));
        try {
            future.result();
        } catch (const Failure &failure) {
            return failure;
        }
        throw std::logic_error("the call did not fail as expected");
    }

    // Members are built in this order and destroyed in reverse. `api` stands last because it takes
    // the backend's address, the gate and the slot; `notice` likewise follows `preferences`.
    fakebackend::FakeBackend backend;
    const int port = backend.start(); // before the client below takes its address
    async::ManualTime time;
    ManualAccountBoundary boundary;
    FakeAuthClient auth;
    ForceUpdateGate gate { nullptr };
    auth::AuthClientSlot clientSlot;
    prefs::MemoryPreferences preferences;
    UploadFolderNotice notice { preferences };
    ApiService api { ApiClient::make({ QUrl(QString::fromStdString(backend.baseUrl())), gate, clientSlot }) };
};

TEST_F(ApiServiceUploadTest, everySendCarriesAFreshRequestIdWhichTheAnswerNamesUnlessTheServerEchoesItsOwn)
{
    struct Case
    {
        const char *name;
        const char *method;
        std::string path;
        std::function<QCoro::Task<QString>(ApiService &)> call;
    };
    const Case cases[] = {
        { "intake", "POST", initPath,
            [](ApiService &a) { return answeredId(a.initUpload(intakeInto(std::nullopt))); } },
        { "chunk", "PUT", "/api/v1/upload/up_1/0",
            [](ApiService &a) {
                return answeredId(a.uploadChunk(
                    std::nullopt, 0, QString(64, u'b'), QByteArray("abc"), {}, 1, QStringLiteral("up_1")));
            } },
        { "status", "GET", "/api/v1/upload/up_1/status",
            [](ApiService &a) { return answeredId(a.getUploadStatus(QStringLiteral("up_1"), 1)); } },
        { "attempt", "GET", attemptPath,
            [](ApiService &a) { return answeredId(a.getUploadAttempt(QStringLiteral("pa_1"))); } },
        { "cancel", "POST", std::string(attemptPath) + "/cancel",
            [](ApiService &a) {
                return answeredId(a.cancelUploadAttempt(QStringLiteral("pa_1"), 2, QStringLiteral("up_1")));
            } },
        { "resume", "POST", std::string(attemptPath) + "/resume-finalization",
            [](ApiService &a) {
                return answeredId(a.resumeUploadFinalization(7, QStringLiteral("pa_1"), 2, QStringLiteral("up_1")));
            } },
    };
    const QRegularExpression twelveHex(QStringLiteral("^[0-9a-f]{12}$"));
    std::map<std::string, RecordedRequest> firstOf;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty log, which is why `firstOf` keeps copies for the body
        // checks after the loop.
        backend.clearLog();
        backend.on(c.method, c.path, Reply::json(200, R"({"accepted":true})"));
        // This reply names no request id in its headers or body, so the id in the answer can only
        // be the one the client sent.
        const QString first = resultOf(c.call(api));
        const QString second = resultOf(c.call(api));

        // A copy taken before the third call below, so the count of two does not include the echo
        // request.
        const std::vector<RecordedRequest> requests = sent(c.method, c.path);
        ASSERT_EQ(requests.size(), 2u);
        firstOf[c.name] = requests[0];
        EXPECT_TRUE(twelveHex.match(requestIdOf(requests[0])).hasMatch()) << requestIdOf(requests[0]).toStdString();
        EXPECT_NE(requestIdOf(requests[0]), requestIdOf(requests[1]));
        EXPECT_EQ(first, requestIdOf(requests[0]));
        EXPECT_EQ(second, requestIdOf(requests[1]));

        // Now the server sets the header itself, and its value wins over the id the client sent.
        Reply echoing = Reply::json(200, "{}");
        echoing.headers.push_back({ "X-Request-ID", "server-side-id" });
        backend.on(c.method, c.path, echoing);
        EXPECT_EQ(resultOf(c.call(api)), QStringLiteral("server-side-id"));
    }

    // The resume names its request in the body as well.
    const RecordedRequest &resume = firstOf["resume"];
    EXPECT_EQ(bodyOf(resume).value(QStringLiteral("request_id")).toString(), requestIdOf(resume));
    // Compared as text to fix the key order as well; the request's own id is spliced in because it
    // differs on each run.
    EXPECT_EQ(resume.body,
        R"({"upload_id":"up_1","session_generation":2,"block_revision":7,"request_id":")"
            + requestIdOf(resume).toStdString() + R"("})");
    EXPECT_EQ(firstOf["cancel"].body, R"({"upload_id":"up_1","session_generation":2,"intent":"delete"})");
}

TEST_F(ApiServiceUploadTest, theClientsOwnResendsKeepTheRequestId)
{
    // A token refresh resends the intake once; a read that met a server failure is sent again after a second.
    backend.onSequence("POST", initPath, { Reply::json(401, "{}"), Reply::json(200, "{}") });
    resultOf(api.initUpload(intakeInto(std::nullopt)));
    const std::vector<RecordedRequest> intakes = sent("POST", initPath);
    ASSERT_EQ(intakes.size(), 2u);
    EXPECT_EQ(auth.refreshCalls(), 1);
    // The session starts with token "t1" and the fake client's refresh turns it into "t1+", so
    // this shows the resend used the new token.
    EXPECT_EQ(intakes[1].header("Authorization"), "Bearer t1+");
    EXPECT_EQ(requestIdOf(intakes[0]), requestIdOf(intakes[1]));

    backend.onSequence("GET", attemptPath, { Reply::serverError(503), Reply::json(200, "{}") });
    // Kept as a future rather than passed to resultOf, because the retry waits for time that only
    // this test moves.
    const async::Future<UploadAttemptAnswer> read = async::toFuture(api.getUploadAttempt(QStringLiteral("pa_1")));
    // Both conditions matter: the request must have arrived, and the client must have handled the
    // 503 and armed its delay. Advancing earlier would move the clock before there is a timer to
    // fire.
    ASSERT_TRUE(test::spinUntil([&] { return !sent("GET", attemptPath).empty() && timerDueWithin(1s); }));
    time.advance(1s);
    EXPECT_TRUE(test::spinUntil([&] { return read.isFinished(); }, 5s));
    const std::vector<RecordedRequest> reads = sent("GET", attemptPath);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(requestIdOf(reads[0]), requestIdOf(reads[1]));
    EXPECT_EQ(read.result().requestId, requestIdOf(reads[0]));
}

TEST_F(ApiServiceUploadTest, aVanishedFolderIsLeftOutOfASecondIntakeAndTheNoticeQueuedUnlessItWasADuplicate)
{
    struct Case
    {
        const char *name;
        const char *secondAnswer;
        bool noticed;
    };
    const Case cases[] = {
        { "a new lecture", R"({"upload_id":"up_1","total_chunks":3})", true },
        { "duplicate false", R"({"duplicate":false})", true },
        { "a duplicate", R"({"duplicate":true,"existing_task_id":"t-9"})", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearLog();
        // Without this the notice from an earlier case would still be queued when the duplicate
        // case expects none.
        notice.reset();
        backend.onSequence("POST", initPath,
            { Reply::json(404, R"({"error":"FOLDER_NOT_FOUND"})"), Reply::json(200, c.secondAnswer) });

        const UploadIntakeAnswer reply = resultOf(api.initUpload(intakeInto(QStringLiteral("folder-1"))));

        const std::vector<RecordedRequest> intakes = sent("POST", initPath);
        ASSERT_EQ(intakes.size(), 2u);
        EXPECT_EQ(bodyOf(intakes[0]).value(QStringLiteral("folder_id")).toString(), QStringLiteral("folder-1"));
        EXPECT_FALSE(bodyOf(intakes[1]).contains(QStringLiteral("folder_id")));
        // Unlike a resend after a token refresh, the second intake is a new request with a changed
        // body, so it gets its own id, and the answer names that one.
        EXPECT_NE(requestIdOf(intakes[0]), requestIdOf(intakes[1]));
        EXPECT_EQ(reply.requestId, requestIdOf(intakes[1]));
        // The notice carries the account it was queued for, here the one SetUp signed in.
        if (c.noticed)
            EXPECT_EQ(notice.peek(), (PendingUploadNotice { UploadFolderNotice::text, QStringLiteral("user-a") }));
        else
            EXPECT_EQ(notice.peek(), std::nullopt);
    }
}

TEST_F(ApiServiceUploadTest, otherIntakeRefusalsAndAFailedSecondIntakeReachTheCaller)
{
    struct Case
    {
        const char *name;
        std::vector<Reply> answers;
        int status;
        size_t sends;
    };
    // Only status 404 together with FOLDER_NOT_FOUND starts a second intake. The first two rows
    // each have one half of that and are sent once. In the third the second intake goes out, and
    // the caller sees its 409, not the earlier 404.
    const Case cases[] = {
        { "404 of another kind", { Reply::json(404, R"({"error":"NOT_FOUND"})") }, 404, 1 },
        { "folder code on 400", { Reply::json(400, R"({"error":"FOLDER_NOT_FOUND"})") }, 400, 1 },
        { "second intake fails",
            { Reply::json(404, R"({"error":"FOLDER_NOT_FOUND"})"), Reply::json(409, R"({"error":"X"})") }, 409, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearLog();
        notice.reset();
        backend.onSequence("POST", initPath, c.answers);
        const auto intake = async::toFuture(api.initUpload(intakeInto(QStringLiteral("folder-1"))));
        const http::RequestFailure failure = failureOf<http::RequestFailure>(intake);
        EXPECT_EQ(failure.status(), c.status);
        EXPECT_EQ(failure.method(), "POST");
        EXPECT_EQ(failure.path(), QString::fromLatin1(initPath));
        EXPECT_EQ(sent("POST", initPath).size(), c.sends);
        EXPECT_EQ(notice.peek(), std::nullopt);
    }
}

TEST_F(ApiServiceUploadTest, intakeBodyKeepsItsKeyOrderAndSendsFlagsOnlyWhenSet)
{
    backend.on("POST", initPath, Reply::json(200, "{}"));
    UploadIntake full = intakeInto(QStringLiteral("folder-1"));
    full.originalFilename = QStringLiteral("강의.m4a");
    full.lectureTitle = QStringLiteral("제목");
    full.force = true;
    full.forceReprocess = true;
    full.durationSeconds = 1800.5;
    full.isRecording = true;
    // Set but empty: it still goes out as `{}`, since being set decides, not the content.
    full.processingOptions = QVariantMap();
    full.pageCount = 12;
    resultOf(api.initUpload(full));
    // An empty folder id inside a set optional is treated like no folder, so the second body has
    // no `folder_id`.
    UploadIntake plain = intakeInto(QString());
    plain.processingAttemptId.reset();
    resultOf(api.initUpload(plain));

    const std::vector<RecordedRequest> intakes = sent("POST", initPath);
    ASSERT_EQ(intakes.size(), 2u);
    const std::string hash(64, 'a');
    EXPECT_EQ(intakes[0].body,
        R"({"filename":"lecture.m4a","original_filename":"강의.m4a","lecture_title":"제목","file_size":12000000,)"
        R"("content_type":"audio/mp4","file_hash":")"
            + hash
            + R"(","force":true,"force_reprocess":true,"file_duration_seconds":1800.5,"is_recording":true,)"
              R"("processing_attempt_id":"pa_1","processing_options":{},"folder_id":"folder-1","page_count":12})");
    // Unset flags are left out altogether rather than sent as false.
    EXPECT_EQ(intakes[1].body,
        R"({"filename":"lecture.m4a","file_size":12000000,"content_type":"audio/mp4","file_hash":")" + hash + R"("})");
}

TEST_F(ApiServiceUploadTest, aChunkGoesOutAsRawBytesWithItsHeadersAndReportsWhatWasSent)
{
    backend.on("PUT", "/api/v1/upload/up_1/2", Reply::json(200, R"({"upload_id":"up_1"})"));
    const QByteArray bytes(1'514'240, 'x');
    qint64 lastSent = 0;
    qint64 lastTotal = 0;
    // Keeps only the latest report, so the checks below say that the last one covers the whole
    // chunk and nothing about the steps before it.
    const auto progress = [&](qint64 sentBytes, qint64 total) {
        lastSent = sentBytes;
        lastTotal = total;
    };
    resultOf(api.uploadChunk(std::nullopt, 2, QString(64, u'c'), bytes, progress, 3, QStringLiteral("up_1")));
    // Without a generation the query is empty, and without a progress callback the values from the
    // first send stay as they are.
    resultOf(api.uploadChunk(std::nullopt, 2, QString(64, u'c'), bytes, {}, std::nullopt, QStringLiteral("up_1")));

    const std::vector<RecordedRequest> chunks = sent("PUT", "/api/v1/upload/up_1/2");
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].query, "session_generation=3");
    EXPECT_EQ(chunks[1].query, "");
    EXPECT_EQ(chunks[0].header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(chunks[0].header("Content-Length"), "1514240");
    EXPECT_EQ(chunks[0].header("X-Chunk-SHA256"), std::string(64, 'c'));
    EXPECT_EQ(chunks[0].body, bytes.toStdString());
    EXPECT_EQ(lastSent, bytes.size());
    EXPECT_EQ(lastTotal, bytes.size());

    // A refused chunk names its request for the classifier, without the query.
    backend.on("PUT", "/api/v1/upload/up_1/2", Reply::json(404, R"({"error":"NOT_FOUND"})"));
    const http::RequestFailure refused = failureOf<http::RequestFailure>(
        async::toFuture(api.uploadChunk(std::nullopt, 2, QString(64, u'c'), bytes, {}, 3, QStringLiteral("up_1"))));
    EXPECT_EQ(refused.method(), "PUT");
    EXPECT_EQ(refused.path(), QStringLiteral("/api/v1/upload/up_1/2"));
}

// Records what the client made of each request before it went out.
class OptionsProbe final : public http::Interceptor
{
public:
    QCoro::Task<http::RequestStep> onRequest(http::Request request) override
    {
        // Copied before the request is moved on in the next line; the request itself passes
        // unchanged.
        seen.append(request.options);
        co_return http::RequestStep::next(std::move(request));
    }
    QList<http::RequestOptions> seen;
};

TEST_F(ApiServiceUploadTest, aChunkMayTakeFiveMinutesPerPauseAndAQuarterHourInAll)
{
    auto probe = std::make_shared<OptionsProbe>();
    api.client().addInterceptor(probe);
    backend.on("PUT", "/api/v1/upload/up_1/0", Reply::json(200, "{}"));
    backend.on("GET", attemptPath, Reply::json(200, "{}"));
    resultOf(api.uploadChunk(std::nullopt, 0, QString(64, u'c'), QByteArray("x"), {}, 1, QStringLiteral("up_1")));
    resultOf(api.getUploadAttempt(QStringLiteral("pa_1")));

    // Both answers are 200 and nothing is resent, so entry 0 is the chunk and entry 1 the attempt
    // read, which shows the ordinary limits for comparison.
    ASSERT_EQ(probe->seen.size(), 2);
    EXPECT_EQ(probe->seen[0].sendTimeout, time::Micros(300s));
    EXPECT_EQ(probe->seen[0].deadline, time::Micros(15min));
    EXPECT_EQ(probe->seen[1].sendTimeout, time::Micros(60s));
    EXPECT_EQ(probe->seen[1].deadline, time::Micros(120s));
}

// Answers here pause longer than 5 s: a time-out well inside the read budget, which a retried read would survive.
class ShortReceiveTimeout final : public http::Interceptor
{
public:
    QCoro::Task<http::RequestStep> onRequest(http::Request request) override
    {
        request.options.receiveTimeout = time::Micros(5s);
        co_return http::RequestStep::next(std::move(request));
    }
};

TEST_F(ApiServiceUploadTest, anAttemptReadWithoutRetryIsSentOnceEvenWhenItTimesOut)
{
    api.client().addInterceptor(std::make_shared<ShortReceiveTimeout>());
    Reply slow = Reply::json(200, "{}");
    slow.delay = 2s; // real time: no hand-moved time-out is cut short by the answer
    backend.on("GET", attemptPath, slow);

    // Calls that leave this argument out do retry, as the resend test above shows, so the `true`
    // round is the control for the `false` one.
    for (const bool retry : { false, true }) {
        SCOPED_TRACE(retry ? "retried" : "sent once");
        backend.clearLog();
        const async::Future<UploadAttemptAnswer> read
            = async::toFuture(api.getUploadAttempt(QStringLiteral("pa_1"), std::nullopt, retry));
        // Waits until the 5 s receive time-out is the next timer due; before that, advancing the
        // clock would not trigger it.
        ASSERT_TRUE(test::spinUntil([&] { return time.timers.nextDueIn() == std::optional(time::Micros(5s)); }));
        time.advance(5s);
        if (!retry) {
            EXPECT_EQ(failureOf<http::RequestFailure>(read).kind(), http::RequestFailure::Kind::ReceiveTimeout);
            // Moves far past the 1 s retry delay, then runs the event loop for 300 ms with a
            // condition that stays false, so that a resend would have time to reach the log.
            time.advance(60s);
            test::spinUntil([] { return false; }, 300ms);
            EXPECT_EQ(sent("GET", attemptPath).size(), 1u);
        } else {
            // The same read with retries on goes out again a second later.
            ASSERT_TRUE(test::spinUntil([&] { return timerDueWithin(1s); }));
            time.advance(1s);
            EXPECT_TRUE(test::spinUntil([&] { return sent("GET", attemptPath).size() == 2; }, 5s));
            // The outcome of this read is not checked; the clock and the loop run on so that it
            // can come to its end before the next step.
            time.advance(60s);
            test::spinUntil([&] { return read.isFinished(); }, 5s);
        }
    }
}

TEST_F(ApiServiceUploadTest, aServerIdThatCouldLeaveItsPathSegmentIsRefusedBeforeSending)
{
    struct Case
    {
        const char *name;
        std::function<QCoro::Task<QString>(ApiService &)> call;
    };
    const QString slash = QStringLiteral("up/1");
    const QString climb = QStringLiteral("..");
    // Dots inside a name do not climb in a path, yet this id is refused too: the check goes by
    // ".." anywhere in it.
    const QString dots = QStringLiteral("up..1");
    const Case cases[] = {
        { "chunk with a slash",
            [&](ApiService &a) {
                return answeredId(a.uploadChunk(std::nullopt, 0, QString(), QByteArray("x"), {}, 1, slash));
            } },
        { "status climbing", [&](ApiService &a) { return answeredId(a.getUploadStatus(climb, 1)); } },
        { "status with dots inside", [&](ApiService &a) { return answeredId(a.getUploadStatus(dots, 1)); } },
        { "empty attempt", [&](ApiService &a) { return answeredId(a.getUploadAttempt(QString())); } },
        { "cancel with a slash",
            [&](ApiService &a) { return answeredId(a.cancelUploadAttempt(slash, 1, QStringLiteral("u"))); } },
        { "resume climbing",
            [&](ApiService &a) { return answeredId(a.resumeUploadFinalization(1, climb, 1, QStringLiteral("u"))); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The failure has to arrive through the task: an exception thrown while `call` itself runs
        // would escape before failureOf could catch it.
        failureOf<FormatError>(async::toFuture(c.call(api)));
    }
    // Gives a request that was already queued the chance to reach the backend, so that the empty
    // log means something.
    test::drainEvents();
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(ApiServiceUploadTest, anAnswerThatIsNotAnObjectIsAFormatFailure)
{
    // Status 200 and valid JSON, but an array at the top where the call needs an object.
    backend.on("GET", attemptPath, Reply::json(200, "[1,2]"));
    failureOf<FormatError>(async::toFuture(api.getUploadAttempt(QStringLiteral("pa_1"))));
}

} // namespace
} // namespace tavoni
