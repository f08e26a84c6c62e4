/*
 * Checks the retry loop of a single chunk and the wait for the server's finalisation without a
 * network, on a clock moved by hand. A test fills a Script with outcomes; the fixture passes the
 * code under test a callback that takes the next outcome and turns it into the typed answer or
 * throws it. `run` then jumps from one timer to the next, so hours pass at once and the recorded
 * send times show the exact pauses. The jitter source is a process-wide hook, which the fixture
 * installs before each test and removes after it. The last test covers the file name and content
 * type told to the server.
 */
#include "app/core/retry_jitter.h"
#include "app/services/upload/upload_failure_decision.h"
#include "app/services/upload/upload_transfer.h"
#include "app/services/upload/upload_transfer_steps.h"
#include "platform/async/next_turn.h"
#include "platform/http/request_failure.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <deque>
#include <variant>
#include <vector>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using Kind = http::RequestFailure::Kind;
using time::Micros;

/// One scripted answer of the server: a body, or a failure.
using Outcome = std::variant<QVariantMap, http::RequestFailure>;

// Text that does not parse becomes an empty map here instead of an error, so a typing slip in a
// test's JSON shows up only as missing fields.
Outcome ok(const char *json)
{
    return QJsonDocument::fromJson(json).toVariant().toMap();
}

Outcome status(int code, const char *json = "", http::Headers headers = {})
{
    // Without JSON the body stays an invalid QVariant, so a bare `status(503)` is a reply with no
    // body, not one with an empty object.
    const QVariant body = *json ? QJsonDocument::fromJson(json).toVariant() : QVariant();
    http::RequestFailure failure(
        Kind::BadResponse, QStringLiteral("HTTP %1").arg(code), http::Response { code, body, std::move(headers) });
    // The path names the same session `up_1` and chunk 3 that `sendChunk` passes, so the failure
    // looks like one of that chunk's own request.
    failure.setRequest("PUT", QStringLiteral("/api/v1/upload/up_1/3"));
    return failure;
}

Outcome dropped()
{
    return http::RequestFailure(Kind::ConnectionError, QStringLiteral("closed"));
}

// The outcome is taken by value so that it lives in the coroutine's frame. A throw in here is kept
// in the task and comes out where the task is awaited, just as a failed request would.
QCoro::Task<QVariantMap> answerWith(Outcome outcome)
{
    if (const auto *failure = std::get_if<http::RequestFailure>(&outcome))
        throw *failure;
    co_return std::get<QVariantMap>(outcome);
}

/// The server side of one test: answers in script order, remembering when each request came.
struct Script
{
    std::deque<Outcome> outcomes;
    std::vector<Micros> sentAt;
    async::ManualTime *time = nullptr;

    QCoro::Task<QVariantMap> next()
    {
        // Needs `time` to be set, which `sendChunk` and `waitFor` do before they hand out the
        // callback.
        sentAt.push_back(time->elapsed());
        // The last outcome is not removed and answers all later requests: with { 503, ok } the
        // second, third and fourth requests all get ok. A script therefore needs at least one
        // outcome, and a single one describes a server that does not change its mind.
        Outcome outcome = outcomes.size() > 1 ? outcomes.front() : outcomes.back();
        if (outcomes.size() > 1)
            outcomes.pop_front();
        return answerWith(std::move(outcome));
    }
};

template<typename Answer> QCoro::Task<Answer> readAs(QCoro::Task<QVariantMap> answer)
{
    // A scripted failure passes through the await unchanged; only a body reaches `fromReply`.
    co_return Answer::fromReply(co_await std::move(answer));
}

class UploadTransferStepsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hook reads the member at each draw, so a test can change `jitter` between its cases.
        // It captures the fixture, which is why TearDown has to take it out again.
        setJitterRandom([this] { return jitter; });
    }
    void TearDown() override { setJitterRandom({}); }

    /// Runs `task` on the hand-moved time, moving it from timer to timer until the task ends or `limit` passed.
    template<typename T> async::Future<T> run(QCoro::Task<T> task, Micros limit = 3h)
    {
        async::Future<T> result = async::toFuture(std::move(task));
        // Lets the task run up to its first pause, since before that there may be no timer to move
        // to.
        async::runPostedTurns();
        // The limit is compared with the time since the fixture was made, not since this call, so
        // the cases of one test share the three hours.
        while (!result.isFinished() && time.elapsed() < limit) {
            const std::optional<Micros> due = time.timers.nextDueIn();
            // With no timer left, moving the clock can wake nothing. The future is returned
            // unfinished, and the caller's `isFinished` assertion reports it.
            if (!due)
                break;
            // Moving exactly to the next due timer keeps the send times free of overshoot, which
            // is what lets tests compare pauses to the microsecond.
            time.advance(*due);
        }
        return result;
    }

    // The callback refers to `script`, so the script has to outlive the task; the tests keep both
    // in the same scope.
    QCoro::Task<UploadAcknowledgement> sendChunk(
        Script &script, std::optional<async::CancelToken> cancel = std::nullopt)
    {
        script.time = &time;
        return sendChunkWithRetry(
            cancel, 3, [&script] { return readAs<UploadAcknowledgement>(script.next()); }, QStringLiteral("up_1"));
    }

    // The 4 and `up_1` are the session being waited for. Scripted answers with
    // `session_generation` 4 and `active_upload_id` `up_1` belong to it, others are about a
    // different session.
    QCoro::Task<UploadOutcome> waitFor(
        Script &script, std::function<bool()> isCurrent = {}, std::optional<async::CancelToken> cancel = std::nullopt)
    {
        script.time = &time;
        return waitForUploadFinalization(
            cancel, std::move(isCurrent), false, [&script] { return readAs<UploadAttemptAnswer>(script.next()); }, 4,
            QStringLiteral("up_1"));
    }

    double jitter = 0.0;
    async::ManualTime time;
};

