/*
 * Feeds upload failures to applyUploadFailure and checks both places it writes to: the job's row
 * in the real local database and the diagnostic events handed to its sink. Each test stores a
 * running job, passes an error together with an execution id, then reads the row back. The stored
 * execution is "exec_1", so that id poses as the run holding the job and another id as a run that
 * has lost it. The fixture fixes the clock and the retry jitter, so due times can be compared
 * exactly.
 */
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_upload_job_transitions.h"
#include "app/services/upload/upload_cancellation.h"
#include "app/services/upload/upload_failure_applier.h"
#include "tests/app/services/upload/upload_ledger_fixture.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <vector>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using E = MediaUploadJobEntity;
using Kind = http::RequestFailure::Kind;

// An empty json string skips the parser and leaves the body an invalid QVariant. The path matters
// as well as the status, because a 404 on the intake path is decided differently from one on a
// chunk.
std::exception_ptr answered(int status, const char *json, const char *path = "/api/v1/upload/up_1/3")
{
    const QVariant body = *json ? QJsonDocument::fromJson(json).toVariant() : QVariant();
    http::RequestFailure failure(
        Kind::BadResponse, QStringLiteral("HTTP %1").arg(status), http::Response { status, body, {} });
    failure.setRequest("PUT", QString::fromUtf8(path));
    return std::make_exception_ptr(failure);
}

std::exception_ptr unanswered(Kind kind)
{
    http::RequestFailure failure(kind, QStringLiteral("no answer"));
    failure.setRequest("PUT", QStringLiteral("/api/v1/upload/up_1/3"));
    return std::make_exception_ptr(failure);
}

class UploadFailureApplierTest : public test::UploadLedgerTest
{
protected:
    void SetUp() override
    {
        // The base prepares the database before anything here is built, and assets must exist
        // before transitions, which is constructed from it.
        UploadLedgerTest::SetUp();
        assets = std::make_unique<AudioAssetStore>(clock, ids::secureRandom(), dataRoot());
        transitions = std::make_unique<MediaUploadJobTransitions>(clock, ids::secureRandom(), *assets);
    }

    void TearDown() override
    {
        transitions.reset();
        assets.reset();
        UploadLedgerTest::TearDown();
    }

    /// A job of run "exec_1" whose completion step had begun, so a server fault shows on its card.
    E givenCompletingJob(const QString &mediaJobId)
    {
        // givenRunningJob calls this after it has set processingAttemptId, so the copy into
        // presentationAttemptId takes the real id. Starting at 2 attempts makes a counted failure
        // show as 3 and an uncounted one as 2.
        return givenRunningJob(mediaJobId, [](E &job) {
            job.uploadAttemptCount = 2;
            job.serverUploadId = QStringLiteral("up_1");
            job.completionStarted = true;
            job.completionServerFailures = 0;
            job.presentationAttemptId = job.processingAttemptId;
        });
    }

    // The execution id is passed apart from the job so that a test can report the failure as a run
    // other than the one stored in the row.
    void apply(const std::exception_ptr &error, const QString &exec, const E &job)
    {
        applyUploadFailure(
            *transitions, [this](UploadDiagnosticEvent e) { events.push_back(std::move(e)); }, error, exec,
            job.mediaJobId.value(), job.processingAttemptId, MediaJobSourceKind::PickedFile);
    }

    std::unique_ptr<AudioAssetStore> assets;
    std::unique_ptr<MediaUploadJobTransitions> transitions;
    std::vector<UploadDiagnosticEvent> events;
};

