/*
 * Checks how the deletion state of an upload job moves through cancelling, backend clean-up,
 * discarding and clearing an account. A test stores a job row, mostly with a file or a pinned
 * asset behind it, calls MediaUploadJobDeletions, then reads the row back and looks at the disk.
 * The result of a clean-up is reported with a snapshot of the backend session, and the row changes
 * only if that snapshot fits the session it holds. Retry times and leases are set relative to the
 * fixture's clock, which a test advances by hand instead of waiting.
 */
#include "app/data/media_asset_link_entity.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/upload_folders.h"
#include "tests/app/services/upload/asset_store_fixture.h"
#include "tests/app/services/upload/upload_ledger_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using E = MediaUploadJobEntity;

// The asset store goes to the folders and to the deletions alike, so an asset that a helper pins
// through `assets` is the one the deletions release.
class MediaUploadJobDeletionsTest : public test::UploadLedgerTest
{
protected:
    // The order follows the dependencies: the folders need the store, and the deletions need both,
    // together with the clock the store also uses.
    void SetUp() override
    {
        UploadLedgerTest::SetUp();
        assets = std::make_unique<AudioAssetStore>(clock, ids::secureRandom(), dataRoot());
        folders = std::make_unique<UploadFolders>(*assets);
        deletions = std::make_unique<MediaUploadJobDeletions>(clock, *assets, *folders);
    }

    // Takes down in the reverse order of SetUp, so nothing outlives an object it was built from;
    // the base comes last.
    void TearDown() override
    {
        deletions.reset();
        folders.reset();
        assets.reset();
        UploadLedgerTest::TearDown();
    }

    /// A failed job of "u1" whose backend session 1 of upload "up_1" is open.
    static void withSession(E &job)
    {
        // The attempt id contains the job's own id, so media_1 gets pa_media_1_1_a and two jobs of
        // one test do not share an attempt. The job id must therefore be set before this runs.
        job.processingAttemptId = QStringLiteral("pa_") + job.mediaJobId.value() + QStringLiteral("_1_a");
        job.serverUploadId = QStringLiteral("up_1");
        job.sessionGeneration = 1;
        job.serverState = QStringLiteral("uploading");
    }

    // Builds by hand the snapshot that beginUserCancellation answers for the same row. Tests pass
    // it back as the result of a clean-up, or alter a copy to get a stale or a late one.
    static MediaUploadCancelSnapshot sessionOf(const E &job)
    {
        return { .mediaJobId = job.mediaJobId.value(),
            .ownerUserId = job.ownerUserId,
            .processingAttemptId = job.processingAttemptId,
            .serverUploadId = job.serverUploadId,
            .sessionGeneration = job.sessionGeneration,
            .serverTaskId = job.serverTaskId,
            .serverState = job.serverState.value() };
    }

    /// A file with a few bytes at `relativePath` below the data root; answers its absolute path.
    QString givenFile(const QString &relativePath) const
    {
        const QString path = dataRoot() + QLatin1Char('/') + relativePath;
        test::writeFile(path, "bytes");
        return path;
    }

    /// The job's copy in the inbox, on disk.
    E givenInboxJob(const QString &mediaJobId, const std::function<void(E &)> &change = {})
    {
        const QString path = givenFile(QStringLiteral("media_inbox/") + mediaJobId + QStringLiteral(".m4a"));
        return givenJob(mediaJobId, [&](E &job) {
            // Set before `change` runs, so a test can still override any field, the path and the
            // owner included.
            job.localPath = path;
            if (change)
                change(job);
        });
    }

    /// A finished recording of "u1" pinned by the job, which uploads its file.
    E givenAssetJob(const QString &mediaJobId, const std::function<void(E &)> &change = {})
    {
        // The asset belongs to "u1" whatever `change` does to the job, because it is created
        // before the row.
        const MediaAssetEntity asset = test::finishedRecording(*assets, QStringLiteral("u1"));
        const E job = givenJob(mediaJobId, [&](E &job) {
            job.assetId = asset.assetId.value();
            // The job uploads the recording where the store keeps it; there is no copy in the
            // inbox, so the file's fate depends on the asset.
            job.localPath = assets->fileForAsset(asset.assetId, QStringLiteral("u1"));
            if (change)
                change(job);
        });
        db::Database &database = LocalDatabase::instance();
        // The pin gets a transaction of its own after the row is stored. The job's asset id alone
        // is just a field of the row; the pin is what tells the store that this job uses the
        // asset.
        database.writeTxn(
            [&](db::WriteTxn &txn) { assets->pinForJobInTxn(txn, asset.assetId, mediaJobId, QStringLiteral("u1")); });
        return job;
    }

    // Answers nullopt for a missing row, which lets a test assert that a job is gone and not
    // merely tombstoned.
    std::optional<E> find(const QString &mediaJobId) const
    {
        return LocalDatabase::instance()
            .collection<E>()
            .query()
            .where(MediaUploadJobQueries::mediaJobIdEqualTo(mediaJobId))
            .findFirst();
    }

