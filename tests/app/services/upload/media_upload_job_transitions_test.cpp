/*
 * Checks how upload jobs change in the local database. A claim gives a due job an execution
 * attempt id and a lease; that id is the fence which later writes of the run must present, and
 * failure, restart, completion or quiescing gives the lease up. What the lecture list reports
 * reaches a job through its processing attempt id instead, without a fence. The tests store a row,
 * make one call and read the row back, and where a call is refused they compare its fields with
 * those from before. The fixture's clock moves only when told to, so due times and lease ends can
 * be compared exactly.
 */
#include "app/data/media_asset_link_entity.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_upload_job_rules.h"
#include "app/services/upload/media_upload_job_transitions.h"
#include "app/services/upload/upload_ledger_error.h"
#include "tests/app/services/upload/upload_ledger_fixture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using E = MediaUploadJobEntity;

// Adds the two objects under test to the ledger fixture, which supplies the clock, the data
// directory, the stored rows and the jitter draw.
class MediaUploadJobTransitionsTest : public test::UploadLedgerTest
{
protected:
    void SetUp() override
    {
        // The base class has to be set up first, because the objects below are built from its
        // clock and data root.
        UploadLedgerTest::SetUp();
        assets = std::make_unique<AudioAssetStore>(clock, ids::secureRandom(), dataRoot());
        // The transitions work with this same asset store, so a recording created through `assets`
        // is the one a completion links.
        transitions = std::make_unique<MediaUploadJobTransitions>(clock, ids::secureRandom(), *assets);
    }

    void TearDown() override
    {
        // Taken down in the reverse order of construction, since the transitions were given the
        // store and both use what the base class is about to remove.
        transitions.reset();
        assets.reset();
        UploadLedgerTest::TearDown();
    }

    std::unique_ptr<AudioAssetStore> assets;
    std::unique_ptr<MediaUploadJobTransitions> transitions;
};

// A queued row needs the right owner, an available file, no deletion in progress, a due time that
// is absent or reached, and no lease still running. A row in a locked state can be taken over only
// if it names a holder and the lease ended before now. A lease ending exactly now still blocks
// both kinds, so the holder keeps its last instant. Due times are inclusive instead: one equal to
// now is claimable.
TEST_F(MediaUploadJobTransitionsTest, aClaimTakesOnlyTheOwnersDueQueuedRowsOrLockedRowsWhoseLeaseRanOut)
{
    // Read once for the whole table; the clock stands still, so the claims below happen at this
    // very instant.
    const time::Instant now = clock.now();
    const struct
    {
        const char *name;
        std::function<void(E &)> change;
        bool claimed;
    } cases[] = {
        { "waiting", [](E &) {}, true },
        { "failed for now and due", [](E &job) { job.uploadState = QStringLiteral("transientFailed"); }, true },
        { "due exactly now", [&](E &job) { job.nextAttemptAt = now; }, true },
        { "due a second from now", [&](E &job) { job.nextAttemptAt = now + 1s; }, false },
        { "another owner", [](E &job) { job.ownerUserId = QStringLiteral("u2"); }, false },
        { "no owner", [](E &job) { job.ownerUserId.reset(); }, false },
        { "the file still being copied", [](E &job) { job.localState = QStringLiteral("acquiring"); }, false },
        { "its remote session being cleaned up",
            [](E &job) { job.deletionState = QStringLiteral("remoteCleanupPending"); }, false },
        { "waiting for the user", [](E &job) { job.uploadState = QStringLiteral("actionRequired"); }, false },
        { "completed", [](E &job) { job.uploadState = QStringLiteral("completed"); }, false },
        { "paused", [](E &job) { job.uploadState = QStringLiteral("paused"); }, false },
        { "uploading, lease ended a microsecond ago",
            [&](E &job) {
                // This is how a run that died looks: still uploading, with a holder that has
                // stopped renewing.
                job.uploadState = QStringLiteral("uploading");
                job.leaseOwner = QStringLiteral("coordinator_0");
                job.leaseExpiresAt = now - 1us;
            },
            true },
        { "uploading, lease ending exactly now",
            [&](E &job) {
                job.uploadState = QStringLiteral("uploading");
                job.leaseOwner = QStringLiteral("coordinator_0");
                job.leaseExpiresAt = now;
            },
            false },
        { "uploading without any lease", [](E &job) { job.uploadState = QStringLiteral("uploading"); }, false },
        { "finalizing with a lease end but no holder",
            [&](E &job) {
                // An end without a holder does not prove that a run was here and gave up, so the
                // row is not taken over.
                job.uploadState = QStringLiteral("finalizing");
                job.leaseExpiresAt = now - 1s;
            },
            false },
        { "waiting under a live lease",
            [&](E &job) {
                job.leaseOwner = QStringLiteral("coordinator_0");
                job.leaseExpiresAt = now + 1s;
            },
            false },
        { "waiting under a lease ending exactly now",
            [&](E &job) {
                job.leaseOwner = QStringLiteral("coordinator_0");
                job.leaseExpiresAt = now;
            },
            false },
    };
    int n = 0;
    for (const auto &c : cases) {
        // A new id per case keeps the rows apart in failure messages.
        const QString id = QStringLiteral("media_%1_a").arg(++n);
        // The count and the error are set after the case's own change, so a claim always has an
        // error to clear and a count to leave alone.
        const E before = givenJob(id, [&](E &job) {
            c.change(job);
            job.uploadAttemptCount = 2;
            job.lastError = QStringLiteral("이전 실패");
        });
        const std::optional<E> claimed = transitions->claimNextRunnable(QStringLiteral("coordinator_9"), "u1");
        EXPECT_EQ(claimed.has_value(), c.claimed) << c.name;
        if (!claimed) {
            // A refused claim must not touch the row at all, not even its old error.
            EXPECT_EQ(fieldsOf(row(id)), fieldsOf(before)) << c.name;
            // The row has to go before the next case; a claim picks from the whole table, and a
            // leftover row could be claimed in place of the one under test.
            LocalDatabase::instance().writeTxn(
                [&](db::WriteTxn &txn) { LocalDatabase::instance().collection<E>().remove(txn, before.id); });
            continue;
        }
        const E stored = row(id);
        // The returned job must equal the stored one, because the run goes on working with the
        // returned copy and its new fence.
        EXPECT_EQ(fieldsOf(stored), fieldsOf(*claimed)) << c.name;
        EXPECT_EQ(stored.uploadState.value(), QStringLiteral("preparing")) << c.name;
        // The id carries the claim time in milliseconds followed by one to eight hex digits, so a
        // takeover gets a fence of its own.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^exec_%1_[0-9a-f]{1,8}$").arg(now.millis()))
                        .match(stored.executionAttemptId.value_or(QString()))
                        .hasMatch())
            << c.name;
        EXPECT_EQ(stored.leaseOwner, QStringLiteral("coordinator_9")) << c.name;
        EXPECT_EQ(stored.leaseExpiresAt, now + 300s) << c.name;
        EXPECT_EQ(stored.lastError, std::nullopt) << c.name;
        // A claim is not a failure and not yet a success, so the count and the due time stay;
        // chunk progress resets them later.
        EXPECT_EQ(stored.uploadAttemptCount, 2) << c.name;
        EXPECT_EQ(stored.nextAttemptAt, before.nextAttemptAt) << c.name;
        LocalDatabase::instance().writeTxn(
            [&](db::WriteTxn &txn) { LocalDatabase::instance().collection<E>().remove(txn, before.id); });
    }
}

