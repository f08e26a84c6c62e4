/*
 * Runs recovery passes over stored upload jobs against a fake backend that answers the reads of
 * their processing attempts. A test stores a job with givenRecoveringJob, scripts the answer, runs
 * a pass, and then compares the database row, the backoff and the files on disk. The last test
 * makes no pass and applies failure decisions straight to a candidate snapshot. The tables reuse
 * one job id per test, so each row of a table removes its job before the next one starts.
 */
#include "app/services/upload/media_upload_job_rules.h"
#include "app/services/upload/recovered_upload_failure.h"
#include "tests/app/services/upload/attempt_recovery_fixture.h"

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using E = MediaUploadJobEntity;

class UploadAttemptRecoveryTest : public test::AttemptRecoveryTest
{
};

// The order of the ids matters: the jobs are expected to be read in the order in which they were
// stored, three per pass.
TEST_F(UploadAttemptRecoveryTest, aPassReadsAtMostThreeAttemptsAndAJobWaitingOutItsBackoffIsNotCounted)
{
    const QStringList ids { QStringLiteral("media_1"), QStringLiteral("media_2"), QStringLiteral("media_3"),
        QStringLiteral("media_4"), QStringLiteral("media_5") };
    for (const QString &id : ids) {
        givenRecoveringJob(id);
        // An empty object tells nothing about the attempt, so these jobs stay candidates and can
        // be read again in the second pass.
        answerAttempt(id, 200, "{}");
    }
    // The first job's attempt cannot be read, so it waits before the next pass.
    backend.on("GET", attemptPath(ids[0]), fakebackend::Reply::malformedJson());

    runPass();
    EXPECT_EQ((std::vector { readsOf(ids[0]), readsOf(ids[1]), readsOf(ids[2]), readsOf(ids[3]), readsOf(ids[4]) }),
        (std::vector<std::size_t> { 1, 1, 1, 0, 0 }));

    // media_1 now waits, so this pass takes media_2, media_3 and media_4, and the counts become 1,
    // 2, 2, 1, 0. If the waiting job used up one of the three places, media_4 would still be at 0.
    runPass();
    EXPECT_EQ((std::vector { readsOf(ids[0]), readsOf(ids[1]), readsOf(ids[2]), readsOf(ids[3]), readsOf(ids[4]) }),
        (std::vector<std::size_t> { 1, 2, 2, 1, 0 }))
        << "the job in backoff is skipped and three others are read";
}

// A 404 for the attempt is judged by what the job already knows. With a server task id the job is
// left as it is and only backs off; without one, the local file decides between a new attempt and
// asking the user.
TEST_F(UploadAttemptRecoveryTest, anAttemptTheServerNoLongerKnowsRestartsOrStopsTheJobOnlyWhenNoTaskWasMade)
{
    const struct
    {
        const char *name;
        bool knownTask;
        bool fileThere;
        const char *uploadState;
        bool newAttempt;
        bool backedOff;
    } cases[] = {
        { "no task, file there: a fresh attempt", false, true, "waiting", true, false },
        { "no task, file gone: the user decides", false, false, "actionRequired", false, false },
        { "a known task: only read again later", true, true, "finalizing", false, true },
    };
    for (const auto &c : cases) {
        const QString id = QStringLiteral("media_404");
        // The returned entity is the baseline: it gives the path of the file to delete and the
        // fields that must stay equal when the job only backs off.
        const E before = givenRecoveringJob(id, [&](E &job) {
            if (c.knownTask) {
                job.uploadState = QStringLiteral("finalizing");
                job.serverTaskId = QStringLiteral("task_1");
            }
        });
        if (!c.fileThere)
            QFile::remove(before.localPath);
        answerAttempt(id, 404, R"({"error":"NOT_FOUND"})");

        runPass();

        const E after = row(id);
        EXPECT_EQ(after.uploadState.value(), QString::fromLatin1(c.uploadState)) << c.name;
        // Both parts are needed: a job whose attempt id was merely cleared does not count as
        // having a new attempt.
        EXPECT_EQ(after.processingAttemptId && *after.processingAttemptId != attemptIdOf(id), c.newAttempt) << c.name;
        EXPECT_EQ(recovery.backoffOf(id).has_value(), c.backedOff) << c.name;
        if (c.backedOff)
            EXPECT_EQ(fieldsOf(after), fieldsOf(before)) << c.name;
        // A missing file is recorded twice, as the reason shown for the stop and as the state of
        // the local copy.
        if (!c.fileThere) {
            EXPECT_EQ(after.actionRequiredReason.value(), QStringLiteral("fileMissing")) << c.name;
            EXPECT_EQ(after.localState.value(), QStringLiteral("missing")) << c.name;
        }
        if (c.newAttempt) {
            // The old upload session belongs to the attempt the server no longer knows, so a fresh
            // attempt must start without its upload id and at generation 0.
            EXPECT_FALSE(after.serverUploadId) << c.name;
            EXPECT_EQ(after.sessionGeneration, 0) << c.name;
        }
        // The next row stores a job under the same id, so this one has to go first.
        LocalDatabase::instance().writeTxn(
            [&](db::WriteTxn &txn) { LocalDatabase::instance().collection<E>().remove(txn, after.id); });
    }
}