    // Deletes just the row, so a loop can use the same job id again. The job's file and the pin of
    // its asset are left alone.
    void remove(const E &job)
    {
        LocalDatabase::instance().writeTxn(
            [&](db::WriteTxn &txn) { LocalDatabase::instance().collection<E>().remove(txn, job.id); });
    }

    // Declared in the order they are built, so the reverse destruction of members would fit their
    // dependencies too.
    std::unique_ptr<AudioAssetStore> assets;
    std::unique_ptr<UploadFolders> folders;
    std::unique_ptr<MediaUploadJobDeletions> deletions;
};

// Each case stores one job, fires one event and compares the two states and the file. A cancel
// never deletes the file; a discard does, even while the backend clean-up is still open. A failed
// clean-up leaves deleteRequested as it is, since falling back to remoteCleanupPending would lose
// the user's wish to delete.
TEST_F(MediaUploadJobDeletionsTest, theDeletionStateMovesAsEachEventDecides)
{
    // Each value stands for one call in the switch below.
    enum class Event { cancel, cleanupFailed, cleanupDone, cancelRefused, discard, finishingPass };
    const struct
    {
        const char *name;
        const char *deletionState;
        const char *uploadState;
        const char *reason;
        // Decides whether withSession fills the row. Without a session there is nothing to cancel
        // at the backend: a cancel then leaves the deletion state at "none", and a discard goes
        // straight to "tombstoned" even from remoteCleanupPending.
        bool session;
        Event event;
        // Discarding takes up to two steps. With a session and a pending clean-up, the first
        // discard gives deleteRequested and the row waits for the backend; a second one from
        // deleteRequested gives "tombstoned" without waiting any longer. A session alone does not
        // hold the row back: from "none" a single discard is enough.
        const char *expectedDeletionState;
        const char *expectedUploadState;
        // True for the discard of a tombstone as well: such a row is finished, so the call touches
        // neither it nor a file that happens to lie at its path.
        bool fileKept;
    } cases[] = {
        { "cancel with a session", "none", "transientFailed", "none", true, Event::cancel, "remoteCleanupPending",
            "actionRequired", true },
        { "cancel without a session", "none", "transientFailed", "none", false, Event::cancel, "none", "actionRequired",
            true },
        { "user-cancelled clean-up failed", "none", "actionRequired", "userCancelled", true, Event::cleanupFailed,
            "remoteCleanupPending", "actionRequired", true },
        { "pending clean-up failed", "remoteCleanupPending", "actionRequired", "userCancelled", true,
            Event::cleanupFailed, "remoteCleanupPending", "actionRequired", true },
        { "retried job's clean-up failed", "remoteCleanupPending", "waiting", "none", true, Event::cleanupFailed,
            "remoteCleanupPending", "waiting", true },
        { "deleted job's clean-up failed", "deleteRequested", "actionRequired", "userCancelled", true,
            Event::cleanupFailed, "deleteRequested", "actionRequired", true },
        { "a failure the user did not cancel", "none", "transientFailed", "none", true, Event::cleanupFailed, "none",
            "transientFailed", true },
        { "clean-up done", "remoteCleanupPending", "actionRequired", "userCancelled", true, Event::cleanupDone, "none",
            "actionRequired", true },
        { "deleted job's clean-up done", "deleteRequested", "actionRequired", "userCancelled", true, Event::cleanupDone,
            "tombstoned", "actionRequired", false },
        { "cancel refused", "remoteCleanupPending", "actionRequired", "userCancelled", true, Event::cancelRefused,
            "none", "finalizing", true },
        { "cancel refused while deleting", "deleteRequested", "actionRequired", "userCancelled", true,
            Event::cancelRefused, "deleteRequested", "actionRequired", true },
        { "discard with a session to cancel", "remoteCleanupPending", "actionRequired", "userCancelled", true,
            Event::discard, "deleteRequested", "actionRequired", false },
        { "discard without a session", "remoteCleanupPending", "actionRequired", "userCancelled", false, Event::discard,
            "tombstoned", "actionRequired", false },
        { "discard", "none", "waiting", "none", true, Event::discard, "tombstoned", "waiting", false },
        { "discard again", "deleteRequested", "actionRequired", "userCancelled", true, Event::discard, "tombstoned",
            "actionRequired", false },
        { "discard of a tombstone", "tombstoned", "completed", "none", true, Event::discard, "tombstoned", "completed",
            true },
        { "finishing pass", "localDeletePending", "completed", "none", false, Event::finishingPass, "tombstoned",
            "completed", false },
    };
    for (const auto &c : cases) {
        // Kept as it was before the event, because the snapshot and the path to check must come
        // from the original row.
        const E before = givenInboxJob(QStringLiteral("media_1"), [&](E &job) {
            job.deletionState = QString::fromLatin1(c.deletionState);
            job.uploadState = QString::fromLatin1(c.uploadState);
            job.actionRequiredReason = QString::fromLatin1(c.reason);
            if (c.session)
                withSession(job);
        });
        switch (c.event) {
        case Event::cancel:
            deletions->beginUserCancellation(QStringLiteral("media_1"));
            break;
        case Event::cleanupFailed:
            // The job id is passed beside the snapshot here; the two calls below find the job
            // through the snapshot alone.
            deletions->markRemoteCleanupPending(QStringLiteral("media_1"), sessionOf(before));
            break;
        case Event::cleanupDone:
            deletions->markRemoteCleanupCompleted(sessionOf(before));
            break;
        case Event::cancelRefused:
            // The session's server state is "uploading" and the case sets no task id, so a refused
            // cancel cannot complete the job and moves it to "finalizing" instead. If the deletion
            // was already requested, the refusal changes neither state.
            deletions->restoreAfterCancelNotAllowed(sessionOf(before));
            break;
        case Event::discard:
            deletions->discard(QStringLiteral("media_1"));
            break;
        case Event::finishingPass:
            deletions->finishPendingLocalDeletions();
            break;
        }
        const E after = row(QStringLiteral("media_1"));
        EXPECT_EQ(after.deletionState.value(), QString::fromLatin1(c.expectedDeletionState)) << c.name;
        EXPECT_EQ(after.uploadState.value(), QString::fromLatin1(c.expectedUploadState)) << c.name;
        EXPECT_EQ(QFileInfo::exists(before.localPath), c.fileKept) << c.name;
        // Frees the id media_1 for the next case, which stores a new row and writes the file
        // again.
        remove(after);
    }
}