// The last argument of givenJob is the row's age. The expected order is thus the two rows aged two
// minutes, then the one aged one minute.
TEST_F(MediaUploadJobTransitionsTest, claimsGoOldestFirstWithTiesInIdOrder)
{
    givenJob(QStringLiteral("media_newer"), {}, 1min);
    givenJob(QStringLiteral("media_tie_first"), {}, 2min);
    givenJob(QStringLiteral("media_tie_second"), {}, 2min);
    // This row is the oldest of all and would come first if the owner were not checked.
    givenJob(
        QStringLiteral("media_other_owner"), [](E &job) { job.ownerUserId = QStringLiteral("u2"); }, 1h);

    QStringList order;
    // The loop ends because a claimed row is now preparing under a fresh 300 s lease and the clock
    // does not move, so it cannot be claimed twice.
    while (std::optional<E> claimed = transitions->claimNextRunnable(QStringLiteral("coordinator_1"), "u1"))
        order << claimed->mediaJobId.value();

    EXPECT_EQ(order, QStringList({ "media_tie_first", "media_tie_second", "media_newer" }));
}

// Runs through the operations that take an execution attempt id. Another run's id and an empty one
// must both be refused, and the row must keep its fields, which also protects a run that took the
// job over from the one it replaced.
TEST_F(MediaUploadJobTransitionsTest, aStaleRunIsRefusedByEveryFencedWriteAndNothingIsWritten)
{
    const struct
    {
        const char *name;
        std::function<bool(MediaUploadJobTransitions &, const QString &exec)> write;
    } cases[] = {
        { "lease renewal",
            [](auto &t, const QString &exec) {
                return t.renewLeaseIfHeld(exec, QStringLiteral("coordinator_1"), QStringLiteral("media_1"));
            } },
        { "progress",
            [](auto &t, const QString &exec) {
                return t.updateIfCurrent(exec, QStringLiteral("media_1"),
                    { .uploadState = MediaJobUploadState::Uploading, .uploadedChunks = 3 });
            } },
        { "processing attempt",
            [](auto &t, const QString &exec) {
                return t.ensureProcessingAttempt(exec, QStringLiteral("media_1")).has_value();
            } },
        { "completion",
            [](auto &t, const QString &exec) {
                return t.markUploadCompletedIfCurrent(exec, QStringLiteral("media_1"), QStringLiteral("task_1"));
            } },
        { "transient failure",
            [](auto &t, const QString &exec) {
                t.markTransientFailure(exec, QStringLiteral("media_1"), QStringLiteral("끊김"));
                // The operation returns nothing, so the lambda answers false to fit the table; for
                // such rows the comparison of the stored fields is the real check.
                return false;
            } },
        { "transient failure with a server delay",
            [](auto &t, const QString &exec) {
                t.markTransientFailureWithRetryAfter(exec, QStringLiteral("media_1"), QStringLiteral("끊김"), 60s);
                return false;
            } },
        { "session restart",
            [](auto &t, const QString &exec) {
                return t.restartAfterSessionConflictIfCurrent(
                    true, exec, QStringLiteral("media_1"), QStringLiteral("충돌"));
            } },
        { "action required",
            [](auto &t, const QString &exec) {
                t.markActionRequired(exec, QStringLiteral("media_1"), QStringLiteral("동의 필요"),
                    MediaJobActionRequiredReason::AiConsentRequired);
                return false;
            } },
    };
    // The processing attempt is removed so that ensureProcessingAttempt would have something to
    // write if the fence let it through. One row serves the whole table, since no case may change
    // it.
    const E before = givenRunningJob(QStringLiteral("media_1"), [](E &job) { job.processingAttemptId.reset(); });
    for (const auto &c : cases) {
        EXPECT_FALSE(c.write(*transitions, QStringLiteral("exec_0"))) << c.name;
        EXPECT_EQ(fieldsOf(row("media_1")), fieldsOf(before)) << c.name << " with another run's id";
        EXPECT_FALSE(c.write(*transitions, QString())) << c.name;
        EXPECT_EQ(fieldsOf(row("media_1")), fieldsOf(before)) << c.name << " with an empty id";
    }
    // A row without any fence matches no presented id, not even an empty one.
    const E unfenced = givenJob(QStringLiteral("media_2"));
    // Here both sides lack an id. Comparing them as plain equal values could let a caller without
    // a claim write to a job nobody holds.
    EXPECT_FALSE(transitions->updateIfCurrent(QString(), "media_2", { .uploadedChunks = 1 }));
    EXPECT_EQ(fieldsOf(row("media_2")), fieldsOf(unfenced));
}