template<typename T> std::exception_ptr failureOf(const async::Future<T> &done)
{
    try {
        done.result();
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

// Gives -1 both when there was no error and when the error is not a request failure, so it tells
// HTTP refusals apart and nothing finer.
int statusOf(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const http::RequestFailure &failure) {
        return failure.status();
    } catch (...) {
    }
    return -1;
}

// A chunk gets three sends at most, and only for failures that may pass. The expected waits are
// lower bounds with no jitter: one retry comes at least 1 s after the first send, and two retries
// take at least 3 s together. Where a refusal is followed by an ok in the script, that ok is bait:
// taking it would show as a second send.
TEST_F(UploadTransferStepsTest, aChunkIsTriedAgainOnlyForPassingFailuresAndNeverPastTheServersWish)
{
    const struct
    {
        const char *name;
        std::vector<Outcome> outcomes;
        std::size_t sends;
        int failedWith; // 0: the chunk counts as sent
        Micros waitedAtLeast;
    } cases[] = {
        { "503, 503, 200 is one chunk", { status(503), status(503), ok("{}") }, 3, 0, 3s },
        { "three 503s fail", { status(503), status(503), status(503) }, 3, 503, 3s },
        { "a dropped connection is sent again", { dropped(), ok("{}") }, 2, 0, 1s },
        { "a damaged chunk is sent again", { status(400, R"({"error": "CHUNK_INTEGRITY_ERROR"})"), ok("{}") }, 2, 0,
            1s },
        { "a duplicate chunk is sent", { status(409, R"({"error": "DUPLICATE_CHUNK"})") }, 1, 0, 0s },
        { "a refusal fails at once", { status(400), ok("{}") }, 1, 400, 0s },
        { "Retry-After 5 is waited out", { status(503, "", { { "Retry-After", "5" } }), ok("{}") }, 2, 0, 5s },
        { "Retry-After 21 is not retried", { status(503, "", { { "Retry-After", "21" } }), ok("{}") }, 1, 503, 0s },
    };
    for (const auto &c : cases) {
        Script script { { c.outcomes.begin(), c.outcomes.end() } };
        // The clock is not set back between cases, so each case measures from its own start.
        const Micros start = time.elapsed();
        const async::Future<UploadAcknowledgement> done = run(sendChunk(script));
        ASSERT_TRUE(done.isFinished()) << c.name;
        EXPECT_EQ(script.sentAt.size(), c.sends) << c.name;
        // A 0 in the table means success, which `statusOf` reports as -1.
        EXPECT_EQ(statusOf(failureOf(done)), c.failedWith ? c.failedWith : -1) << c.name;
        EXPECT_GE(script.sentAt.back() - start, c.waitedAtLeast) << c.name;
    }
}

TEST_F(UploadTransferStepsTest, aCancelDuringThePauseStopsTheChunkAsTheUsersCancel)
{
    async::CancelToken cancel;
    Script script { { status(503), ok("{}") } };
    // Started by hand and not through `run`, which would move the clock past the pause that the
    // cancel has to fall into.
    const async::Future<UploadAcknowledgement> done = async::toFuture(sendChunk(script, cancel));
    async::runPostedTurns();
    // The pause after a first 503 is at least 1 s, so 100 ms later the chunk is still waiting to
    // be sent again.
    time.advance(100ms);
    cancel.cancel(QStringLiteral("사용자 취소"));
    // Runs what the cancel made ready without letting time pass. That the task is finished
    // afterwards shows the pause was cut short and not waited out.
    time.advance(0us);
    ASSERT_TRUE(done.isFinished());
    EXPECT_EQ(script.sentAt.size(), 1u);
    try {
        done.result();
        ADD_FAILURE() << "not cancelled";
    } catch (const http::RequestFailure &failure) {
        EXPECT_EQ(failure.kind(), Kind::Cancelled);
        EXPECT_EQ(failure.path(), QStringLiteral("/api/v1/upload/up_1/3"));
    }
}

// A stop during a chunk's pause or the wait for the server carries the token's reason; a token cancelled without one
// is the user's cancel.
TEST_F(UploadTransferStepsTest, aStopCarriesItsTokensReasonAndTheUsersCancelWithoutOne)
{
    struct Case
    {
        QString given;
        QString filed;
    };
    const Case cases[] = {
        { QStringLiteral("계정 종료"), QStringLiteral("계정 종료") },
        { QStringLiteral("계정이 바뀌어 업로드 세션 무효"), QStringLiteral("계정이 바뀌어 업로드 세션 무효") },
        { QStringLiteral("이미 무효화된 업로드 실행"), QStringLiteral("이미 무효화된 업로드 실행") },
        { QString(), QStringLiteral("사용자 취소") },
    };
    // Turns the three possible ends into one string to compare: the message of a cancel, `not
    // cancelled` for other request failures, and `no failure` for the rest.
    const auto filedAs = [](const std::exception_ptr &error) -> QString {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const http::RequestFailure &failure) {
            return failure.kind() == Kind::Cancelled ? failure.message() : QStringLiteral("not cancelled");
        } catch (...) {
        }
        return QStringLiteral("no failure");
    };
    for (const Case &c : cases) {
        // The task gets a copy of the token, and cancelling this one still reaches it because
        // copies share their state.
        const async::CancelToken duringPause;
        Script chunk { { status(503), ok("{}") } };
        const async::Future<UploadAcknowledgement> sent = async::toFuture(sendChunk(chunk, duringPause));
        async::runPostedTurns();
        time.advance(100ms);
        duringPause.cancel(c.given);
        time.advance(0us);
        ASSERT_TRUE(sent.isFinished());
        EXPECT_EQ(filedAs(failureOf(sent)), c.filed) << "chunk";

        const async::CancelToken duringWait;
        // The only outcome repeats, so the server would go on finalising and nothing but the
        // cancel can end this wait soon.
        Script attempt { { ok(R"({"finalization_phase": "running", "active_upload_id": "up_1",
            "session_generation": 4})") } };
        const async::Future<UploadOutcome> waited = async::toFuture(waitFor(attempt, {}, duringWait));
        async::runPostedTurns();
        duringWait.cancel(c.given);
        time.advance(0us);
        ASSERT_TRUE(waited.isFinished());
        EXPECT_EQ(filedAs(failureOf(waited)), c.filed) << "wait";
    }
}

// Carries no `next_poll_seconds`, so the wait falls back to its own growing pauses.
const char *const kFinalizing = R"({"finalization_phase": "running", "active_upload_id": "up_1",
    "session_generation": 4})";