// Follows a job with nothing at the backend from failure through cancel to discard. As no clean-up
// is left open, one discard is enough to reach the tombstone.
TEST_F(MediaUploadJobDeletionsTest, aCancelledFailureThatNeverOpenedASessionIsTombstonedByOneDiscard)
{
    const E before = givenInboxJob(QStringLiteral("media_1"), [&](E &job) {
        job.uploadState = QStringLiteral("transientFailed");
        job.lastError = QStringLiteral("네트워크 오류");
        job.nextAttemptAt = clock.now() + 30s;
        job.executionAttemptId = QStringLiteral("exec_1");
        job.leaseOwner = QStringLiteral("coordinator_1");
        // The lease ran out a second ago, so the execution fields are left over from an earlier
        // run. The cancel has to clear them all the same.
        job.leaseExpiresAt = clock.now() - 1s;
    });

    const std::optional<MediaUploadCancelSnapshot> snapshot = deletions->beginUserCancellation("media_1");
    ASSERT_TRUE(snapshot);
    // A snapshot is answered even without a session, so a caller has to ask hasRemoteSession()
    // before it cancels anything at the backend; the optional only tells whether the job could be
    // cancelled.
    EXPECT_FALSE(snapshot->hasRemoteSession());
    const E cancelled = row("media_1");
    EXPECT_EQ(cancelled.uploadState.value(), QStringLiteral("actionRequired"));
    EXPECT_EQ(cancelled.actionRequiredReason.value(), QStringLiteral("userCancelled"));
    EXPECT_EQ(cancelled.deletionState.value(), QStringLiteral("none"));
    EXPECT_EQ(cancelled.lastError, std::nullopt);
    // With a session this would be the time of the clean-up, a minute ahead. Here there is none to
    // schedule, so the old retry time of 30 seconds must go too.
    EXPECT_EQ(cancelled.nextAttemptAt, std::nullopt);
    EXPECT_EQ(cancelled.executionAttemptId, std::nullopt);
    EXPECT_EQ(cancelled.leaseOwner, std::nullopt);
    // Nothing the snapshot carries was changed by the first cancel, so the second answers an equal
    // one.
    EXPECT_EQ(deletions->beginUserCancellation("media_1"), snapshot) << "a cancelled job may be cancelled again";

    deletions->discard("media_1");
    EXPECT_EQ(row("media_1").deletionState.value(), QStringLiteral("tombstoned"));
    EXPECT_FALSE(QFileInfo::exists(before.localPath));
    // A tombstone can no longer be cancelled; the empty answer is how the caller learns that.
    EXPECT_EQ(deletions->beginUserCancellation("media_1"), std::nullopt);
}