// The fence is correct in these cases, so the refusal comes from the backward transition alone.
// The write is dropped as a whole: chunk counts, error and extraction progress sent along with the
// state must not be stored either.
TEST_F(MediaUploadJobTransitionsTest, aProgressWriteThatWouldReopenAFinishedOutcomeWritesNothingAtAll)
{
    const struct
    {
        const char *stored;
        MediaJobUploadState next;
    } cases[] = {
        { "transientFailed", MediaJobUploadState::Uploading },
        { "actionRequired", MediaJobUploadState::Finalizing },
        { "completed", MediaJobUploadState::Initializing },
        { "completed", MediaJobUploadState::Waiting },
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString id = QStringLiteral("media_%1").arg(++n);
        const E before = givenRunningJob(id, [&](E &job) {
            // The row keeps its execution id and lease although its state is already finished, as
            // it looks to a progress report that arrives late.
            job.uploadState = QString::fromLatin1(c.stored);
            job.uploadedChunks = 2;
            job.totalChunks = 4;
        });
        EXPECT_FALSE(transitions->updateIfCurrent(QStringLiteral("exec_1"), id,
            { .uploadState = c.next,
                .uploadedChunks = 3,
                .totalChunks = 9,
                .lastError = QStringLiteral("늦은 진행"),
                .extractionProgress = 0.5 }))
            << c.stored;
        EXPECT_EQ(fieldsOf(row(id)), fieldsOf(before)) << c.stored;
    }
}

// Progress is measured against the count stored at that moment, not against the highest one ever
// reached. After 2 falls to 1, going back to 2 is an increase and clears both the failure count
// and the due time.
TEST_F(MediaUploadJobTransitionsTest, chunkProgressResetsTheBackoffWhileALowerCountIsStoredWithoutAReset)
{
    givenRunningJob(QStringLiteral("media_1"), [&](E &job) {
        job.uploadedChunks = 2;
        job.uploadAttemptCount = 3;
        job.nextAttemptAt = clock.now() + 40s;
    });
    // Moves the clock so that a renewed lease end can be told apart from the one the row started
    // with.
    clock.advance(10s);

    // The lower count is accepted as the truth about what has arrived, but it is no sign of a
    // working connection, so the three failures still count.
    ASSERT_TRUE(transitions->updateIfCurrent("exec_1", "media_1", { .uploadedChunks = 1 }));
    E job = row("media_1");
    EXPECT_EQ(job.uploadedChunks, 1);
    EXPECT_EQ(job.uploadAttemptCount, 3);
    EXPECT_TRUE(job.nextAttemptAt.has_value());
    EXPECT_EQ(job.leaseExpiresAt, clock.now() + 300s) << "every write of the run extends its lease";

    ASSERT_TRUE(transitions->updateIfCurrent(
        "exec_1", "media_1", { .uploadState = MediaJobUploadState::Uploading, .uploadedChunks = 2 }));
    job = row("media_1");
    EXPECT_EQ(job.uploadedChunks, 2);
    EXPECT_EQ(job.uploadAttemptCount, 0);
    EXPECT_EQ(job.nextAttemptAt, std::nullopt);

    // Clearing the lease wins over the extension that a write otherwise brings. The execution id
    // stays, so the same run can still write afterwards.
    ASSERT_TRUE(transitions->updateIfCurrent("exec_1", "media_1", { .totalChunks = 5, .clearLease = true }));
    job = row("media_1");
    EXPECT_EQ(job.totalChunks, 5);
    EXPECT_EQ(job.lastError, std::nullopt) << "an absent value never clears a field it was not given";
    EXPECT_EQ(job.leaseOwner, std::nullopt);
    EXPECT_EQ(job.leaseExpiresAt, std::nullopt);
    EXPECT_EQ(job.executionAttemptId, QStringLiteral("exec_1"));
}

