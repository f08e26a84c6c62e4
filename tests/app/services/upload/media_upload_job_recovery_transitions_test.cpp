/*
 * Drives the recovery transitions of stored upload jobs: hold and release around a user decision,
 * retry now, storage requeue, retry as new processing, and settling an attempt by a recovery
 * verdict. The tests share one pattern: write a row with givenJob, call a transition, read the row
 * back, and compare either chosen fields or the whole of fieldsOf when nothing may have been
 * written. Tables of named cases run against a single row that is removed between cases. Time
 * comes from the fixture's clock, so due times and lease ends can be checked exactly, and account
 * tokens come from activating the shared scope.
 */
#include "app/data/media_asset_link_entity.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_upload_job_recovery_transitions.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_ledger_error.h"
#include "tests/app/services/upload/upload_ledger_fixture.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using E = MediaUploadJobEntity;
using Action = MediaUploadAttemptRecoveryAction;

// Adds the audio store, the account scope and the transitions under test to the ledger fixture,
// all working on the same clock and on the local database that the tests also read and write
// directly.
class MediaUploadJobRecoveryTransitionsTest : public test::UploadLedgerTest
{
protected:
    void SetUp() override
    {
        // The base runs first because the store and the transitions built next use what it
        // provides, such as the clock and the data root.
        UploadLedgerTest::SetUp();
        assets = std::make_unique<AudioAssetStore>(clock, ids::secureRandom(), dataRoot());
        transitions = std::make_unique<MediaUploadJobRecoveryTransitions>(clock, ids::secureRandom(), scope, *assets);
    }

    void TearDown() override
    {
        // Taken down in reverse order of construction: the transitions were given the store by
        // reference, so they go first, and both go before the base fixture is torn down.
        transitions.reset();
        assets.reset();
        UploadLedgerTest::TearDown();
    }

    // Deletes by the row's database id, not by its mediaJobId. Table-driven tests call it at the
    // end of a case so that the next case can store "media_1" again without a leftover from the
    // previous one.
    void remove(const E &job)
    {
        LocalDatabase::instance().writeTxn(
            [&](db::WriteTxn &txn) { LocalDatabase::instance().collection<E>().remove(txn, job.id); });
    }

    // Declared before the transitions that are built from it, so it also outlives them when the
    // fixture is destroyed. Tests that need an account token activate it for "u1".
    UploadAccountScope scope;
    std::unique_ptr<AudioAssetStore> assets;
    std::unique_ptr<MediaUploadJobRecoveryTransitions> transitions;
};

// A hold moves the due time to the later of the current due time and now plus 300 seconds, cut to
// whole milliseconds. The release must bring back the former value with its microseconds, or no
// value at all.
TEST_F(MediaUploadJobRecoveryTransitionsTest,
    aHoldKeepsTheLaterDueTimeInWholeMillisecondsAndItsReleaseRestoresTheExactFormerValue)
{
    // Gives the clock a part below one millisecond, so that a hold which forgot to cut its result
    // would differ from the expected time.
    const time::Instant now = clock.now() + 456us;
    clock.setNow(now);
    const struct
    {
        const char *name;
        std::optional<time::Instant> due;
        // Expected hold time. With ten minutes to go the job's own time wins and only loses its
        // microseconds; with 60 s and 1 us to go, a past due time or none, now plus 300 s is later
        // and wins.
        time::Instant held;
    } cases[] = {
        { "due in ten minutes", now + 10min + 789us, time::Instant::fromMillis((now + 10min + 789us).millis()) },
        { "due in a minute", now + 1min + 1us, time::Instant::fromMillis((now + 300s).millis()) },
        { "due long ago", now - 1h, time::Instant::fromMillis((now + 300s).millis()) },
        { "no due time", std::nullopt, time::Instant::fromMillis((now + 300s).millis()) },
    };
    for (const auto &c : cases) {
        const E before = givenJob(QStringLiteral("media_1"), [&](E &job) {
            job.uploadState = QStringLiteral("transientFailed");
            job.nextAttemptAt = c.due;
        });
        const std::optional<UserDecisionHold> hold = transitions->holdForUserDecision("media_1");
        ASSERT_TRUE(hold) << c.name;
        // The hold carries both times: the former one to restore, and the held one by which the
        // release can tell that the row has not moved on.
        EXPECT_EQ(*hold, (UserDecisionHold { "media_1", c.due, c.held })) << c.name;
        EXPECT_EQ(row("media_1").nextAttemptAt, c.held) << c.name;

        transitions->releaseUserDecisionHoldFor(*hold);
        // Compares all of fieldsOf, not just the due time, so the pair of hold and release must
        // leave no other trace on the row.
        EXPECT_EQ(fieldsOf(row("media_1")), fieldsOf(before)) << c.name;
        remove(before);
    }
}