// Walks the clock over two due times: media_1 at 60 seconds and media_deleting at 90. The checks
// at 0 and 59 seconds find nothing, the one at 60 finds the first, the one at 90 finds both.
TEST_F(MediaUploadJobDeletionsTest, aCancelledSessionIsDueForItsCleanupAMinuteLater)
{
    const E job = givenJob(QStringLiteral("media_1"), [](E &job) {
        job.uploadState = QStringLiteral("actionRequired");
        // The job already needs the user for another reason. Cancelling must still work from there
        // and schedule the clean-up of its session.
        job.actionRequiredReason = QStringLiteral("authRequired");
        withSession(job);
    });
    const std::optional<MediaUploadCancelSnapshot> snapshot = deletions->beginUserCancellation("media_1");
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(*snapshot, sessionOf(job));
    EXPECT_EQ(row("media_1").nextAttemptAt, clock.now() + 60s);

    // Rows that are not due: another owner's, one without a whole session, one due later.
    givenJob(QStringLiteral("media_other"), [](E &job) {
        withSession(job);
        job.ownerUserId = QStringLiteral("u2");
        job.deletionState = QStringLiteral("remoteCleanupPending");
    });
    givenJob(QStringLiteral("media_no_generation"), [](E &job) {
        withSession(job);
        // The attempt and upload ids are present, but generation 0 means the session is not
        // complete, so the row is passed over although its deletion state asks for a clean-up.
        job.sessionGeneration = 0;
        job.deletionState = QStringLiteral("deleteRequested");
    });
    const E deleting = givenJob(QStringLiteral("media_deleting"), [&](E &job) {
        withSession(job);
        job.deletionState = QStringLiteral("deleteRequested");
        // deleteRequested rows wait for the backend as well, so they are listed just like
        // remoteCleanupPending ones once their time has come.
        job.nextAttemptAt = clock.now() + 90s;
    });

    EXPECT_TRUE(deletions->getDueRemoteCleanups("u1").isEmpty());
    clock.advance(59s);
    EXPECT_TRUE(deletions->getDueRemoteCleanups("u1").isEmpty());
    clock.advance(1s);
    // A clean-up is due at the exact second of nextAttemptAt, not one tick after it.
    EXPECT_EQ(deletions->getDueRemoteCleanups("u1"), QList<MediaUploadCancelSnapshot> { *snapshot });
    clock.advance(30s);
    // Lists are compared in order: the clean-up that fell due first is expected first.
    EXPECT_EQ(
        deletions->getDueRemoteCleanups("u1"), (QList<MediaUploadCancelSnapshot> { *snapshot, sessionOf(deleting) }));
    // An empty owner matches no job; it does not mean the jobs of all owners.
    EXPECT_TRUE(deletions->getDueRemoteCleanups("").isEmpty());
}

// Covers a session that opened while the user was cancelling: the row holds no upload id, so the
// snapshot of the failed clean-up has to supply it, or later retries would not know what to
// cancel.
TEST_F(MediaUploadJobDeletionsTest, aFailedCleanupIsRetriedAfterTheCountedBackoffAndTakesOnALateSession)
{
    // The session became known only after the cancellation: the row has the attempt but no upload id yet.
    givenJob(QStringLiteral("media_1"), [](E &job) {
        withSession(job);
        job.serverUploadId.reset();
        job.sessionGeneration = 0;
        job.uploadState = QStringLiteral("actionRequired");
        job.actionRequiredReason = QStringLiteral("userCancelled");
        // The failed clean-up counts as an attempt: 2 becomes 3, and the wait checked below, 20
        // seconds from now, is the one that goes with the new count.
        job.uploadAttemptCount = 2;
    });
    // Starts from the stored row, so the attempt id is the same. That match is what lets the row
    // take on upload up_7 and generation 3.
    MediaUploadCancelSnapshot late = sessionOf(row("media_1"));
    late.serverUploadId = QStringLiteral("up_7");
    late.sessionGeneration = 3;

    deletions->markRemoteCleanupPending("media_1", late);
    const E retried = row("media_1");
    EXPECT_EQ(retried.deletionState.value(), QStringLiteral("remoteCleanupPending"));
    EXPECT_EQ(retried.serverUploadId, QStringLiteral("up_7"));
    EXPECT_EQ(retried.sessionGeneration, 3);
    EXPECT_EQ(retried.uploadAttemptCount, 3);
    EXPECT_EQ(retried.nextAttemptAt, clock.now() + 20s);
    EXPECT_EQ(retried.lastError, QStringLiteral("서버 업로드 조각 정리를 다시 시도할게요."));
}