// The presentation fields belong to one processing attempt. The first write that finds them under
// an older attempt resets them and adopts the current one, before the rest of that write is
// applied.
TEST_F(MediaUploadJobTransitionsTest, theCardFieldsFollowTheCurrentAttemptAndItsCompletionStep)
{
    // Leftovers of an earlier attempt: completion begun, four server failures and 90 % extracted.
    // None of them may show up for the new attempt.
    givenRunningJob(QStringLiteral("media_1"), [](E &job) {
        job.presentationAttemptId = QStringLiteral("pa_old");
        job.completionStarted = true;
        job.completionServerFailures = 4;
        job.extractionProgress = 0.9;
    });
    const QString attempt = row("media_1").processingAttemptId.value();

    // The leftover completionStarted is cleared first, so this failure falls before completion and
    // the count becomes 0, not 5.
    ASSERT_TRUE(transitions->updateIfCurrent("exec_1", "media_1", { .presentationServerFailure = true }));
    E job = row("media_1");
    EXPECT_EQ(job.presentationAttemptId, attempt);
    EXPECT_EQ(job.completionStarted, false);
    EXPECT_EQ(job.completionServerFailures, 0) << "a failure before completion began is not counted";
    EXPECT_EQ(job.extractionProgress, std::nullopt);

    // Entering finalizing marks completion as begun before the failure in the same write is looked
    // at, so the count goes from 0 to 1 at once.
    ASSERT_TRUE(transitions->updateIfCurrent("exec_1", "media_1",
        { .uploadState = MediaJobUploadState::Finalizing,
            .extractionProgress = 1.0,
            .presentationServerFailure = true }));
    job = row("media_1");
    EXPECT_EQ(job.completionStarted, true);
    EXPECT_EQ(job.completionServerFailures, 1);
    EXPECT_EQ(job.extractionProgress, 1.0);

    // Missing chunks send the upload back to sending, so completion counts as not begun and its
    // failures start again from zero.
    ASSERT_TRUE(transitions->updateIfCurrent("exec_1", "media_1", { .presentationMissingChunks = true }));
    job = row("media_1");
    EXPECT_EQ(job.completionStarted, false);
    EXPECT_EQ(job.completionServerFailures, 0);
}

// The failure raises the count from 2 to 3 first, and the backoff for 3 is 5 s × 4 = 20 s. A
// longer delay from the server takes its place, a shorter one is ignored, so a server can slow
// retries down but not speed them up.
TEST_F(MediaUploadJobTransitionsTest, failuresScheduleTheRetryByBackoffOrTheServersLaterWish)
{
    const time::Instant now = clock.now();
    const struct
    {
        const char *name;
        double jitter;
        std::function<void(MediaUploadJobTransitions &)> fail;
        std::int64_t attempts;
        time::Instant due;
    } cases[] = {
        { "first failure", 0.0,
            [](auto &t) { t.markTransientFailure("exec_1", "media_1", QStringLiteral("연결 끊김")); }, 3, now + 20s },
        { "a server delay later than the backoff, least jitter", 0.0,
            [](auto &t) {
                t.markTransientFailureWithRetryAfter("exec_1", "media_1", QStringLiteral("연결 끊김"), 60s);
            },
            3, now + 60s },
        { "a server delay later than the backoff, most jitter", 0.999999,
            [](auto &t) {
                // Jitter also applies to the server's delay: 60 s plus 30 s × 0.999999 gives
                // 89.99997 s. It is only ever added, so the job does not come back before the
                // server wished.
                t.markTransientFailureWithRetryAfter("exec_1", "media_1", QStringLiteral("연결 끊김"), 60s);
            },
            3, now + 89999970us },
        { "a server delay shorter than the backoff", 0.0,
            [](auto &t) { t.markTransientFailureWithRetryAfter("exec_1", "media_1", QStringLiteral("연결 끊김"), 5s); },
            3, now + 20s },
    };
    for (const auto &c : cases) {
        // Must be set before the failure is recorded, because the due time is computed and stored
        // at that moment.
        setJitterDraw(c.jitter);
        givenRunningJob(QStringLiteral("media_1"), [](E &job) { job.uploadAttemptCount = 2; });
        c.fail(*transitions);
        const E job = row("media_1");
        EXPECT_EQ(job.uploadState.value(), QStringLiteral("transientFailed")) << c.name;
        EXPECT_EQ(job.uploadAttemptCount, c.attempts) << c.name;
        EXPECT_EQ(job.nextAttemptAt, c.due) << c.name;
        EXPECT_EQ(job.lastError, QStringLiteral("연결 끊김")) << c.name;
        EXPECT_EQ(job.leaseOwner, std::nullopt) << c.name;
        EXPECT_EQ(job.executionAttemptId, QStringLiteral("exec_1")) << c.name << ": the next claim replaces it";
        // The next case stores a row under the same job id and has to start from a count of 2
        // again.
        LocalDatabase::instance().writeTxn(
            [&](db::WriteTxn &txn) { LocalDatabase::instance().collection<E>().remove(txn, job.id); });
    }

    const E completed
        = givenRunningJob(QStringLiteral("media_2"), [](E &job) { job.uploadState = QStringLiteral("completed"); });
    // The fence matches here; it is the completed state that turns the late failure away.
    transitions->markTransientFailure("exec_1", "media_2", QStringLiteral("늦은 실패"));
    EXPECT_EQ(fieldsOf(row("media_2")), fieldsOf(completed)) << "a completed job never fails afterwards";
}