// The clock moves only when the test advances it, so each wait can be compared exactly with
// jobRetryDelay.
TEST_F(UploadAttemptRecoveryTest, failedReadsOfOneJobWaitOneTwoAndThreeStepsLongerAndAReadThatWorksStartsOver)
{
    const QString id = QStringLiteral("media_1");
    givenRecoveringJob(id);
    // A 400 answer counts as a failed read, just like the malformed body in the first test.
    backend.on("GET", attemptPath(id), fakebackend::Reply::json(400, R"({"error":"BAD_REQUEST"})"));

    // Each round makes one pass that reads and fails, one at the same instant that must not read,
    // and then moves the clock to the end of the wait. Round 2, for example, ends with two reads
    // after four passes.
    for (int failures = 1; failures <= 3; ++failures) {
        runPass();
        const std::optional<AttemptReadBackoff> backoff = recovery.backoffOf(id);
        ASSERT_TRUE(backoff);
        EXPECT_EQ(backoff->failures, failures);
        EXPECT_EQ(backoff->until, clock.now() + jobRetryDelay(failures));

        runPass();
        EXPECT_EQ(readsOf(id), std::size_t(failures)) << "no read before the backoff ends";
        // Advancing by exactly the delay lands on backoff->until, and the next pass reads again,
        // so a job is due at that instant and not only after it.
        clock.advance(jobRetryDelay(failures));
    }

    // Three failed reads came before, so this is read number 4. It succeeds and removes the
    // backoff, although the empty answer leaves the job itself unchanged.
    answerAttempt(id, 200, "{}");
    runPass();
    EXPECT_EQ(readsOf(id), 4u);
    EXPECT_FALSE(recovery.backoffOf(id));
    EXPECT_EQ(row(id).uploadState.value(), QStringLiteral("transientFailed")) << "an unknown answer changes nothing";
}

// Each row starts from the same stored job, whose state is transientFailed, and gives one 200
// answer. An answer that names an active upload replaces the job's upload id and generation; one
// that names none leaves them, except where the job starts over.
TEST_F(UploadAttemptRecoveryTest, eachAnswerOfTheServerMovesTheJobToMatch)
{
    const struct
    {
        const char *name;
        std::string answer;
        const char *uploadState;
        const char *reason;
        // up_media_1 with generation 1 is what the stored job already has, so rows expecting it
        // prove that the session was left alone. Only the cancelled attempt ends without an upload
        // id, at generation 0 and with another attempt id.
        std::optional<QString> serverUploadId;
        std::int64_t generation;
        bool sameAttempt;
    } cases[] = {
        { "finalising", R"({"attempt_status":"finalizing","active_upload_id":"up_2","session_generation":2})",
            "finalizing", "none", QStringLiteral("up_2"), 2, true },
        { "session open", R"({"attempt_status":"uploading","active_upload_id":"up_3","session_generation":3})",
            "waiting", "none", QStringLiteral("up_3"), 3, true },
        { "cancelled without failure", R"({"attempt_status":"canceled"})", "waiting", "none", std::nullopt, 0, false },
        { "the file is refused",
            R"({"finalization_phase":"failed","failure_code":"file_too_large","failure_message":"too big"})",
            "actionRequired", "fileInvalid", QStringLiteral("up_media_1"), 1, true },
        { "stopped for the consent",
            R"({"finalization_phase":"action_required","failure":{"status_code":403,"error":"AI_CONSENT_REQUIRED"},)"
            R"("active_upload_id":"up_4","session_generation":4})",
            "actionRequired", "aiConsentRequired", QStringLiteral("up_4"), 4, true },
        { "committed without a task", R"({"transfer_committed":true})", "transientFailed", "none",
            QStringLiteral("up_media_1"), 1, true },
    };
    for (const auto &c : cases) {
        const QString id = QStringLiteral("media_1");
        givenRecoveringJob(id);
        answerAttempt(id, 200, c.answer);

        runPass();

        const E after = row(id);
        EXPECT_EQ(after.uploadState.value(), QString::fromLatin1(c.uploadState)) << c.name;
        EXPECT_EQ(after.actionRequiredReason.value(), QString::fromLatin1(c.reason)) << c.name;
        EXPECT_EQ(after.serverUploadId, c.serverUploadId) << c.name;
        EXPECT_EQ(after.sessionGeneration, c.generation) << c.name;
        EXPECT_EQ(after.processingAttemptId == attemptIdOf(id), c.sameAttempt) << c.name;
        // An answer that could be read never leaves a backoff here, not even the committed one
        // without a task, which keeps the job in transientFailed.
        EXPECT_FALSE(recovery.backoffOf(id)) << c.name;
        // None of these answers ends in a completed job, so the local file must still be there,
        // even when the server refused it.
        EXPECT_TRUE(QFileInfo::exists(after.localPath)) << c.name;
        LocalDatabase::instance().writeTxn(
            [&](db::WriteTxn &txn) { LocalDatabase::instance().collection<E>().remove(txn, after.id); });
    }
}