// Runs every mix of two deletion states, four stale sessions and three reports, 24 in all, and
// expects the row and its file to be left exactly as they were.
TEST_F(MediaUploadJobDeletionsTest, aCleanupResultForAnotherSessionChangesNothing)
{
    const struct
    {
        const char *name;
        // Spoils one part of a snapshot that otherwise fits the row, so each entry shows that this
        // part is compared on its own. The last one is the reverse of the late session above: here
        // the row has the upload id and the snapshot lacks it.
        std::function<void(MediaUploadCancelSnapshot &)> change;
    } sessions[] = {
        { "an older generation", [](auto &s) { s.sessionGeneration = 1; } },
        { "another upload", [](auto &s) { s.serverUploadId = QStringLiteral("up_old"); } },
        { "another attempt", [](auto &s) { s.processingAttemptId = QStringLiteral("pa_media_1_0_a"); } },
        { "no session", [](auto &s) { s.serverUploadId.reset(); } },
    };
    const struct
    {
        const char *name;
        // The report of a failure takes the job id from the snapshot, so the id always fits and
        // only the session can be the reason to ignore it.
        std::function<void(MediaUploadJobDeletions &, const MediaUploadCancelSnapshot &)> report;
    } reports[] = {
        { "done", [](auto &d, const auto &s) { d.markRemoteCleanupCompleted(s); } },
        { "failed", [](auto &d, const auto &s) { d.markRemoteCleanupPending(s.mediaJobId, s); } },
        { "refused", [](auto &d, const auto &s) { d.restoreAfterCancelNotAllowed(s); } },
    };
    for (const char *deletionState : { "remoteCleanupPending", "deleteRequested" }) {
        for (const auto &session : sessions) {
            for (const auto &report : reports) {
                const E before = givenInboxJob(QStringLiteral("media_1"), [&](E &job) {
                    withSession(job);
                    // One above what withSession sets, so that generation 1 is a plausible older
                    // session of the same upload.
                    job.sessionGeneration = 2;
                    job.uploadState = QStringLiteral("actionRequired");
                    job.actionRequiredReason = QStringLiteral("userCancelled");
                    job.deletionState = QString::fromLatin1(deletionState);
                });
                MediaUploadCancelSnapshot stale = sessionOf(before);
                // With this state and task a refused cancel would complete the job if it were
                // accepted, so a missing session check would show up in the comparison of the
                // fields.
                stale.serverState = QStringLiteral("processing");
                stale.serverTaskId = QStringLiteral("task_1");
                session.change(stale);
                report.report(*deletions, stale);
                // Compares the whole row and not just the states, so a changed retry time, attempt
                // count or error text is caught too.
                EXPECT_EQ(fieldsOf(row("media_1")), fieldsOf(before))
                    << deletionState << ", " << session.name << ", " << report.name;
                EXPECT_TRUE(QFileInfo::exists(before.localPath))
                    << deletionState << ", " << session.name << ", " << report.name;
                remove(before);
            }
        }
    }
}

// When the backend refuses a cancel, the upload has gone too far to be undone. The job returns to
// its normal course and the user's cancellation is forgotten.
TEST_F(MediaUploadJobDeletionsTest, aRefusedCancelCompletesAHandedOffTaskAndElseWaitsForTheHandOff)
{
    // The job is completed only when the server state is "processing" and a task id is present. If
    // either is missing, both the upload state and the server state become "finalizing", whatever
    // the snapshot said.
    const struct
    {
        const char *name;
        const char *serverState;
        std::optional<QString> serverTaskId;
        const char *uploadState;
        const char *expectedServerState;
        bool linked;
    } cases[] = {
        { "processing with a task", "processing", QStringLiteral("task_1"), "completed", "processing", true },
        { "created", "created", QStringLiteral("task_1"), "finalizing", "finalizing", false },
        { "processing without a task", "processing", std::nullopt, "finalizing", "finalizing", false },
    };
    int next = 0;
    for (const auto &c : cases) {
        // A job of its own per case: the pin of a removed row stays with its asset.
        const QString mediaJobId = QStringLiteral("media_%1").arg(++next);
        const E before = givenAssetJob(mediaJobId, [&](E &job) {
            withSession(job);
            // The row does not know its session yet; the refusal below brings up_9 and generation
            // 4. The unchanged attempt id ties the two together, and the row must take on both
            // values.
            job.serverUploadId.reset();
            job.sessionGeneration = 0;
            job.uploadState = QStringLiteral("actionRequired");
            job.actionRequiredReason = QStringLiteral("userCancelled");
            job.deletionState = QStringLiteral("remoteCleanupPending");
            // This time and the execution id below are set so that the checks prove they are
            // cleared, not just that they were never there.
            job.nextAttemptAt = clock.now() + 60s;
            job.executionAttemptId = QStringLiteral("exec_1");
        });
        MediaUploadCancelSnapshot refused = sessionOf(before);
        refused.serverUploadId = QStringLiteral("up_9");
        refused.sessionGeneration = 4;
        refused.serverState = QString::fromLatin1(c.serverState);
        refused.serverTaskId = c.serverTaskId;

        deletions->restoreAfterCancelNotAllowed(refused);
        const E after = row(mediaJobId);
        EXPECT_EQ(after.uploadState.value(), QString::fromLatin1(c.uploadState)) << c.name;
        EXPECT_EQ(after.serverState.value(), QString::fromLatin1(c.expectedServerState)) << c.name;
        EXPECT_EQ(after.actionRequiredReason.value(), QStringLiteral("none")) << c.name;
        EXPECT_EQ(after.deletionState.value(), QStringLiteral("none")) << c.name;
        EXPECT_EQ(after.nextAttemptAt, std::nullopt) << c.name;
        EXPECT_EQ(after.executionAttemptId, std::nullopt) << c.name;
        EXPECT_EQ(after.serverUploadId, QStringLiteral("up_9")) << c.name;
        EXPECT_EQ(after.sessionGeneration, 4) << c.name;
        // The task id is stored only with the completed job. In the "created" case the snapshot
        // names task_1, yet the row must not keep it.
        EXPECT_EQ(after.serverTaskId, c.linked ? c.serverTaskId : std::optional<QString>()) << c.name;
        const std::vector<MediaAssetLinkEntity> lectureLinks
            = LocalDatabase::instance()
                  .collection<MediaAssetLinkEntity>()
                  .query()
                  .where(MediaAssetLinkQueries::assetIdEqualTo(before.assetId.value_or(QString())))
                  .findAll();
        // The link from the asset to its lecture uses the task id as its reference. Other links of
        // the asset, if there are any, do not matter here.
        const bool linked = std::any_of(lectureLinks.begin(), lectureLinks.end(), [](const MediaAssetLinkEntity &l) {
            return l.kind.value() == QStringLiteral("lecture") && l.referenceId.value() == QStringLiteral("task_1");
        });
        EXPECT_EQ(linked, c.linked) << c.name;
    }
}