// An uncounted restart keeps the failure count and waits 1 s plus up to half a second: 0.5 s ×
// 0.999999, cut to a microsecond, is 499999 microseconds. A counted one goes through the usual
// backoff, so count 3 waits 20 s.
TEST_F(MediaUploadJobTransitionsTest, aSessionRestartStartsANewAttemptCountedOrAfterAboutASecond)
{
    const time::Instant now = clock.now();
    const struct
    {
        bool counted;
        double jitter;
        std::int64_t attempts;
        time::Instant due;
    } cases[] = {
        { false, 0.0, 2, now + 1s },
        { false, 0.999999, 2, now + 1499999us },
        { true, 0.0, 3, now + 20s },
    };
    for (const auto &c : cases) {
        setJitterDraw(c.jitter);
        // Fills in what the old session left behind, so that the checks below prove a reset and
        // not merely a field that was empty from the start.
        const E before = givenRunningJob(QStringLiteral("media_1"), [](E &job) {
            job.uploadAttemptCount = 2;
            job.serverUploadId = QStringLiteral("up_1");
            job.sessionGeneration = 3;
            job.uploadedChunks = 2;
            job.totalChunks = 4;
            job.serverTaskId = QStringLiteral("task_1");
            job.serverSightedAt = time::Instant::fromSeconds(1);
            job.serverState = QStringLiteral("uploading");
            job.duplicateExistingTaskId = QStringLiteral("task_0");
        });
        ASSERT_TRUE(transitions->restartAfterSessionConflictIfCurrent(
            c.counted, "exec_1", "media_1", QStringLiteral("세션 충돌")));
        const E job = row("media_1");
        // A new processing attempt keeps the server from taking the restarted upload for the one
        // that ran into the conflict.
        EXPECT_NE(job.processingAttemptId, before.processingAttemptId);
        EXPECT_TRUE(job.processingAttemptId.value_or(QString()).startsWith(QStringLiteral("pa_media_1_")));
        EXPECT_EQ(job.uploadState.value(), QStringLiteral("waiting"));
        EXPECT_EQ(job.uploadAttemptCount, c.attempts);
        EXPECT_EQ(job.nextAttemptAt, c.due);
        // Without the execution id the run that asked for the restart can no longer write; the job
        // must be claimed anew.
        EXPECT_EQ(job.executionAttemptId, std::nullopt);
        EXPECT_EQ(job.leaseOwner, std::nullopt);
        EXPECT_EQ(job.serverUploadId, std::nullopt);
        EXPECT_EQ(job.sessionGeneration, 0);
        EXPECT_EQ(job.uploadedChunks + job.totalChunks, 0);
        EXPECT_EQ(job.serverTaskId, std::nullopt);
        EXPECT_EQ(job.serverSightedAt, std::nullopt);
        EXPECT_EQ(job.serverState.value(), QStringLiteral("none"));
        EXPECT_EQ(job.duplicateExistingTaskId, std::nullopt);
        EXPECT_EQ(job.lastError, QStringLiteral("세션 충돌"));
        LocalDatabase::instance().writeTxn(
            [&](db::WriteTxn &txn) { LocalDatabase::instance().collection<E>().remove(txn, job.id); });
    }
}