TEST_F(UploadFailureApplierTest, eachDecisionIsWrittenThroughTheRunsFencedWriteAndFiledInTheDiagnostics)
{
    const time::Instant now = clock.now();
    // The 429 asks for 120 s, so the job is due at now + 120 s, while the time-out falls back on
    // the job's own 20 s. The stale session is due after 1 s and stays at 2 attempts; the unknown
    // intake also returns to waiting but counts as a third.
    const struct
    {
        const char *name;
        std::exception_ptr error;
        const char *uploadState;
        std::int64_t attempts;
        // nullopt means nextAttemptAt is not compared, not that it must be empty.
        std::optional<time::Instant> due;
        QString lastError;
        const char *reason;
        std::int64_t serverFailures;
        const char *eventName;
        const char *result;
    } cases[] = {
        { "a server delay", answered(429, R"({"retry_after_seconds": 120})"), "transientFailed", 3, now + 120s,
            QStringLiteral("요청이 많아 잠시 기다렸다 자동으로 이어갈게요."), "none", 0, "upload_failed", "transient" },
        { "the job's own backoff", unanswered(Kind::ReceiveTimeout), "transientFailed", 3, now + 20s,
            QStringLiteral("연결이 복구되면 자동으로 이어서 올릴게요."), "none", 0, "upload_failed", "transient" },
        { "a server fault counts on the card first", answered(502, ""), "transientFailed", 3, now + 20s,
            QStringLiteral("연결이 복구되면 자동으로 이어서 올릴게요."), "none", 1, "upload_failed", "transient" },
        { "an uncounted session restart", answered(409, R"({"error": "STALE_UPLOAD_SESSION"})"), "waiting", 2, now + 1s,
            QStringLiteral("업로드 세션을 새로 준비할게요."), "none", 0, "upload_failed", "session_conflict" },
        { "a counted restart of the intake", answered(404, "", "/api/v1/upload/init"), "waiting", 3, now + 20s,
            QStringLiteral("업로드를 새로 준비할게요."), "none", 0, "upload_failed", "transient" },
        { "waiting for the user", answered(401, ""), "actionRequired", 2, std::nullopt,
            QStringLiteral("로그인이 필요해요."), "authRequired", 0, "upload_failed", "action_required" },
    };
    for (const auto &c : cases) {
        events.clear();
        const E before = givenCompletingJob(QStringLiteral("media_1"));
        apply(c.error, QStringLiteral("exec_1"), before);
        const E job = row("media_1");
        EXPECT_EQ(job.uploadState.value(), QString::fromUtf8(c.uploadState)) << c.name;
        EXPECT_EQ(job.uploadAttemptCount, c.attempts) << c.name;
        if (c.due) {
            EXPECT_EQ(job.nextAttemptAt, c.due) << c.name;
        }
        EXPECT_EQ(job.lastError, c.lastError) << c.name;
        EXPECT_EQ(job.actionRequiredReason.value(), QString::fromUtf8(c.reason)) << c.name;
        // The counter belongs to the attempt the card shows. If a restart has moved the card to
        // another attempt, the old count can't be checked, so the table may only expect 0 there.
        if (job.presentationAttemptId == before.processingAttemptId)
            EXPECT_EQ(job.completionServerFailures.value_or(0), c.serverFailures) << c.name;
        else
            EXPECT_EQ(c.serverFailures, 0) << c.name << ": a new attempt starts its card afresh";
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].eventName, QString::fromUtf8(c.eventName)) << c.name;
        EXPECT_EQ(events[0].sourceKind, QStringLiteral("pickedFile")) << c.name;
        EXPECT_EQ(events[0].result, QString::fromUtf8(c.result)) << c.name;
        EXPECT_EQ(events[0].mediaJobId, QStringLiteral("media_1")) << c.name;
        EXPECT_EQ(events[0].processingAttemptId, before.processingAttemptId) << c.name;
        // Removes the row so the next case can store media_1 again and row() can't find a
        // leftover.
        LocalDatabase::instance().writeTxn(
            [&](db::WriteTxn &txn) { LocalDatabase::instance().collection<E>().remove(txn, job.id); });
    }
}

TEST_F(UploadFailureApplierTest, aCancelledTransferOrAnotherRunsFailureLeavesTheJobAsItWas)
{
    // The cancelled transfer comes from the run that holds the job, so the cancellation alone
    // keeps the row unchanged. The other two fail to match the stored exec_1, yet their errors are
    // still filed under their usual results.
    const struct
    {
        const char *name;
        std::exception_ptr error;
        const char *exec;
        const char *eventName;
        const char *result;
    } cases[] = {
        { "a cancelled transfer", std::make_exception_ptr(cancelledUploadRequest(UploadCancelReason::accountEnded)),
            "exec_1", "upload_cancel_observed", "cancelled" },
        { "a server fault of a run that lost the job", answered(503, ""), "exec_0", "upload_failed", "transient" },
        { "a refusal of a run that lost the job", answered(401, ""), "exec_0", "upload_failed", "action_required" },
    };
    for (const auto &c : cases) {
        events.clear();
        const E before = givenCompletingJob(QStringLiteral("media_1"));
        apply(c.error, QString::fromUtf8(c.exec), before);
        // Compares the whole stored row, so even a raised counter or a moved due time would show.
        EXPECT_EQ(fieldsOf(row("media_1")), fieldsOf(before)) << c.name;
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].eventName, QString::fromUtf8(c.eventName)) << c.name;
        EXPECT_EQ(events[0].result, QString::fromUtf8(c.result)) << c.name;
        LocalDatabase::instance().writeTxn(
            [&](db::WriteTxn &txn) { LocalDatabase::instance().collection<E>().remove(txn, before.id); });
    }
}

TEST_F(UploadFailureApplierTest, aFailingDiagnosticNeverStopsTheLedgerWrite)
{
    const E before = givenCompletingJob(QStringLiteral("media_1"));
    // The sink throws when called, so the test passes only if that exception stays inside
    // applyUploadFailure. A 401 moves the job from uploading to actionRequired, which can't be
    // mistaken for the starting state.
    applyUploadFailure(
        *transitions, [](UploadDiagnosticEvent) { throw std::runtime_error("diagnostics down"); }, answered(401, ""),
        QStringLiteral("exec_1"), QStringLiteral("media_1"), before.processingAttemptId,
        MediaJobSourceKind::PickedFile);
    EXPECT_EQ(row("media_1").uploadState.value(), QStringLiteral("actionRequired"));
}

} // namespace
} // namespace tavoni