// The user retried before the old session was cleaned up, so the row is "waiting" and still
// carries the cancelled session. Once the clean-up is done, those fields must go and the upload
// state must stay, so that the retry can go on.
TEST_F(MediaUploadJobDeletionsTest, aCleanupDoneAfterTheUserRetriedForgetsTheCancelledSession)
{
    const E before = givenJob(QStringLiteral("media_1"), [](E &job) {
        withSession(job);
        job.uploadState = QStringLiteral("waiting");
        job.deletionState = QStringLiteral("remoteCleanupPending");
        // Three of five chunks belong to the cancelled session. Both counts go back to 0, because
        // a new session has received none of them.
        job.uploadedChunks = 3;
        job.totalChunks = 5;
        job.serverTaskId = QStringLiteral("task_1");
        job.lastError = QStringLiteral("서버 업로드 조각 정리를 다시 시도할게요.");
    });
    // The snapshot equals the session still in the row; with any other the call would change
    // nothing.
    deletions->markRemoteCleanupCompleted(sessionOf(before));
    const E after = row("media_1");
    EXPECT_EQ(after.deletionState.value(), QStringLiteral("none"));
    EXPECT_EQ(after.uploadState.value(), QStringLiteral("waiting"));
    EXPECT_EQ(after.processingAttemptId, std::nullopt);
    EXPECT_EQ(after.serverUploadId, std::nullopt);
    EXPECT_EQ(after.sessionGeneration, 0);
    EXPECT_EQ(after.uploadedChunks, 0);
    EXPECT_EQ(after.totalChunks, 0);
    EXPECT_EQ(after.serverTaskId, std::nullopt);
    EXPECT_EQ(after.serverState.value(), QStringLiteral("none"));
    EXPECT_EQ(after.lastError, std::nullopt);
}

// Runs the pass once over four jobs: an asset to release, an asset whose job still waits for the
// backend, an inbox copy to delete, and a job nobody deleted, which must come through untouched.
TEST_F(MediaUploadJobDeletionsTest, theFinishingPassReleasesTheAssetOrDeletesTheOwnedCopy)
{
    const E assetJob = givenAssetJob(
        QStringLiteral("media_asset"), [](E &job) { job.deletionState = QStringLiteral("localDeletePending"); });
    const E cleanupJob = givenAssetJob(QStringLiteral("media_cleanup"), [](E &job) {
        // The session keeps this row from becoming a tombstone: its data is needed to cancel the
        // upload at the backend.
        withSession(job);
        job.deletionState = QStringLiteral("deleteRequested");
    });
    const E inboxJob = givenInboxJob(
        QStringLiteral("media_inbox"), [](E &job) { job.deletionState = QStringLiteral("localDeletePending"); });
    // An unfinished copy beside the job's file, with the same name plus ".part". No row points to
    // it, so it has to go together with the file it belongs to.
    const QString part = givenFile(QStringLiteral("media_inbox/media_inbox.m4a.part"));
    const E kept = givenInboxJob(QStringLiteral("media_kept"));

    deletions->finishPendingLocalDeletions();

    EXPECT_EQ(row("media_asset").deletionState.value(), QStringLiteral("tombstoned"));
    // The job held the only pin made on this asset, so releasing it deletes the asset and its
    // file.
    EXPECT_EQ(test::storedAsset(*assetJob.assetId)->deletionState, QStringLiteral("deleted"));
    EXPECT_FALSE(QFileInfo::exists(assetJob.localPath));
    // The backend session is still to be cancelled; the asset goes, the row waits for the clean-up.
    EXPECT_EQ(row("media_cleanup").deletionState.value(), QStringLiteral("deleteRequested"));
    EXPECT_EQ(test::storedAsset(*cleanupJob.assetId)->deletionState, QStringLiteral("deleted"));
    EXPECT_EQ(row("media_inbox").deletionState.value(), QStringLiteral("tombstoned"));
    EXPECT_FALSE(QFileInfo::exists(inboxJob.localPath));
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_EQ(row("media_kept").deletionState.value(), QStringLiteral("none"));
    EXPECT_TRUE(QFileInfo::exists(kept.localPath));
}