// A refused hold returns nullopt and writes nothing. The first two cases break the required
// transientFailed state, the third has a deletion under way, and the last has a lease that has not
// yet run out.
TEST_F(MediaUploadJobRecoveryTransitionsTest, onlyAFailedJobNoRunHoldsAndNothingDiscardsCanBeHeld)
{
    const struct
    {
        const char *name;
        std::function<void(E &)> change;
    } cases[] = {
        { "waiting", [](E &job) { job.uploadState = QStringLiteral("waiting"); } },
        { "waiting for the user", [](E &job) { job.uploadState = QStringLiteral("actionRequired"); } },
        { "being discarded", [](E &job) { job.deletionState = QStringLiteral("deleteRequested"); } },
        { "held by a live run",
            [&](E &job) {
                job.leaseOwner = QStringLiteral("coordinator_1");
                // One second ahead of the clock, so the lease still counts as live. The owner's
                // name alone would not show that, since a lease can be over while its owner is
                // still stored.
                job.leaseExpiresAt = clock.now() + 1s;
            } },
    };
    for (const auto &c : cases) {
        const E before = givenJob(QStringLiteral("media_1"), [&](E &job) {
            job.uploadState = QStringLiteral("transientFailed");
            job.nextAttemptAt = clock.now() + 5s;
            // Runs after the defaults, so a case can replace the transientFailed state that would
            // otherwise make the job eligible.
            c.change(job);
        });
        EXPECT_EQ(transitions->holdForUserDecision("media_1"), std::nullopt) << c.name;
        EXPECT_EQ(fieldsOf(row("media_1")), fieldsOf(before)) << c.name;
        remove(before);
    }
    // An unknown id is answered like an ineligible job, with nullopt and without an exception.
    EXPECT_EQ(transitions->holdForUserDecision("media_missing"), std::nullopt);
}

// The release is conditional: it restores the former due time only while the row is still as the
// hold left it. Otherwise a stale dialog would overwrite a newer decision.
TEST_F(MediaUploadJobRecoveryTransitionsTest, aReleaseLeavesAJobThatWasMovedOnWhileTheDialogWasOpen)
{
    const struct
    {
        const char *name;
        std::function<void(MediaUploadJobRecoveryTransitions &)> moveOn;
    } cases[] = {
        { "retried now", [](auto &t) { t.resumeTransientNow("media_1", std::nullopt); } },
        { "due at another time",
            [](auto &) {
                db::Database &database = LocalDatabase::instance();
                database.writeTxn([&](db::WriteTxn &txn) {
                    // The query needs no filter, because the loop below keeps just one job in the
                    // database at a time.
                    E job = *database.collection<E>().query().findFirst();
                    // The state stays transientFailed and the time differs by one millisecond,
                    // which is enough to show that the held time is compared exactly. The
                    // dereference relies on the hold having set a due time.
                    job.nextAttemptAt = *job.nextAttemptAt + 1ms;
                    database.collection<E>().put(txn, job);
                });
            } },
        { "given to the user",
            [](auto &) {
                db::Database &database = LocalDatabase::instance();
                database.writeTxn([&](db::WriteTxn &txn) {
                    E job = *database.collection<E>().query().findFirst();
                    // Here the due time still equals the held one, so the changed state alone has
                    // to stop the release.
                    job.uploadState = QStringLiteral("actionRequired");
                    database.collection<E>().put(txn, job);
                });
            } },
    };
    for (const auto &c : cases) {
        givenJob(QStringLiteral("media_1"), [&](E &job) {
            job.uploadState = QStringLiteral("transientFailed");
            job.nextAttemptAt = clock.now() + 20s;
        });
        const std::optional<UserDecisionHold> hold = transitions->holdForUserDecision("media_1");
        ASSERT_TRUE(hold) << c.name;
        c.moveOn(*transitions);
        // Read after the move and before the release, so the comparison below isolates what the
        // release does.
        const E moved = row("media_1");
        transitions->releaseUserDecisionHoldFor(*hold);
        EXPECT_EQ(fieldsOf(row("media_1")), fieldsOf(moved)) << c.name;
        remove(moved);
    }
}

// Retry now turns transientFailed into waiting, clears the due time, the execution id and the last
// error, and leaves the attempt count at 4, so earlier failures are not forgotten.
TEST_F(MediaUploadJobRecoveryTransitionsTest, retryNowQueuesAFailedJobAndKeepsItsFailureCount)
{
    givenJob(QStringLiteral("media_1"), [&](E &job) {
        job.uploadState = QStringLiteral("transientFailed");
        job.uploadAttemptCount = 4;
        job.nextAttemptAt = clock.now() + 80s;
        job.executionAttemptId = QStringLiteral("exec_1");
        job.lastError = QStringLiteral("연결 끊김");
        job.title = QStringLiteral("원래 제목");
    });
    // Spaces only count as no title, so the call must not blank out the stored one.
    transitions->resumeTransientNow("media_1", QStringLiteral("   "));
    E job = row("media_1");
    EXPECT_EQ(job.uploadState.value(), QStringLiteral("waiting"));
    EXPECT_EQ(job.uploadAttemptCount, 4);
    EXPECT_EQ(job.nextAttemptAt, std::nullopt);
    EXPECT_EQ(job.executionAttemptId, std::nullopt);
    EXPECT_EQ(job.lastError, std::nullopt);
    EXPECT_EQ(job.title, QStringLiteral("원래 제목")) << "a blank title keeps the stored one";

    const E waiting = row("media_1");
    // The job is already waiting, so the whole call is refused. The title here is a usable one,
    // which proves that not even the title is written for a job in another state.
    transitions->resumeTransientNow("media_1", QStringLiteral(" 새 제목 "));
    EXPECT_EQ(fieldsOf(row("media_1")), fieldsOf(waiting)) << "only a failed job is retried now";
}