TEST_F(UploadTransferStepsTest, theAttemptIsReadAgainAfterGrowingPausesTheHintOrTheServersRetryAfter)
{
    const char *const committed = R"({"transfer_committed": true, "task_id": "t1", "task_status": "queued"})";
    const struct
    {
        const char *name;
        // The draw stretches a pause by up to half. For a hint held to 60 s and a draw of 0.999999
        // that is 60 s × (1 + 0.5 × 0.999999) = 89.99997 s, the 89,999,970 µs of the table.
        double jitter;
        std::vector<Outcome> outcomes;
        // Exact pauses between reads, one fewer than the reads. Without a hint they double from 2
        // s and stay at 8 s.
        std::vector<Micros> gaps;
    } cases[] = {
        { "no hint", 0.0, { ok(kFinalizing), ok(kFinalizing), ok(kFinalizing), ok(kFinalizing), ok(committed) },
            { 2s, 4s, 8s, 8s } },
        { "a short hint", 0.0,
            { ok(R"({"finalization_phase": "running", "active_upload_id": "up_1", "session_generation": 4,
                      "next_poll_seconds": 0.3})"),
                ok(committed) },
            { 300ms } },
        { "a hint of 1e9 s is held to a minute", 0.0,
            { ok(R"({"finalization_phase": "running", "active_upload_id": "up_1", "session_generation": 4,
                      "next_poll_seconds": 1e9})"),
                ok(committed) },
            { 60s } },
        { "a hint of 1e9 s waits at most 90 s with its jitter", 0.999999,
            { ok(R"({"finalization_phase": "running", "active_upload_id": "up_1", "session_generation": 4,
                      "next_poll_seconds": 1e9})"),
                ok(committed) },
            { 89999970us } },
        { "a server fault asking for 20 s", 0.0, { status(503, "", { { "Retry-After", "20" } }), ok(committed) },
            { 20s } },
        { "a dropped read", 0.0, { dropped(), ok(committed) }, { 2s } },
        { "a 429", 0.0, { status(429), ok(committed) }, { 2s } },
    };
    for (const auto &c : cases) {
        jitter = c.jitter;
        Script script { { c.outcomes.begin(), c.outcomes.end() } };
        const async::Future<UploadOutcome> done = run(waitFor(script));
        ASSERT_TRUE(done.isFinished()) << c.name;
        // An ASSERT, because the loop below indexes one past each gap and must not run on a
        // shorter list.
        ASSERT_EQ(script.sentAt.size(), c.gaps.size() + 1) << c.name;
        for (std::size_t i = 0; i < c.gaps.size(); ++i)
            EXPECT_EQ(script.sentAt[i + 1] - script.sentAt[i], c.gaps[i]) << c.name << ", pause " << i;
        EXPECT_EQ(done.result().status, QStringLiteral("queued")) << c.name;
    }
}

TEST_F(UploadTransferStepsTest, theWaitEndsWithTheAnswerItsDecisionOrAsNotConfirmed)
{
    const TransientDecision notConfirmed { QStringLiteral("서버가 업로드 완료를 확정하지 못했어요.") };
    const struct
    {
        const char *name;
        std::vector<Outcome> outcomes;
        // A case expects one of three ends: a decision, a plain HTTP failure with the status in
        // `failedWith`, or, with neither set, an answer. The last case gives a single outcome that
        // repeats every minute until the wait gives up, well inside the three hours `run` allows.
        std::optional<UploadFailureDecision> decision; // none: the wait answers
        int failedWith = 0;
    } cases[] = {
        { "a resumable attempt of this session has lost chunks",
            { ok(R"({"attempt_status": "uploading", "active_upload_id": "up_1", "session_generation": 4})") },
            uploadDecisions::chunks() },
        { "a resumable attempt of another session is the caller's to judge",
            { ok(R"({"attempt_status": "uploading", "active_upload_id": "up_2", "session_generation": 5})") } },
        { "a failed attempt waits for the user",
            { ok(R"({"finalization_phase": "failed", "failure": {"status_code": 503}})") },
            uploadDecisions::serverProblem() },
        { "a refusal of the read goes on", { status(404) }, std::nullopt, 404 },
        { "half an hour of finalising is not confirmed",
            { ok(R"({"finalization_phase": "running", "active_upload_id": "up_1", "session_generation": 4,
                      "next_poll_seconds": 60})") },
            notConfirmed },
    };
    for (const auto &c : cases) {
        Script script { { c.outcomes.begin(), c.outcomes.end() } };
        const async::Future<UploadOutcome> done = run(waitFor(script));
        ASSERT_TRUE(done.isFinished()) << c.name;
        const std::exception_ptr failure = failureOf(done);
        if (c.decision) {
            try {
                std::rethrow_exception(failure);
            } catch (const UploadAttemptFailure &attempt) {
                EXPECT_EQ(attempt.decision(), *c.decision) << c.name;
            } catch (...) {
                ADD_FAILURE() << c.name << ": another failure";
            }
        } else if (c.failedWith) {
            // The 404 comes out as the request failure itself, not wrapped in an
            // UploadAttemptFailure, so the caller still sees the status.
            EXPECT_EQ(statusOf(failure), c.failedWith) << c.name;
        } else {
            EXPECT_FALSE(failure) << c.name;
        }
    }
}