// Four jobs meet the loss of lecture task_1: one running, one completed, one with a pending
// clean-up, and one of another lecture that must not change.
TEST_F(MediaUploadJobDeletionsTest, aLectureGoneMarksTheJobsStillOnTheirWayAndDiscardsTheRest)
{
    const E uploading = givenRunningJob(QStringLiteral("media_uploading"), [&](E &job) {
        job.serverTaskId = QStringLiteral("task_1");
        // A run may still be reading this file, so the call only marks the job and leaves the file
        // for the finishing pass.
        job.localPath = givenFile(QStringLiteral("media_inbox/media_uploading.m4a"));
    });
    const E completed = givenInboxJob(QStringLiteral("media_completed"), [](E &job) {
        job.uploadState = QStringLiteral("completed");
        job.serverTaskId = QStringLiteral("task_1");
    });
    const E cleaning = givenInboxJob(QStringLiteral("media_cleaning"), [](E &job) {
        job.uploadState = QStringLiteral("finalizing");
        // The clean-up is pending but the row has no session, so the discard ends in a tombstone
        // at once and not in deleteRequested.
        job.deletionState = QStringLiteral("remoteCleanupPending");
        job.serverTaskId = QStringLiteral("task_1");
    });
    const E other = givenInboxJob(QStringLiteral("media_other"), [](E &job) {
        job.uploadState = QStringLiteral("completed");
        job.serverTaskId = QStringLiteral("task_2");
    });

    // An empty task id must match nothing; taken as a real value it could hit jobs that were never
    // handed to the backend.
    deletions->discardByServerTaskId("");
    EXPECT_EQ(row("media_completed").deletionState.value(), QStringLiteral("none"));

    deletions->discardByServerTaskId("task_1");
    const E marked = row("media_uploading");
    // The mark takes the execution and the lease away from the run, and localDeletePending is the
    // state from which the finishing pass makes a tombstone.
    EXPECT_EQ(marked.deletionState.value(), QStringLiteral("localDeletePending"));
    EXPECT_EQ(marked.executionAttemptId, std::nullopt);
    EXPECT_EQ(marked.leaseOwner, std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(uploading.localPath));
    EXPECT_EQ(row("media_completed").deletionState.value(), QStringLiteral("tombstoned"));
    EXPECT_FALSE(QFileInfo::exists(completed.localPath));
    EXPECT_EQ(row("media_cleaning").deletionState.value(), QStringLiteral("tombstoned"));
    EXPECT_FALSE(QFileInfo::exists(cleaning.localPath));
    EXPECT_EQ(row("media_other").deletionState.value(), QStringLiteral("none"));
    EXPECT_TRUE(QFileInfo::exists(other.localPath));
}

// Clears "u1" while "u2" has a job too. The rows of the leaving owner are removed altogether, not
// tombstoned, and their files and assets go with them.
TEST_F(MediaUploadJobDeletionsTest, anAccountClearRemovesTheLeavingOwnersJobsAndFilesOnly)
{
    const E assetJob = givenAssetJob(QStringLiteral("media_asset"), [](E &job) {
        withSession(job);
        job.deletionState = QStringLiteral("remoteCleanupPending");
    });
    const E inboxJob = givenInboxJob(QStringLiteral("media_inbox"));
    const E otherOwner
        = givenInboxJob(QStringLiteral("media_u2"), [](E &job) { job.ownerUserId = QStringLiteral("u2"); });
    // No job refers to this file, so nothing tells whose it is. A clear for one owner leaves it;
    // only the clear without an owner takes such files.
    const QString stray = givenFile(QStringLiteral("media_inbox/stray.m4a"));

    // A blank owner is refused before anything is deleted, hence the count of 3. It must not pass
    // for "no owner", which would clear every account.
    EXPECT_THROW(deletions->clearAllLocalUploadData(QStringLiteral(" ")), std::invalid_argument);
    EXPECT_EQ(count<E>(), 3);

    deletions->clearAllLocalUploadData(QStringLiteral("u1"));

    // The pending clean-up of the leaving account goes with its row.
    EXPECT_EQ(find("media_asset"), std::nullopt);
    EXPECT_TRUE(deletions->getDueRemoteCleanups("u1").isEmpty());
    EXPECT_EQ(test::storedAsset(*assetJob.assetId)->deletionState, QStringLiteral("deleted"));
    EXPECT_FALSE(QFileInfo::exists(assetJob.localPath));
    EXPECT_EQ(find("media_inbox"), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(inboxJob.localPath));
    EXPECT_TRUE(find("media_u2"));
    EXPECT_TRUE(QFileInfo::exists(otherOwner.localPath));
    EXPECT_TRUE(QFileInfo::exists(stray));
}