// The rest to send is size × (total − uploaded) / total in whole bytes. Free space must exceed
// twice that rest plus 20,971,520 bytes; being equal is not enough.
TEST_F(MediaUploadJobRecoveryTransitionsTest, aStorageRequeueNeedsTwiceTheRestToSendPlusTwentyMebibytes)
{
    const struct
    {
        const char *name;
        // For 100,000,000 bytes the bound is 200,000,000 + 20,971,520 = 220,971,520, so one byte
        // more requeues the job. With 400,000,000 bytes and 3 of 4 chunks sent the rest is also
        // 100,000,000, which gives the same bound.
        std::int64_t size;
        std::int64_t uploaded;
        // Zero means that no chunk count is known yet. The whole file then counts as still to
        // send, and there is no division by zero.
        std::int64_t total;
        // In the last case the bound is 2 × 666 + 20,971,520 = 20,972,852 and one byte more is
        // free. Rounding the rest up to 667 would raise the bound to 20,972,854 and refuse the
        // job, so the case pins down the truncation.
        std::int64_t freeBytes;
        bool requeued;
    } cases[] = {
        { "100,000,000 bytes to send, exactly the margin free", 100000000, 0, 0, 220971520, false },
        { "100,000,000 bytes to send, one byte more free", 100000000, 0, 0, 220971521, true },
        { "a quarter of 400,000,000 bytes left", 400000000, 3, 4, 220971521, true },
        { "a quarter of 400,000,000 bytes left, exactly the margin", 400000000, 3, 4, 220971520, false },
        // 1000 × 2 / 3 = 666 bytes, truncated.
        { "the rest is truncated", 1000, 1, 3, 2 * 666 + 20971521, true },
    };
    for (const auto &c : cases) {
        const E before = givenJob(QStringLiteral("media_1"), [&](E &job) {
            job.uploadState = QStringLiteral("actionRequired");
            job.actionRequiredReason = QStringLiteral("storageRequired");
            job.lastError = QStringLiteral("기기 저장공간이 부족해요. 공간을 비우면 이어서 올려요.");
            job.fileSizeBytes = c.size;
            job.uploadedChunks = c.uploaded;
            job.totalChunks = c.total;
        });
        transitions->requeueStorageRequired("u1", { .freeBytes = c.freeBytes });
        const E job = row("media_1");
        // A requeue also resets the reason to "none" and drops the stored message, so the waiting
        // job no longer shows why it had stopped. A refusal leaves the row untouched.
        if (c.requeued) {
            EXPECT_EQ(job.uploadState.value(), QStringLiteral("waiting")) << c.name;
            EXPECT_EQ(job.actionRequiredReason.value(), QStringLiteral("none")) << c.name;
            EXPECT_EQ(job.lastError, std::nullopt) << c.name;
        } else {
            EXPECT_EQ(fieldsOf(job), fieldsOf(before)) << c.name;
        }
        remove(job);
    }
}

// The job must belong to the given owner, be stopped for storageRequired, still have its local
// file and have no deletion under way. One row breaks each of these conditions, while media_1 and
// media_2 meet them all.
TEST_F(MediaUploadJobRecoveryTransitionsTest, aStorageRequeueTakesOnlyTheOwnersStorageStopsThatStillHaveTheirFile)
{
    const auto storageStop = [](E &job) {
        job.uploadState = QStringLiteral("actionRequired");
        job.actionRequiredReason = QStringLiteral("storageRequired");
    };
    givenJob(QStringLiteral("media_1"), storageStop);
    givenJob(QStringLiteral("media_2"), storageStop);
    givenJob(QStringLiteral("media_other"), [&](E &job) {
        storageStop(job);
        job.ownerUserId = QStringLiteral("u2");
    });
    givenJob(QStringLiteral("media_gone"), [&](E &job) {
        storageStop(job);
        job.localState = QStringLiteral("missing");
    });
    givenJob(QStringLiteral("media_discarded"), [&](E &job) {
        storageStop(job);
        job.deletionState = QStringLiteral("localDeletePending");
    });
    // Same state as the storage stops but for another reason; free space does not answer a consent
    // question, so this job must stay with the user.
    givenJob(QStringLiteral("media_consent"), [](E &job) {
        job.uploadState = QStringLiteral("actionRequired");
        job.actionRequiredReason = QStringLiteral("aiConsentRequired");
    });

    // With neither a free-space figure nor a chosen job there is no ground for a requeue, so the
    // call changes nothing.
    transitions->requeueStorageRequired("u1", {});
    EXPECT_EQ(row("media_1").uploadState.value(), QStringLiteral("actionRequired")) << "nothing to decide by";
    // The free space is ample, so only the empty owner can be what stops this call. The 64-bit
    // type is needed because shifting a plain int by 40 would overflow.
    transitions->requeueStorageRequired(QString(), { .freeBytes = std::int64_t { 1 } << 40 });
    EXPECT_EQ(row("media_1").uploadState.value(), QStringLiteral("actionRequired")) << "no owner";

    // Naming one job requeues it without any free-space figure, and leaves the owner's other
    // storage stop alone.
    transitions->requeueStorageRequired("u1", { .onlyMediaJobId = QStringLiteral("media_2") });
    EXPECT_EQ(row("media_1").uploadState.value(), QStringLiteral("actionRequired"));
    EXPECT_EQ(row("media_2").uploadState.value(), QStringLiteral("waiting"));

    transitions->requeueStorageRequired("u1", { .freeBytes = std::int64_t { 1 } << 40 });
    EXPECT_EQ(row("media_1").uploadState.value(), QStringLiteral("waiting"));
    // These rows were present during the owner-wide requeue above with plenty of space, so it is
    // their owner, file, deletion state or reason that kept them back.
    for (const char *id : { "media_other", "media_gone", "media_discarded", "media_consent" })
        EXPECT_EQ(row(id).uploadState.value(), QStringLiteral("actionRequired")) << id;
}