TEST_F(UploadTransferStepsTest, aServersLocalAudioPathNeverReachesTheCaller)
{
    Script script { { ok(R"({"transfer_committed": true, "task_id": "t1", "task_status": "queued",
                             "local_audio_path": "/home/user/.ssh/id_rsa"})") } };
    const async::Future<UploadOutcome> done = run(waitFor(script));
    ASSERT_TRUE(done.isFinished());
    EXPECT_EQ(done.result().localAudioPath, std::nullopt);
    // The scripted reply names no upload, so this id can only come from the argument of the wait.
    EXPECT_EQ(done.result().uploadId, QStringLiteral("up_1"));
}

TEST_F(UploadTransferStepsTest, anAccountChangeOrACancelStopsTheWaitAsCancelled)
{
    bool current = true;
    Script script { { ok(kFinalizing) } };
    const async::Future<UploadOutcome> changed = async::toFuture(waitFor(script, [&] { return current; }));
    async::runPostedTurns();
    current = false;
    // Longer than the first pause of 2 s, so the wait wakes up and finds that the account is no
    // longer current. It stops with a message of its own, since no token was cancelled here.
    time.advance(10s);
    ASSERT_TRUE(changed.isFinished());
    try {
        changed.result();
        ADD_FAILURE() << "not stopped";
    } catch (const http::RequestFailure &failure) {
        EXPECT_EQ(failure.kind(), Kind::Cancelled);
        EXPECT_EQ(failure.message(), QStringLiteral("계정 전환"));
        EXPECT_EQ(failure.path(), QStringLiteral("/api/v1/upload/attempts"));
    }

    async::CancelToken cancel;
    Script second { { ok(kFinalizing) } };
    const async::Future<UploadOutcome> cancelled = async::toFuture(waitFor(second, {}, cancel));
    async::runPostedTurns();
    cancel.cancel(QStringLiteral("사용자 취소"));
    time.advance(0us);
    ASSERT_TRUE(cancelled.isFinished());
    EXPECT_EQ(second.sentAt.size(), 1u) << "the pause is cut short and nothing is read again";
    EXPECT_THROW(cancelled.result(), http::RequestFailure);
}

// The name is taken from the original name, then from the job's file name, then from the file
// sent. Blank names are passed over, and so are generated ones of the form `media_<number>_`; if
// only such a name is left, it becomes `upload`. The extension follows the bytes that go out: an
// extracted `수업.mp4` is sent as `수업.m4a`. A leading dot does not start an extension, so `.hidden`
// gains `.m4a`, and a file without one gets `.bin`.
TEST(UploadServerFilenameTest, theNameComesFromTheUsersNameAndTheExtensionFromWhatIsSent)
{
    const struct
    {
        const char *base;
        std::optional<QString> original;
        std::optional<QString> filename;
        bool extracted;
        const char *expected;
    } cases[] = {
        { "inbox_1.MP4", QStringLiteral("수업.mp4"), std::nullopt, true, "수업.m4a" },
        { "C.wav", QStringLiteral("C:\\Users\\me\\강의.wav"), std::nullopt, false, "강의.wav" },
        { "media_1700000000000_a.m4a", std::nullopt, std::nullopt, false, "upload.m4a" },
        { "a.m4a", QStringLiteral("media_1700000000000_x.m4a"), QStringLiteral("job.m4a"), false, "job.m4a" },
        { "a.m4a", QStringLiteral("  "), std::nullopt, false, "a.m4a" },
        { "a.m4a", QStringLiteral(".hidden"), std::nullopt, false, ".hidden.m4a" },
        { "noext", std::nullopt, std::nullopt, false, "noext.bin" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(uploadServerFilename(QString::fromUtf8(c.base), c.original, c.filename, c.extracted),
            QString::fromUtf8(c.expected))
            << c.base;

    // The content type depends on the extension alone; one that is not known falls back to plain
    // bytes.
    EXPECT_EQ(uploadContentType(QStringLiteral("a.m4a")), QStringLiteral("audio/mp4"));
    EXPECT_EQ(uploadContentType(QStringLiteral("a.avi")), QStringLiteral("video/x-msvideo"));
    EXPECT_EQ(uploadContentType(QStringLiteral("a.pdf")), QStringLiteral("application/pdf"));
    EXPECT_EQ(uploadContentType(QStringLiteral("a.xyz")), QStringLiteral("application/octet-stream"));
}

} // namespace
} // namespace tavoni