// Failed and canceled end the job even under a live lease, because there is nothing left for the
// run to finish. Queued, processing and archived also mean that the server has the task, but with
// queued or processing a live run is left to complete the job itself. A server status of uploading
// does not complete it. An unknown status keeps the old server state, yet the task id and the
// sighting are still recorded.
TEST_F(MediaUploadJobTransitionsTest, theServersWordOnATaskCompletesTheJobUnlessALiveRunFinishesItItself)
{
    const struct
    {
        const char *name;
        const char *status;
        bool liveLease;
        const char *uploadState;
        const char *serverState;
    } cases[] = {
        { "failed under a live lease", "failed", true, "completed", "failed" },
        { "canceled under a live lease", " canceled ", true, "completed", "canceled" },
        { "queued under a live lease", "queued", true, "uploading", "queued" },
        { "processing under a live lease", "processing", true, "uploading", "processing" },
        { "queued without a lease", "queued", false, "completed", "queued" },
        { "archived without a lease", "archived", false, "completed", "archived" },
        { "still uploading on the server", "uploading", false, "uploading", "uploading" },
        { "a status this build does not know", "Queued", false, "uploading", "created" },
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString id = QStringLiteral("media_%1").arg(++n);
        givenRunningJob(id, [&](E &job) {
            job.serverState = QStringLiteral("created");
            if (!c.liveLease)
                job.leaseExpiresAt = clock.now() - 1s;
        });
        const QString attempt = row(id).processingAttemptId.value();
        transitions->reconcileObservedServerTask(attempt, QString::fromLatin1(c.status), QStringLiteral("task_") + id);
        const E job = row(id);
        EXPECT_EQ(job.uploadState.value(), QString::fromLatin1(c.uploadState)) << c.name;
        EXPECT_EQ(job.serverState.value(), QString::fromLatin1(c.serverState)) << c.name;
        EXPECT_EQ(job.serverTaskId, QStringLiteral("task_") + id) << c.name;
        EXPECT_EQ(job.serverSightedAt, clock.now()) << c.name;
        const bool completed = job.uploadState.value() == QStringLiteral("completed");
        // Completion takes the holder away; a job left open keeps it, even where the lease has
        // already run out.
        EXPECT_EQ(job.leaseOwner.has_value(), !completed) << c.name;
        EXPECT_EQ(job.processingAttemptId, attempt) << c.name << ": the attempt stays for the lecture list";
    }
}

// Both rows carry the same processing attempt, so one report reaches the two of them and they must
// be treated differently.
TEST_F(MediaUploadJobTransitionsTest, aSightingIsRecordedOnceAndJobsBeingDiscardedAreLeftAlone)
{
    const time::Instant firstSighting = clock.now() - 1h;
    givenRunningJob(QStringLiteral("media_1"), [&](E &job) { job.serverSightedAt = firstSighting; });
    const E discarded = givenRunningJob(QStringLiteral("media_2"), [](E &job) {
        job.processingAttemptId = QStringLiteral("pa_media_1_1_a");
        job.deletionState = QStringLiteral("localDeletePending");
        // Without a live lease "processing" would complete this job, so its unchanged fields show
        // that the pending deletion alone keeps it out.
        job.leaseOwner.reset();
    });

    transitions->reconcileObservedServerTask(QStringLiteral("pa_media_1_1_a"), "processing", "task_1");

    // The first sighting stays an hour old instead of moving to the present with each look at the
    // list.
    EXPECT_EQ(row("media_1").serverSightedAt, firstSighting);
    EXPECT_EQ(fieldsOf(row("media_2")), fieldsOf(discarded));
}

// A job is handed back if it belongs to the owner, is in a locked state and names a lease holder.
// Here media_1 and media_5 qualify, while media_2, media_3 and media_4 each miss one of these
// conditions.
TEST_F(MediaUploadJobTransitionsTest, quiescingHandsBackTheOwnersHeldJobsUntilItIsToldToStop)
{
    givenRunningJob(QStringLiteral("media_1"));
    givenRunningJob(QStringLiteral("media_2"), [](E &job) { job.ownerUserId = QStringLiteral("u2"); });
    givenRunningJob(QStringLiteral("media_3"), [](E &job) { job.uploadState = QStringLiteral("transientFailed"); });
    givenRunningJob(QStringLiteral("media_4"), [](E &job) { job.leaseOwner.reset(); });
    givenRunningJob(QStringLiteral("media_5"), [](E &job) { job.uploadState = QStringLiteral("finalizing"); });

    EXPECT_EQ(transitions->releaseLeasesForOwner("u1", [] { return true; }), 2);
    for (const char *id : { "media_1", "media_5" }) {
        const E job = row(id);
        EXPECT_EQ(job.uploadState.value(), QStringLiteral("waiting")) << id;
        // Dropping the fence along with the lease turns away late writes of the run that was
        // stopped, and as a waiting job the row can be claimed again.
        EXPECT_EQ(job.executionAttemptId, std::nullopt) << id;
        EXPECT_EQ(job.leaseOwner, std::nullopt) << id;
        EXPECT_EQ(job.leaseExpiresAt, std::nullopt) << id;
    }
    for (const char *id : { "media_2", "media_3", "media_4" })
        EXPECT_EQ(row(id).executionAttemptId, QStringLiteral("exec_1")) << id;

    givenRunningJob(QStringLiteral("media_6"));
    givenRunningJob(QStringLiteral("media_7"));
    // Seven rows are stored now. The first question comes before the pass, questions 2 to 7 let
    // media_1 to media_6 through, and the eighth is answered with no, ahead of media_7. Skipped
    // rows use up a question too, and of the six rows visited only media_6 was still held, so the
    // result is 1.
    int asked = 0;
    // Asked once before the pass and once before each row: the pass stops before the second row of u1.
    EXPECT_EQ(transitions->releaseLeasesForOwner("u1", [&] { return ++asked <= 7; }), 1);
    EXPECT_EQ(row("media_7").uploadState.value(), QStringLiteral("uploading"));
    // The job media_7 is still held at this point, so the zero comes from the refusal and not from
    // a lack of work.
    EXPECT_EQ(transitions->releaseLeasesForOwner("u1", [] { return false; }), 0);
    // An empty owner releases nothing, even with permission to go on.
    EXPECT_EQ(transitions->releaseLeasesForOwner(QString(), [] { return true; }), 0);
}