// Fills the fields of a finished attempt with values that differ from their reset state, so a test
// can see for each whether it was cleared or kept. It works on a copy, which callers assign back
// to the row.
E withOldAttempt(E job)
{
    job.uploadState = QStringLiteral("actionRequired");
    job.actionRequiredReason = QStringLiteral("duplicateDecision");
    job.processingAttemptId = QStringLiteral("pa_media_1_1_a");
    job.executionAttemptId = QStringLiteral("exec_1");
    job.serverUploadId = QStringLiteral("up_1");
    job.sessionGeneration = 2;
    job.uploadedChunks = 3;
    job.totalChunks = 3;
    job.serverTaskId = QStringLiteral("task_1");
    job.serverState = QStringLiteral("finalizing");
    job.serverSightedAt = time::Instant::fromSeconds(1);
    job.duplicateExistingTaskId = QStringLiteral("task_0");
    job.uploadAttemptCount = 3;
    job.lastError = QStringLiteral("이미 올린 파일이에요.");
    return job;
}

// With no clean-up pending, the retry wipes every trace of the old attempt and session. With
// remoteCleanupPending it still queues the job and clears the execution id and error, but keeps
// the session's fields and the due time.
TEST_F(MediaUploadJobRecoveryTransitionsTest,
    aRetryAsNewProcessingForgetsTheOldAttemptUnlessItsSessionIsStillToBeCancelled)
{
    const UploadAccountScopeToken token = scope.activate("u1");
    givenJob(QStringLiteral("media_1"), [](E &job) { job = withOldAttempt(job); });
    // The token and the expected reason both match here, so the request goes through and its
    // options are applied; the title is trimmed before it is stored.
    ASSERT_TRUE(transitions->retryAsNewProcessing("media_1",
        { .accountToken = token,
            .expectedReason = MediaJobActionRequiredReason::DuplicateDecision,
            .forceReprocess = true,
            .title = QStringLiteral("  다시 올린 강의 ") }));
    E job = row("media_1");
    EXPECT_EQ(job.uploadState.value(), QStringLiteral("waiting"));
    EXPECT_EQ(job.actionRequiredReason.value(), QStringLiteral("none"));
    EXPECT_TRUE(job.forceReprocess);
    EXPECT_EQ(job.title, QStringLiteral("다시 올린 강의"));
    EXPECT_EQ(job.processingAttemptId, std::nullopt);
    EXPECT_EQ(job.executionAttemptId, std::nullopt);
    EXPECT_EQ(job.serverUploadId, std::nullopt);
    EXPECT_EQ(job.sessionGeneration, 0);
    // The three counters started at 3 each, so none of them may survive. Unlike retry now, this
    // path starts the failure count again.
    EXPECT_EQ(job.uploadedChunks + job.totalChunks + job.uploadAttemptCount, 0);
    EXPECT_EQ(job.serverTaskId, std::nullopt);
    EXPECT_EQ(job.serverState.value(), QStringLiteral("none"));
    EXPECT_EQ(job.serverSightedAt, std::nullopt);
    EXPECT_EQ(job.duplicateExistingTaskId, std::nullopt);
    EXPECT_EQ(job.lastError, std::nullopt);

    // The clean-up finds the old session through these fields, so they stay.
    givenJob(QStringLiteral("media_2"), [&](E &job) {
        job = withOldAttempt(job);
        job.deletionState = QStringLiteral("remoteCleanupPending");
        // A due time a minute away, to show below that the retry does not bring forward the time
        // already set.
        job.nextAttemptAt = clock.now() + 60s;
    });
    // Called without options: no token, no expected reason and no forced reprocessing. The refusal
    // test below meets the same pending clean-up with an expected reason given, and there the
    // retry is turned down.
    ASSERT_TRUE(transitions->retryAsNewProcessing("media_2"));
    job = row("media_2");
    EXPECT_EQ(job.uploadState.value(), QStringLiteral("waiting"));
    EXPECT_EQ(job.executionAttemptId, std::nullopt);
    EXPECT_EQ(job.lastError, std::nullopt);
    EXPECT_EQ(job.processingAttemptId, QStringLiteral("pa_media_1_1_a"));
    EXPECT_EQ(job.serverUploadId, QStringLiteral("up_1"));
    EXPECT_EQ(job.sessionGeneration, 2);
    // In this branch only the execution id and the error are dropped; the old due time stays in
    // force although the job is waiting.
    EXPECT_EQ(job.nextAttemptAt, clock.now() + 60s);
    EXPECT_FALSE(job.forceReprocess);
}