// The job uploads the asset's own file and not a copy of it, so completing must leave that file in
// place and link the asset to the task.
TEST_F(UploadAttemptRecoveryTest, aCommittedRecordingWithItsAssetCompletesAndKeepsItsFileForTheLecture)
{
    const MediaAssetEntity asset = assets.createRecordingAsset(owner, QStringLiteral(".m4a"));
    const QString capture = asset.localPath.value();
    // The asset only supplies a path; the file has to be written for the later check that it
    // survives to mean something.
    writeFile(capture, QByteArray("recorded sound"));
    const QString id = QStringLiteral("media_1");
    // Both fields are set together: the asset id leads recovery to the asset, and the path makes
    // the job share its file.
    givenRecoveringJob(id, [&](E &job) {
        job.assetId = asset.assetId.value();
        job.localPath = capture;
    });
    answerAttempt(id, 200, R"({"transfer_committed":true,"task_id":"task_9","task_status":"processing"})");

    runPass();

    const E after = row(id);
    EXPECT_EQ(after.uploadState.value(), QStringLiteral("completed"));
    EXPECT_EQ(after.serverTaskId, QStringLiteral("task_9"));
    EXPECT_EQ(after.serverState.value(), QStringLiteral("processing"));
    EXPECT_TRUE(QFileInfo::exists(capture)) << "the asset's file is the lecture's audio now";
    EXPECT_TRUE(storage.saves.empty()) << "the asset store keeps it, no copy is made";
    const std::vector<MediaAssetLinkEntity> links
        = LocalDatabase::instance().collection<MediaAssetLinkEntity>().query().findAll();
    // One link and no more: a second would tie the same asset to the task twice.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].referenceId.value(), QStringLiteral("task_9"));
    // The pending recording is removed under the job's id. The video test below expects no such
    // removal.
    EXPECT_EQ(removedPendingRecordings, QStringList { id });
    EXPECT_TRUE(extractionCalls.empty());
}