/// The lecture links stored for `assetId`, as "owner/task" texts.
QStringList lectureLinksOf(const QString &assetId)
{
    QStringList links;
    for (const MediaAssetLinkEntity &link :
        LocalDatabase::instance().collection<MediaAssetLinkEntity>().query().findAll()) {
        // Reads the whole collection and filters here, so a link of another kind for the same
        // asset does not count.
        if (link.assetId.value() == assetId && link.kind.value() == QStringLiteral("lecture"))
            links << link.ownerUserId.value() + u'/' + link.referenceId.value();
    }
    return links;
}

// The completion clears what belongs to the run, its fence, lease, due time and error, and keeps
// what identifies the upload, its attempt, session and chunk counts.
TEST_F(MediaUploadJobTransitionsTest, completionHandsTheJobToTheServerTaskAndLinksItsRecordingToTheLecture)
{
    // A real asset owned by the job's own account, as the link is refused otherwise.
    const QString assetId = assets->createRecordingAsset(QStringLiteral("u1")).assetId.value();
    const E before = givenRunningJob(QStringLiteral("media_1"), [&](E &job) {
        job.assetId = assetId;
        job.uploadState = QStringLiteral("finalizing");
        job.serverUploadId = QStringLiteral("up_1");
        job.sessionGeneration = 2;
        job.uploadedChunks = 4;
        job.totalChunks = 4;
        // A due time in the past would make the row look ready for another try, so the check that
        // it is cleared matters.
        job.nextAttemptAt = clock.now() - 1min;
        job.lastError = QStringLiteral("이전 실패");
        job.forceReprocess = true;
        job.pendingFolderId = QStringLiteral("folder_1");
    });

    ASSERT_TRUE(transitions->markUploadCompletedIfCurrent("exec_1", "media_1", "task_1"));

    const E job = row("media_1");
    EXPECT_EQ(job.uploadState.value(), QStringLiteral("completed"));
    // Set by the completion itself; the server has not been asked about the new task at this
    // point.
    EXPECT_EQ(job.serverState.value(), QStringLiteral("queued"));
    EXPECT_EQ(job.serverTaskId, QStringLiteral("task_1"));
    EXPECT_EQ(job.actionRequiredReason.value(), QStringLiteral("none"));
    EXPECT_EQ(job.executionAttemptId, std::nullopt);
    EXPECT_EQ(job.leaseOwner, std::nullopt);
    EXPECT_EQ(job.leaseExpiresAt, std::nullopt);
    EXPECT_EQ(job.nextAttemptAt, std::nullopt);
    EXPECT_EQ(job.lastError, std::nullopt);
    // The request to process again is used up by this completion and must not carry over to a
    // later upload.
    EXPECT_FALSE(job.forceReprocess);
    EXPECT_EQ(job.pendingFolderId, QStringLiteral("folder_1")) << "the card stays filed there until the server's";
    EXPECT_EQ(job.processingAttemptId, before.processingAttemptId) << "the lecture list still matches the attempt";
    EXPECT_EQ(job.serverUploadId, before.serverUploadId);
    EXPECT_EQ(job.sessionGeneration, 2);
    EXPECT_EQ(job.uploadedChunks, 4);
    EXPECT_EQ(lectureLinksOf(assetId), QStringList { "u1/task_1" });

    // A job without a recording of its own completes without any link; the unfenced completion reads the row in
    // its own transaction.
    givenJob(QStringLiteral("media_2"), [](E &job) { job.uploadState = QStringLiteral("finalizing"); });
    // Needs no execution id, so it also works for a job that no run holds.
    transitions->markUploadCompleted("media_2", "task_2");
    EXPECT_EQ(row("media_2").uploadState.value(), QStringLiteral("completed"));
    // A job id without a row is passed over silently; the test would fail here if the call threw.
    transitions->markUploadCompleted("media_missing", "task_3");
}