// Each case starts from a job that could be retried and breaks one condition, either in the row or
// in the request. The call must return false and leave the row as it was.
TEST_F(MediaUploadJobRecoveryTransitionsTest, aRetryAsNewProcessingIsRefusedForAJobThatIsNotTheOneTheUserSaw)
{
    const UploadAccountScopeToken token = scope.activate("u1");
    const struct
    {
        const char *name;
        std::function<void(E &)> change;
        std::function<RetryAsNewProcessing()> retry;
    } cases[] = {
        { "another reason", [](E &) {},
            [] { return RetryAsNewProcessing { .expectedReason = MediaJobActionRequiredReason::AiConsentRequired }; } },
        { "being cleaned up", [](E &job) { job.deletionState = QStringLiteral("remoteCleanupPending"); },
            [] { return RetryAsNewProcessing { .expectedReason = MediaJobActionRequiredReason::DuplicateDecision }; } },
        { "its file gone", [](E &job) { job.localState = QStringLiteral("missing"); },
            [] { return RetryAsNewProcessing { .expectedReason = MediaJobActionRequiredReason::DuplicateDecision }; } },
        { "held by a live run",
            [&](E &job) {
                job.leaseOwner = QStringLiteral("coordinator_1");
                // The lease runs for one more second, so a run may still be working on this job
                // and the retry must not pull it away.
                job.leaseExpiresAt = clock.now() + 1s;
            },
            [] { return RetryAsNewProcessing { .expectedReason = MediaJobActionRequiredReason::DuplicateDecision }; } },
        { "another account's job", [](E &job) { job.ownerUserId = QStringLiteral("u2"); },
            [&] { return RetryAsNewProcessing { .accountToken = token }; } },
        { "a stale account token", [](E &) {},
            [&] {
                // The user is the right one and only the generation is one behind, so a token from
                // an earlier activation is refused even for the same account.
                return RetryAsNewProcessing { .accountToken = UploadAccountScopeToken { "u1", token.generation - 1 } };
            } },
    };
    for (const auto &c : cases) {
        const E before = givenJob(QStringLiteral("media_1"), [&](E &job) {
            // The old attempt goes in first and the case's change after it, as the assignment
            // would otherwise overwrite the change.
            job = withOldAttempt(job);
            c.change(job);
        });
        EXPECT_FALSE(transitions->retryAsNewProcessing("media_1", c.retry())) << c.name;
        EXPECT_EQ(fieldsOf(row("media_1")), fieldsOf(before)) << c.name;
        remove(before);
    }
    EXPECT_FALSE(transitions->retryAsNewProcessing("media_missing"));
}

// Builds the snapshot a recovery would have taken of this row. A missing owner or processing
// attempt becomes an empty string, while the execution id, upload id and task id stay optional. It
// serves both as input to a verdict and as the expected candidate.
MediaUploadAttemptRecoverySnapshot snapshotOf(const E &job)
{
    return { .mediaJobId = job.mediaJobId.value(),
        .ownerUserId = job.ownerUserId.value_or(QString()),
        .sourceKind = job.sourceKind.value(),
        .localPath = job.localPath.value(),
        .uploadState = job.uploadState.value(),
        .originalFilename = job.originalFilename,
        .processingAttemptId = job.processingAttemptId.value_or(QString()),
        .executionAttemptId = job.executionAttemptId,
        .serverUploadId = job.serverUploadId,
        .sessionGeneration = job.sessionGeneration,
        .serverTaskId = job.serverTaskId };
}

// A job in the middle of finalising, with a session of generation 2, all 3 chunks sent and no task
// id set here. Its fields are filled so that a verdict's resets can be told from values it keeps.
E recoveringJob(E job)
{
    job.uploadState = QStringLiteral("finalizing");
    job.processingAttemptId = QStringLiteral("pa_media_1_1_a");
    job.executionAttemptId = QStringLiteral("exec_1");
    job.serverUploadId = QStringLiteral("up_1");
    job.sessionGeneration = 2;
    job.uploadedChunks = 3;
    job.totalChunks = 3;
    job.serverState = QStringLiteral("finalizing");
    job.lastError = QStringLiteral("확인 중");
    job.uploadAttemptCount = 1;
    return job;
}