// After the commit the sound is extracted from the video into a file of its own and handed to the
// store. The video copy may go only when the store has kept that sound, so a failed extraction or
// a refusing store leaves the copy in place.
TEST_F(UploadAttemptRecoveryTest, aCommittedVideoKeepsItsExtractedSoundAndOnlyThenLosesItsCopy)
{
    const struct
    {
        const char *name;
        bool storeKeeps;
        bool extractionFails;
        bool leftoverOfAKill;
        bool copyDeleted;
        // The trail reports the extraction alone: it ends in completed even in the row where the
        // store then keeps nothing.
        QStringList trail;
    } cases[] = {
        { "kept", true, false, false, true,
            { QStringLiteral("upload_audio_extraction:started"),
                QStringLiteral("upload_audio_extraction:completed") } },
        { "kept over what a killed run left", true, false, true, true,
            { QStringLiteral("upload_audio_extraction:started"),
                QStringLiteral("upload_audio_extraction:completed") } },
        { "the store keeps nothing", false, false, false, false,
            { QStringLiteral("upload_audio_extraction:started"),
                QStringLiteral("upload_audio_extraction:completed") } },
        { "the extraction fails", true, true, false, false,
            { QStringLiteral("upload_audio_extraction:started"), QStringLiteral("upload_audio_extraction:failed") } },
    };
    for (const auto &c : cases) {
        // The store, the extraction switch and the diagnostics belong to the fixture and outlive a
        // row, so they are set or emptied here; otherwise saves and events of the previous row
        // would be counted again.
        storage.keeps = c.storeKeeps;
        storage.saves.clear();
        extractionFails = c.extractionFails;
        test::await(diagnostics.clearRecentEvents());
        const QString id = QStringLiteral("media_7");
        const QString copy = inboxFile(id + QStringLiteral(".mp4"));
        // The copy lies in the inbox and no asset is set, which is what separates this job from
        // the recording above.
        givenRecoveringJob(id, [&](E &job) {
            job.sourceKind = QStringLiteral("pickedFile");
            job.originalFilename = QStringLiteral("lecture.mp4");
            job.localPath = copy;
        });
        answerAttempt(id, 200, R"({"transfer_committed":true,"task_id":"task_7"})");
        // Where a crash leaves the sound, the sweeps of the extraction folder find it.
        const QString extracted = folders.inboxDir() + QStringLiteral("/.extract/media_7_recovered.m4a");
        if (c.leftoverOfAKill)
            writeFile(extracted, QByteArray("half a sound"));

        runPass();

        const E after = row(id);
        // The job completes in each row, also when the extraction fails, because the server has
        // already committed the upload.
        EXPECT_EQ(after.uploadState.value(), QStringLiteral("completed")) << c.name;
        EXPECT_EQ(after.serverTaskId, QStringLiteral("task_7")) << c.name;
        if (!c.extractionFails) {
            ASSERT_EQ(storage.saves.size(), 1u) << c.name;
            EXPECT_EQ(storage.saves[0].path, extracted) << c.name;
            EXPECT_EQ(storage.saves[0].taskId, QStringLiteral("task_7")) << c.name;
            // The leftover row had "half a sound" at this very path, so these bytes show that the
            // extraction replaced it before the store was called.
            EXPECT_EQ(storage.saves[0].bytes, QByteArray("m4a sound")) << c.name;
        } else {
            EXPECT_TRUE(storage.saves.empty()) << c.name;
        }
        // The extracted file is temporary: it must be gone whether it was kept, refused or never
        // finished, the leftover of a killed run included.
        EXPECT_FALSE(QFileInfo::exists(extracted)) << c.name;
        EXPECT_EQ(!QFileInfo::exists(copy), c.copyDeleted) << c.name;
        EXPECT_EQ(diagnosticTrail(), c.trail) << c.name;
        EXPECT_TRUE(removedPendingRecordings.isEmpty()) << c.name;
        // Two rows leave the copy behind on purpose. Removing it here keeps it out of the next
        // row; where it is already gone the call does nothing.
        QFile::remove(copy);
        LocalDatabase::instance().writeTxn(
            [&](db::WriteTxn &txn) { LocalDatabase::instance().collection<E>().remove(txn, after.id); });
    }
}

// Recovery is tied to the account scope at two points: before a read is made, and again when its
// answer arrives.
TEST_F(UploadAttemptRecoveryTest, nothingIsReadForAnOwnerThatIsNotTheActiveAccountAndAPassStopsWhenTheAccountLeaves)
{
    givenRecoveringJob(QStringLiteral("media_1"));
    answerAttempt(QStringLiteral("media_1"), 200, "{}");

    // Three requests that must not read: another owner, an empty owner, and the right owner after
    // its scope was stopped.
    test::await(recovery.request(QStringLiteral("u2")));
    test::await(recovery.request(QString()));
    scope.beginQuiesce(owner);
    test::await(recovery.request(owner));
    EXPECT_EQ(readsOf(QStringLiteral("media_1")), 0u);

    // The account leaves while the first attempt is read: the second job is not read.
    scope.activate(owner);
    givenRecoveringJob(QStringLiteral("media_2"));
    answerAttempt(QStringLiteral("media_2"), 200, "{}");
    // The delay leaves time to stop the account between the arrival of the read at the server and
    // its answer.
    fakebackend::Reply slow = fakebackend::Reply::json(200, R"({"attempt_status":"finalizing"})");
    slow.delay = 300ms;
    backend.on("GET", attemptPath(QStringLiteral("media_1")), slow);
    const async::Future<void> pass = async::toFuture(recovery.request(owner));
    // Waiting until the server has logged the read matters: stopped any earlier, the pass might
    // never send it, and the late answer would go untested.
    ASSERT_TRUE(test::spinUntil([&] { return readsOf(QStringLiteral("media_1")) == 1; }));
    scope.beginQuiesce(owner);
    ASSERT_TRUE(test::spinUntil([&] { return pass.isFinished(); }));
    EXPECT_EQ(readsOf(QStringLiteral("media_2")), 0u);
    // Applied, this answer would have moved the job to finalizing, as the table of answers above
    // shows.
    EXPECT_EQ(row(QStringLiteral("media_1")).uploadState.value(), QStringLiteral("transientFailed"))
        << "an answer that arrives after the account left changes nothing";
}