// Without an owner all rows go, and the folders are emptied of files no job knows. Two things must
// survive: a file the store still holds as a live asset, and whatever lies behind a link.
TEST_F(MediaUploadJobDeletionsTest, anAccountClearWithoutOwnerEmptiesTheFoldersButSparesKeptFilesAndNeverFollowsALink)
{
    const E inboxJob = givenInboxJob(QStringLiteral("media_1"));
    const E assetJob = givenAssetJob(QStringLiteral("media_2"));
    // Loose files at different depths, plus a ".pending.json" beside a recording: the sweep has to
    // reach into subfolders and must not go by audio file names alone.
    const QStringList strays { givenFile(QStringLiteral("media_inbox/stray.m4a")),
        givenFile(QStringLiteral("media_inbox/nested/deeper/old.mp3")), givenFile(QStringLiteral("recordings/old.m4a")),
        givenFile(QStringLiteral("recordings/old.m4a.pending.json")) };
    // An older recording the store has taken over: a live asset in the recordings folder.
    const QString legacy = givenFile(QStringLiteral("recordings/legacy.m4a"));
    // The import gives the file an asset of "u3" but no job. Without this line it would be one
    // more stray and be deleted like recordings/old.m4a.
    assets->importLegacyPath(legacy, QStringLiteral("u3"));
    // Links into a folder and to a file outside the documents folder.
    const QString outside = dir.filePath(QStringLiteral("outside"));
    test::writeFile(outside + QStringLiteral("/precious.m4a"), "keep me");
    // A sweep that went into linked folders would delete precious.m4a through this link, although
    // it lies outside the data root.
    ASSERT_TRUE(QFile::link(outside, dataRoot() + QStringLiteral("/media_inbox/linked_folder")));
    ASSERT_TRUE(
        QFile::link(outside + QStringLiteral("/precious.m4a"), dataRoot() + QStringLiteral("/recordings/linked.m4a")));

    deletions->clearAllLocalUploadData(std::nullopt);

    EXPECT_EQ(count<E>(), 0);
    EXPECT_FALSE(QFileInfo::exists(inboxJob.localPath));
    EXPECT_FALSE(QFileInfo::exists(assetJob.localPath));
    for (const QString &path : strays)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    // The emptied subfolders are removed too, not only the files in them.
    EXPECT_FALSE(QFileInfo::exists(dataRoot() + QStringLiteral("/media_inbox/nested")));
    EXPECT_TRUE(QFileInfo::exists(legacy));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/precious.m4a")));
}

// The sound extracted for uploads goes with the account: the whole extraction folder, whether its jobs were the
// leaving account's, another's or gone; only a run of another account that still holds its job keeps its own.
TEST_F(MediaUploadJobDeletionsTest, anAccountClearTakesTheExtractionFolderButARunningJobOfAnotherAccount)
{
    // Both cases store the same two jobs, and the job of "u2" is "uploading" with a lease owner in
    // each. Only the end of the lease differs, so it alone decides whether the run still holds its
    // job.
    const struct
    {
        const char *what;
        // Added to the current time: -60s gives a lease that ended a minute ago, 200s one that is
        // still valid.
        std::chrono::seconds otherLeaseLeft;
        QStringList left;
    } cases[] = {
        { "no run holds a job", -60s, {} },
        { "another account's run holds its job", 200s, { "media_u2.m4a" } },
    };
    const QString extractions = dataRoot() + QStringLiteral("/media_inbox/.extract");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        givenInboxJob(QStringLiteral("media_u1"));
        givenInboxJob(QStringLiteral("media_u2"), [&](E &job) {
            job.ownerUserId = QStringLiteral("u2");
            job.uploadState = QStringLiteral("uploading");
            job.leaseOwner = QStringLiteral("coordinator_1");
            job.leaseExpiresAt = clock.now() + c.otherLeaseLeft;
        });
        // One file for the leaving account's job, one for the other account's, and one whose job
        // has no row.
        for (const char *name : { "media_u1.m4a", "media_u2.m4a", "media_gone.m4a" })
            givenFile(QStringLiteral("media_inbox/.extract/") + QLatin1String(name));

        deletions->clearAllLocalUploadData(QStringLiteral("u1"));

        // A missing folder gives an empty list, so this also holds in the first case, where the
        // folder itself is gone.
        EXPECT_EQ(QDir(extractions).entryList(QDir::Files | QDir::Hidden), c.left);
        // The folder stays only as long as a file is left in it.
        EXPECT_EQ(QFileInfo::exists(extractions), !c.left.isEmpty());
        // The job of "u2" outlives the clear for "u1", so everything is cleared here before the
        // next case stores the same ids again.
        deletions->clearAllLocalUploadData(std::nullopt);
    }
}

} // namespace
} // namespace tavoni