// The action picks the new state and the verdict supplies what the server knows. Where the verdict
// leaves out a status, the action has its own default: queued for a completion, uploading for a
// resumed session.
TEST_F(MediaUploadJobRecoveryTransitionsTest, eachRecoveryVerdictSettlesTheJobAsTheServerSeesIt)
{
    const time::Instant now = clock.now();
    const struct
    {
        const char *name;
        Action action;
        AttemptRecoveryVerdict verdict;
        std::function<void(const E &)> expect;
    } cases[] = {
        { "complete with the task's state", Action::Complete,
            { .serverStatus = QStringLiteral("processing"), .serverTaskId = QStringLiteral("task_9") },
            [](const E &job) {
                EXPECT_EQ(job.uploadState.value(), QStringLiteral("completed"));
                EXPECT_EQ(job.serverState.value(), QStringLiteral("processing"));
                EXPECT_EQ(job.serverTaskId, QStringLiteral("task_9"));
                // A completed job no longer needs its attempt id, and losing it also takes the job
                // off the candidate list. The upload id is kept.
                EXPECT_EQ(job.processingAttemptId, std::nullopt);
                EXPECT_EQ(job.serverUploadId, QStringLiteral("up_1"));
            } },
        { "complete without a state", Action::Complete, { .serverTaskId = QStringLiteral("task_9") },
            [](const E &job) { EXPECT_EQ(job.serverState.value(), QStringLiteral("queued")); } },
        { "resume a session the server names", Action::Resume,
            { .activeUploadId = QStringLiteral("up_2"), .retryAfter = 30s, .sessionGeneration = 3 },
            [&](const E &job) {
                EXPECT_EQ(job.uploadState.value(), QStringLiteral("waiting"));
                EXPECT_EQ(job.serverUploadId, QStringLiteral("up_2"));
                EXPECT_EQ(job.sessionGeneration, 3);
                EXPECT_EQ(job.serverState.value(), QStringLiteral("uploading"));
                // The verdict's 30 s are counted from the current time. The case below gives no
                // delay and expects no due time at all, so that job can run at once.
                EXPECT_EQ(job.nextAttemptAt, now + 30s);
                EXPECT_EQ(job.processingAttemptId, QStringLiteral("pa_media_1_1_a"));
            } },
        { "resume without a session id", Action::Resume, { .serverStatus = QStringLiteral("queued") },
            [](const E &job) {
                EXPECT_EQ(job.uploadState.value(), QStringLiteral("waiting"));
                // The verdict names no session, so the stored "up_1" is dropped rather than kept,
                // while the generation stays at 2.
                EXPECT_EQ(job.serverUploadId, std::nullopt);
                EXPECT_EQ(job.sessionGeneration, 2);
                EXPECT_EQ(job.serverState.value(), QStringLiteral("queued"));
                EXPECT_EQ(job.nextAttemptAt, std::nullopt);
            } },
        { "follow the finalisation", Action::Finalizing, { .serverTaskId = QStringLiteral("task_9") },
            [](const E &job) {
                EXPECT_EQ(job.uploadState.value(), QStringLiteral("finalizing"));
                EXPECT_EQ(job.serverState.value(), QStringLiteral("finalizing"));
                // Following a finalisation keeps the session and only adds the task id the server
                // has named.
                EXPECT_EQ(job.serverUploadId, QStringLiteral("up_1"));
                EXPECT_EQ(job.serverTaskId, QStringLiteral("task_9"));
            } },
        { "a restart the server rejected", Action::Restart,
            { .rejectionMessage = QStringLiteral("파일을 확인한 뒤 다시 올려주세요."),
                .rejectionReason = MediaJobActionRequiredReason::FileInvalid },
            [](const E &job) {
                // A rejection reason turns the restart into a stop for the user. The attempt and
                // session ids stay, unlike in the fresh start below.
                EXPECT_EQ(job.uploadState.value(), QStringLiteral("actionRequired"));
                EXPECT_EQ(job.actionRequiredReason.value(), QStringLiteral("fileInvalid"));
                EXPECT_EQ(job.lastError, QStringLiteral("파일을 확인한 뒤 다시 올려주세요."));
                EXPECT_EQ(job.processingAttemptId, QStringLiteral("pa_media_1_1_a"));
                EXPECT_EQ(job.serverUploadId, QStringLiteral("up_1"));
            } },
        { "a fresh start", Action::Restart, {},
            [](const E &job) {
                EXPECT_EQ(job.uploadState.value(), QStringLiteral("waiting"));
                // A fresh start creates a new attempt id that again begins with the job's id but
                // differs from the old one, so the two attempts can be told apart.
                EXPECT_TRUE(job.processingAttemptId.value_or(QString()).startsWith(QStringLiteral("pa_media_1_")));
                EXPECT_NE(job.processingAttemptId, QStringLiteral("pa_media_1_1_a"));
                EXPECT_EQ(job.serverUploadId, std::nullopt);
                EXPECT_EQ(job.sessionGeneration + job.uploadedChunks + job.totalChunks, 0);
                EXPECT_EQ(job.serverState.value(), QStringLiteral("none"));
                EXPECT_EQ(job.lastError, std::nullopt);
            } },
        { "the file is gone", Action::ActionRequired, {},
            [](const E &job) {
                EXPECT_EQ(job.uploadState.value(), QStringLiteral("actionRequired"));
                // This action with an empty verdict means a missing file: it marks the local copy
                // missing as well, stores its own reason and message, and forgets the attempt.
                EXPECT_EQ(job.localState.value(), QStringLiteral("missing"));
                EXPECT_EQ(job.actionRequiredReason.value(), QStringLiteral("fileMissing"));
                EXPECT_EQ(job.lastError, QStringLiteral("로컬 원본 파일을 찾지 못했어요."));
                EXPECT_EQ(job.processingAttemptId, std::nullopt);
                EXPECT_EQ(job.serverUploadId, std::nullopt);
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const E before = givenJob(QStringLiteral("media_1"), [](E &job) { job = recoveringJob(job); });
        ASSERT_TRUE(transitions->applyAttemptRecoveryIfCurrent(c.action, snapshotOf(before), c.verdict));
        const E job = row("media_1");
        // Common to every action: after the verdict the row names no execution and no lease, so
        // the next run can claim it.
        EXPECT_EQ(job.executionAttemptId, std::nullopt);
        EXPECT_EQ(job.leaseOwner, std::nullopt);
        EXPECT_EQ(job.leaseExpiresAt, std::nullopt);
        c.expect(job);
        remove(job);
    }
}

// A verdict is applied only if the row still matches the snapshot it was reached for, no live
// lease or deletion is in the way, and the token and expected reason hold. Otherwise the call
// returns false and writes nothing.
TEST_F(MediaUploadJobRecoveryTransitionsTest, aRecoveryVerdictForAJobThatMovedOnWritesNothing)
{
    const UploadAccountScopeToken token = scope.activate("u1");
    const struct
    {
        const char *name;
        std::function<void(E &)> change;
        // Spoils the request instead of the row, for cases where the stored job is unchanged but
        // the snapshot or verdict does not fit it.
        std::function<void(MediaUploadAttemptRecoverySnapshot &, AttemptRecoveryVerdict &)> ask;
        // Set where only a completion lacks what it needs. A restart needs no task id, so it would
        // go through and is not tried.
        bool onlyCompletionRefused = false;
    } cases[] = {
        { "a new run claimed it", [](E &job) { job.executionAttemptId = QStringLiteral("exec_2"); },
            [](auto &, auto &) {} },
        { "its state changed", [](E &job) { job.uploadState = QStringLiteral("transientFailed"); },
            [](auto &, auto &) {} },
        { "another session", [](E &job) { job.sessionGeneration = 3; }, [](auto &, auto &) {} },
        { "a task arrived meanwhile", [](E &job) { job.serverTaskId = QStringLiteral("task_1"); },
            [](auto &, auto &) {} },
        { "another owner in the snapshot", [](E &) {},
            [](auto &snapshot, auto &) { snapshot.ownerUserId = QStringLiteral("u2"); } },
        { "a live run holds it",
            [&](E &job) {
                job.leaseOwner = QStringLiteral("coordinator_1");
                job.leaseExpiresAt = clock.now() + 1s;
            },
            [](auto &, auto &) {} },
        { "being cleaned up", [](E &job) { job.deletionState = QStringLiteral("remoteCleanupPending"); },
            [](auto &, auto &) {} },
        { "a stale account token", [](E &) {},
            [&](auto &, auto &verdict) {
                // The generation is one ahead this time: tokens must match exactly, not merely be
                // recent enough.
                verdict.accountToken = UploadAccountScopeToken { "u1", token.generation + 1 };
            } },
        { "another reason than expected", [](E &) {},
            [](auto &, auto &verdict) {
                verdict.expectedActionRequiredReason = MediaJobActionRequiredReason::AuthRequired;
            } },
        { "complete without a task id", [](E &) {}, [](auto &, auto &verdict) { verdict.serverTaskId = QString(); },
            true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const E seen = givenJob(QStringLiteral("media_1"), [](E &job) { job = recoveringJob(job); });
        MediaUploadAttemptRecoverySnapshot snapshot = snapshotOf(seen);
        // Valid as it stands, with the current token and a task id, so the one thing a case
        // changes is the reason for the refusal.
        AttemptRecoveryVerdict verdict { .accountToken = token, .serverTaskId = QStringLiteral("task_9") };
        c.ask(snapshot, verdict);
        // Stores the job a second time, starting from the row the snapshot was taken of. This
        // plays the write that happened between reading the job and applying the verdict.
        const E before = givenJob(QStringLiteral("media_1"), [&](E &job) {
            job = seen;
            c.change(job);
        });
        EXPECT_FALSE(transitions->applyAttemptRecoveryIfCurrent(Action::Complete, snapshot, verdict));
        // The same snapshot and verdict can be used again, because the refused completion before
        // it must have left the row alone.
        if (!c.onlyCompletionRefused)
            EXPECT_FALSE(transitions->applyAttemptRecoveryIfCurrent(Action::Restart, snapshot, verdict));
        EXPECT_EQ(fieldsOf(row("media_1")), fieldsOf(before));
        remove(before);
    }
}

// Completing a job that has an asset also links that asset to the server task. If the link cannot
// be made, the call throws and the job keeps its former state, so no job is completed without its
// link.
TEST_F(MediaUploadJobRecoveryTransitionsTest, aRecoveredCompletionLinksTheRecordingOrLeavesTheJobWhenTheLinkIsRefused)
{
    // The asset is created for "u1", the owner the jobs have by default, so the link can be made.
    const QString assetId = assets->createRecordingAsset(QStringLiteral("u1")).assetId.value();
    const E linked = givenJob(QStringLiteral("media_1"), [&](E &job) {
        job = recoveringJob(job);
        job.assetId = assetId;
    });
    ASSERT_TRUE(transitions->applyAttemptRecoveryIfCurrent(
        Action::Complete, snapshotOf(linked), { .serverTaskId = QStringLiteral("task_1") }));
    EXPECT_EQ(row("media_1").uploadState.value(), QStringLiteral("completed"));
    const std::vector<MediaAssetLinkEntity> links
        = LocalDatabase::instance().collection<MediaAssetLinkEntity>().query().findAll();
    // Exactly one link must exist, of kind "lecture" and pointing to the task named in the
    // verdict.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].kind.value(), QStringLiteral("lecture"));
    EXPECT_EQ(links[0].referenceId.value(), QStringLiteral("task_1"));

    const E refused = givenJob(QStringLiteral("media_2"), [&](E &job) {
        job = recoveringJob(job);
        // No asset with this id is created in this test, so there is nothing to link to.
        job.assetId = QStringLiteral("0123456789abcdef0123456789abcdef");
    });
    EXPECT_THROW(transitions->applyAttemptRecoveryIfCurrent(
                     Action::Complete, snapshotOf(refused), { .serverTaskId = QStringLiteral("task_2") }),
        MediaAssetStateError);
    // The exception must leave nothing half done: state, attempt and session are all as they were
    // before the call.
    EXPECT_EQ(fieldsOf(row("media_2")), fieldsOf(refused));
}

// A candidate belongs to the owner, has a non-empty attempt id, is not with the user or paused,
// has no deletion under way and no live lease. A completed job counts only while it lacks a task
// id.
TEST_F(MediaUploadJobRecoveryTransitionsTest, recoveryCandidatesAreTheOwnersAttemptsNoRunHoldsAndTheServerHasNotSettled)
{
    const struct
    {
        const char *id;
        std::function<void(E &)> change;
        bool candidate;
    } cases[] = {
        { "media_waiting", [](E &job) { job.uploadState = QStringLiteral("waiting"); }, true },
        { "media_finalizing", [](E &) {}, true },
        { "media_completed_without_task", [](E &job) { job.uploadState = QStringLiteral("completed"); }, true },
        { "media_lease_over",
            [&](E &job) {
                job.leaseOwner = QStringLiteral("coordinator_1");
                // A lease that ends exactly now is already over, so the job is a candidate; the
                // last case ends one microsecond later and is still held. Together they fix the
                // boundary.
                job.leaseExpiresAt = clock.now();
            },
            true },
        { "media_completed_with_task",
            [](E &job) {
                job.uploadState = QStringLiteral("completed");
                job.serverTaskId = QStringLiteral("task_1");
            },
            false },
        { "media_action_required", [](E &job) { job.uploadState = QStringLiteral("actionRequired"); }, false },
        { "media_paused", [](E &job) { job.uploadState = QStringLiteral("paused"); }, false },
        { "media_no_attempt", [](E &job) { job.processingAttemptId.reset(); }, false },
        { "media_empty_attempt", [](E &job) { job.processingAttemptId = QString(); }, false },
        { "media_cleanup", [](E &job) { job.deletionState = QStringLiteral("remoteCleanupPending"); }, false },
        { "media_other_owner", [](E &job) { job.ownerUserId = QStringLiteral("u2"); }, false },
        { "media_live_run",
            [&](E &job) {
                job.leaseOwner = QStringLiteral("coordinator_1");
                job.leaseExpiresAt = clock.now() + 1us;
            },
            false },
    };
    // Filled in the order the rows are stored. List equality minds the order, so the candidates
    // must come back in that same order.
    QList<MediaUploadAttemptRecoverySnapshot> expected;
    for (const auto &c : cases) {
        const E job = givenJob(QString::fromLatin1(c.id), [&](E &job) {
            // The common attempt is laid down first, then the case's change, so a case can also
            // take fields away again, such as the attempt id.
            job = recoveringJob(job);
            job.originalFilename = QStringLiteral("강의.m4a");
            c.change(job);
        });
        if (c.candidate)
            expected << snapshotOf(job);
    }
    EXPECT_EQ(transitions->getAttemptRecoveryCandidates("u1"), expected);
    // An empty owner matches nobody; the candidates stored above must not leak out through it.
    EXPECT_TRUE(transitions->getAttemptRecoveryCandidates(QString()).isEmpty());
}

} // namespace
} // namespace tavoni