// Combines four broken asset links with three ways to complete a job. The link and the completed
// state must be stored together or not at all, otherwise a job could look finished while its
// recording belongs to no lecture.
TEST_F(MediaUploadJobTransitionsTest, aRefusedAssetLinkLeavesTheJobAsItWas)
{
    const QString ownAsset = assets->createRecordingAsset(QStringLiteral("u1")).assetId.value();
    const QString foreignAsset = assets->createRecordingAsset(QStringLiteral("u2")).assetId.value();
    const struct
    {
        const char *name;
        std::function<void(E &)> change;
        // The text expected from an UploadLedgerStateError. Null means that the refusal must come
        // from the asset store as a MediaAssetStateError instead.
        const char *message;
    } jobs[] = {
        { "an asset without an owning account",
            [&](E &job) {
                job.assetId = ownAsset;
                job.ownerUserId.reset();
            },
            "원본 소유 계정이 없습니다." },
        { "an asset with an empty owner",
            [&](E &job) {
                job.assetId = ownAsset;
                job.ownerUserId = QString();
            },
            "원본 소유 계정이 없습니다." },
        { "an asset that does not exist",
            [](E &job) { job.assetId = QStringLiteral("0123456789abcdef0123456789abcdef"); }, nullptr },
        { "another account's asset", [&](E &job) { job.assetId = foreignAsset; }, nullptr },
    };
    const struct
    {
        const char *name;
        std::function<void(MediaUploadJobTransitions &, const E &)> complete;
    } completions[] = {
        { "fenced completion",
            [](auto &t, const E &job) { t.markUploadCompletedIfCurrent("exec_1", job.mediaJobId.value(), "task_1"); } },
        { "unfenced completion",
            [](auto &t, const E &job) { t.markUploadCompleted(job.mediaJobId.value(), "task_1"); } },
        { "a failed task seen on the lecture list",
            [](auto &t, const E &job) {
                // The running job has a live lease, and "failed" is a status that completes a job
                // in spite of it, so the link is really attempted.
                t.reconcileObservedServerTask(job.processingAttemptId.value(), "failed", "task_1");
            } },
    };
    int n = 0;
    for (const auto &j : jobs) {
        for (const auto &c : completions) {
            // A new id per pair also gives the job its own processing attempt, so a report from
            // the list cannot reach the rows of earlier pairs.
            const E before = givenRunningJob(QStringLiteral("media_%1").arg(++n), j.change);
            try {
                c.complete(*transitions, before);
                // Reached only if nothing was thrown; the failure is noted and the remaining pairs
                // still run.
                ADD_FAILURE() << j.name << ", " << c.name << ": the link was not refused";
            } catch (const UploadLedgerStateError &error) {
                // Where the table expects the asset store's error, the empty text stands in for
                // null, so a ledger error with a message fails the comparison.
                EXPECT_EQ(error.message(), QString::fromUtf8(j.message ? j.message : "")) << j.name << ", " << c.name;
            } catch (const MediaAssetStateError &) {
                EXPECT_EQ(j.message, nullptr) << j.name << ", " << c.name;
            }
            // Checked after the exception was caught, to show that the failed transaction left no
            // half-completed row.
            EXPECT_EQ(fieldsOf(row(before.mediaJobId)), fieldsOf(before)) << j.name << ", " << c.name;
        }
    }
    // Covers all pairs at once: neither the job owner's asset nor the other account's asset may
    // have gained a lecture link.
    EXPECT_TRUE(lectureLinksOf(ownAsset).isEmpty());
    EXPECT_TRUE(lectureLinksOf(foreignAsset).isEmpty());
}

// Uploads may be asked for while no database is open, so the operations answer with nullopt, false
// or 0 instead of throwing. Callers cannot tell this from an ordinary refusal.
TEST_F(MediaUploadJobTransitionsTest, withoutAnOpenDatabaseEveryOperationAnswersEmpty)
{
    // Swaps the database away after SetUp has built the transitions, so they must look it up at
    // each call and not hold on to the earlier one.
    LocalDatabase::replaceForTests();
    EXPECT_EQ(transitions->claimNextRunnable("coordinator_1", "u1"), std::nullopt);
    EXPECT_FALSE(transitions->renewLeaseIfHeld("exec_1", "coordinator_1", "media_1"));
    EXPECT_FALSE(transitions->updateIfCurrent("exec_1", "media_1", {}));
    EXPECT_EQ(transitions->ensureProcessingAttempt("exec_1", "media_1"), std::nullopt);
    EXPECT_FALSE(transitions->markUploadCompletedIfCurrent("exec_1", "media_1", "task_1"));
    EXPECT_FALSE(transitions->restartAfterSessionConflictIfCurrent(true, "exec_1", "media_1", "충돌"));
    EXPECT_EQ(transitions->releaseLeasesForOwner("u1", [] { return true; }), 0);
    // These two return nothing, so getting past them without an exception is the whole check.
    transitions->markUploadCompleted("media_1", "task_1");
    transitions->reconcileObservedServerTask("pa_1", "queued", "task_1");
}

} // namespace
} // namespace tavoni