// Runs each kind of failure decision against a snapshot of a stored job, without asking the
// server. The return value tells whether the job was changed.
TEST_F(UploadAttemptRecoveryTest, aRecoveredDecisionSendsAgainOnlyWithTheFileAndTakesTheServersSession)
{
    // The upload id and generation differ from the job's own up_media_1, so a row shows which of
    // the two sessions was used.
    const AttemptVerdict session { .kind = AttemptVerdictKind::ended,
        .taskId = QStringLiteral("task_3"),
        .activeUploadId = QStringLiteral("up_9"),
        .sessionGeneration = 9 };
    const struct
    {
        const char *name;
        UploadFailureDecision decision;
        // Availability counts only for decisions that send the file again. The row where the user
        // decides has no file either, yet it ends in fileInvalid and not in fileMissing.
        bool available;
        std::optional<AttemptVerdict> verdict;
        // The stored job waits for no reason, so a condition that expects AiConsentRequired does
        // not match and the decision is not applied.
        RecoveredFailureConditions conditions;
        bool applied;
        const char *uploadState;
        const char *reason;
        // A plain retry takes up_9 from the verdict, while a session restart drops even that one.
        // A retry that finds no file also ends without an upload id.
        std::optional<QString> serverUploadId;
        // Relative to the test clock: 120s means nextAttemptAt is now plus 120 seconds, and an
        // empty value means that no time is set at all.
        std::optional<time::Micros> due;
    } cases[] = {
        { "retry with the file", uploadDecisions::connection(), true, session, {}, true, "waiting", "none",
            QStringLiteral("up_9"), std::nullopt },
        { "retry without the file", uploadDecisions::connection(), false, session, {}, true, "actionRequired",
            "fileMissing", std::nullopt, std::nullopt },
        { "retry after the server's wait", TransientWithRetryAfterDecision { 120s, QStringLiteral("잠시 후") }, true,
            std::nullopt, {}, true, "waiting", "none", QStringLiteral("up_media_1"), 120s },
        { "restart with the file", uploadDecisions::sessionRestart(), true, session, {}, true, "waiting", "none",
            std::nullopt, std::nullopt },
        { "restart without the file", uploadDecisions::sessionRestart(), false, session, {}, true, "actionRequired",
            "fileMissing", std::nullopt, std::nullopt },
        { "the user decides", uploadDecisions::fileInvalid(QStringLiteral("너무 길어요")), false, std::nullopt, {},
            true, "actionRequired", "fileInvalid", QStringLiteral("up_media_1"), std::nullopt },
        { "cancelled", IgnoreCancelledDecision {}, true, session, {}, false, "transientFailed", "none",
            QStringLiteral("up_media_1"), std::nullopt },
        { "waits for another reason", uploadDecisions::connection(), true, session,
            { .expectedActionRequiredReason = MediaJobActionRequiredReason::AiConsentRequired }, false,
            "transientFailed", "none", QStringLiteral("up_media_1"), std::nullopt },
    };
    for (const auto &c : cases) {
        const QString id = QStringLiteral("media_1");
        const E before = givenRecoveringJob(id);
        const QList<MediaUploadAttemptRecoverySnapshot> snapshots = transitions.getAttemptRecoveryCandidates(owner);
        // The snapshot at index 0 is taken as this row's job, so there must be exactly one
        // candidate.
        ASSERT_EQ(snapshots.size(), 1) << c.name;

        EXPECT_EQ(
            applyRecoveredUploadFailure(transitions, c.decision, c.available, snapshots[0], c.verdict, c.conditions),
            c.applied)
            << c.name;

        const E after = row(id);
        // When nothing is applied, the whole row is compared and not just the columns checked
        // below.
        if (!c.applied)
            EXPECT_EQ(fieldsOf(after), fieldsOf(before)) << c.name;
        EXPECT_EQ(after.uploadState.value(), QString::fromLatin1(c.uploadState)) << c.name;
        EXPECT_EQ(after.actionRequiredReason.value(), QString::fromLatin1(c.reason)) << c.name;
        EXPECT_EQ(after.serverUploadId, c.serverUploadId) << c.name;
        EXPECT_EQ(after.nextAttemptAt, c.due ? std::optional(clock.now() + *c.due) : std::nullopt) << c.name;
        LocalDatabase::instance().writeTxn(
            [&](db::WriteTxn &txn) { LocalDatabase::instance().collection<E>().remove(txn, after.id); });
    }
}

} // namespace
} // namespace tavoni
