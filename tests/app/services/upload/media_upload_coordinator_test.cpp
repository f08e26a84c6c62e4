/*
 * These tests drive the upload coordinator against a fake backend and check what it leaves in the
 * job rows, the diagnostic events, the log and the file system. A wake for the signed-in owner
 * starts a run that cleans up, asks what the server supports, claims waiting jobs and sends them
 * in chunks; a quiesce stops that work and hands the leases back. The fixture's shared backend,
 * audio store and recorder can be told to fail, stall or refuse, so each test can catch a run at a
 * chosen moment. Rows are read again after a run, since the entities returned earlier are
 * snapshots.
 */
#include "platform/log/log.h"
#include "tests/app/services/upload/upload_runner_fixture.h"

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using E = MediaUploadJobEntity;
using fakebackend::Fault;
using fakebackend::FaultScenario;
using test::ended;
using MediaUploadCoordinatorTest = test::UploadRunnerTest;

// Sends two kinds of job in one wake and compares what is left on disk. A recording keeps its
// file, because the asset store owns it and links it to the lecture. The imported video loses its
// inbox copy once its audio has been stored.
TEST_F(MediaUploadCoordinatorTest, aRecordingAndAnImportedVideoAreSentAndCompletedWithTheServersTask)
{
    // A finished recording, committed as the recording screen leaves it.
    const MediaAssetEntity asset = assets.createRecordingAsset(owner);
    // The asset store decides where the capture goes, and the same path has to be used for the
    // file, the job and the snapshot below, so that all three describe one recording.
    const QString capture = assets.captureFileForAsset(asset.assetId, owner);
    {
        QFile file(capture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(300'000, 'r'));
    }
    const E recording = recordingJobs.createRecordingJob(asset.assetId, capture, owner);
    // Plays the recorder's final report. The session carries the asset's id, and the duration and
    // byte count agree with the rest: 600,000 ms are the 600 seconds committed below, and 300,000
    // bytes are what was written to the capture file.
    NativeRecordingSnapshot finished;
    finished.sessionId = asset.assetId;
    finished.assetId = asset.assetId;
    finished.ownerUserId = owner;
    finished.filePath = capture;
    finished.state = QStringLiteral("completed");
    finished.durationMs = 600'000;
    finished.validBytes = 300'000;
    const std::optional<QString> accepted = recordingJobs.acceptNativeRecordingResult(recording.mediaJobId, finished);
    // The result must be accepted before the commit, since a job whose recording was refused has
    // nothing to upload and the rest of the test would mean little.
    ASSERT_TRUE(accepted);
    recordingJobs.commitRecordingJob(600, std::nullopt, recording.mediaJobId, QStringLiteral("3주차 녹음"));

    // A video the user picked, copied into the inbox.
    QTemporaryDir picked;
    const QString pickedVideo = picked.filePath(QStringLiteral("talk.mp4"));
    {
        QFile file(pickedVideo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(500'000, 'm'));
    }
    const E video = test::await(importer.importExternalFile(std::nullopt, QStringLiteral("talk.mp4"), owner,
        MediaJobSourceKind::PickedFile, pickedVideo, QStringLiteral("특강"), std::nullopt));

    // One wake has to be enough for both jobs: the run goes on claiming until the queue is empty.
    test::await(coordinator.wake(owner));

    const E sentRecording = row(recording.mediaJobId);
    const E sentVideo = row(video.mediaJobId);
    for (const E *job : { &sentRecording, &sentVideo }) {
        SCOPED_TRACE(job->mediaJobId.value().toStdString());
        // The job's last error is printed on failure, so a broken upload says why and not merely
        // that the state differs.
        EXPECT_EQ(job->uploadState.value(), u"completed") << job->lastError.value_or(QString()).toStdString();
        EXPECT_TRUE(job->serverTaskId && !job->serverTaskId->isEmpty());
    }
    EXPECT_EQ(routes.attempts(signedIn.user).size(), 2u);

    // The recording stays with its asset, now linked to the lecture; only the video's audio went to the store.
    EXPECT_TRUE(QFileInfo::exists(sentRecording.localPath.value()));
    EXPECT_TRUE(assets.resolveLecture(owner, sentRecording.serverTaskId.value_or(QString())));
    ASSERT_EQ(audio.saved.size(), 1);
    // The fake store notes a save as source and target joined by ">", so the ending shows that the
    // audio went to the task the server made for the video.
    EXPECT_TRUE(audio.saved[0].endsWith(u'>' + *sentVideo.serverTaskId));
    // The picked video has 500,000 bytes, so 40,000 can't be the video itself.
    EXPECT_EQ(audio.keptBytes, 40'000) << "the extracted audio is what is kept";
    EXPECT_FALSE(QFileInfo::exists(sentVideo.localPath.value())) << "the inbox copy is gone";
    EXPECT_EQ(QDir(folders.inboxDir()).entryList(QDir::Files), QStringList()) << "and so is the extracted audio";
    EXPECT_TRUE(QFileInfo::exists(pickedVideo));

    const QStringList events = eventNames();
    // indexOf gives the first place of a name and -1 if it is absent. Testing `claimed >= 0` is
    // enough for all three, since the chain of comparisons forces the later two above it.
    const qsizetype claimed = events.indexOf(u"upload_claimed");
    const qsizetype phase = events.indexOf(u"upload_phase_changed");
    const qsizetype completed = events.indexOf(u"upload_completed");
    EXPECT_TRUE(claimed >= 0 && claimed < phase && phase < completed) << events.join(u' ').toStdString();
    EXPECT_EQ(events.count(u"upload_completed"), 2);
}

// With the log on, an upload leaves a line as it starts, for each chunk the server failed, and as it ends.
TEST_F(MediaUploadCoordinatorTest, anUploadLeavesALineAtItsStartAtEachFailedChunkAndAtItsEnd)
{
    // 300,000 bytes fit into one chunk, so the failed try and its repeat both concern chunk 0.
    // That gives exactly three lines: start, one failure, end.
    const E job = givenInboxJob(QStringLiteral("media_logged"), 300'000);
    // Measured before the wake, because the inbox copy may be removed once the upload has
    // finished.
    const qint64 size = QFileInfo(job.localPath.value()).size();
    signedIn.backend.setFaults(fakebackend::FaultScenario().at(
        "PUT", "/api/v1/upload/:uploadId/:chunkIndex", { 1 }, fakebackend::Fault::serverError(503)));
    QStringList lines;
    // The sink receives lines from the whole program, so those without the upload prefix are left
    // out and can't disturb the count.
    log::setSink([&](const QString &line) {
        if (line.startsWith(u"[MediaUpload] "))
            lines << line;
    });

    test::await(coordinator.wake(owner));
    // The sink holds a reference to the local list, so it has to be removed before the test
    // returns. Doing it ahead of the assertions matters because a failed ASSERT leaves the
    // function at once.
    log::setSink({});

    const E sent = row(job.mediaJobId);
    ASSERT_EQ(sent.uploadState.value(), u"completed");
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[0],
        QStringLiteral("[MediaUpload] 업로드 시작: media_logged (media_logged.m4a, %1바이트, 파일)").arg(size));
    EXPECT_TRUE(lines[1].startsWith(u"[MediaUpload] 조각 0 전송 실패(시도 1/3): ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(u"503")) << "the reason, not a type name";
    EXPECT_EQ(lines[2], QStringLiteral("[MediaUpload] 업로드 완료: media_logged → ") + *sent.serverTaskId);
}

// The ledger learns of each chunk the server took before the next one goes, so a run that ends on a later chunk
// leaves the count of what was sent.
TEST_F(MediaUploadCoordinatorTest, eachChunkTheServerTookIsInTheLedgerWhenALaterOneFails)
{
    // Two full chunks of 5,242,880 bytes and a rest of 1000 make three. The first two PUT requests
    // carry chunks 0 and 1; requests 3, 4 and 5 are the three tries for chunk 2, and the faults
    // hit exactly those.
    const E job = givenInboxJob(QStringLiteral("media_partly"), 2 * 5'242'880 + 1000);
    // The third chunk fails on every try.
    signedIn.backend.setFaults(fakebackend::FaultScenario().at(
        "PUT", "/api/v1/upload/:uploadId/:chunkIndex", { 3, 4, 5 }, fakebackend::Fault::serverError(503)));

    test::await(coordinator.wake(owner));

    const E after = row(job.mediaJobId);
    // Running out of tries on a server error is a passing failure, not one that needs the user,
    // and the two chunks already taken stay counted.
    EXPECT_EQ(after.uploadState.value(), u"transientFailed");
    EXPECT_EQ(after.totalChunks, 3);
    EXPECT_EQ(after.uploadedChunks, 2);
}

// Covers claimed jobs that end by asking the user for something. For a missing or empty file the
// run must stop before it opens a session; a duplicate can be known just from the server's answer,
// so there a request has to go out.
TEST_F(MediaUploadCoordinatorTest, eachOutcomeOfAClaimedJobIsWrittenToItAsTheServerAnswered)
{
    struct Case
    {
        const char *name;
        // Prepares the job and returns it. The fixture is passed in because the lambdas capture
        // nothing.
        std::function<E(MediaUploadCoordinatorTest &)> given;
        const char *uploadState;
        const char *reason;
        QString lastError;
        bool anyRequest;
    };
    const Case cases[] = {
        { "its file is gone",
            [](MediaUploadCoordinatorTest &t) {
                const E job = t.givenInboxJob(QStringLiteral("media_gone"));
                // The file is removed after the job was stored, so the row still looks ready and
                // the run has to find the loss itself when it opens the file.
                QFile::remove(job.localPath.value());
                return job;
            },
            "actionRequired", "fileMissing", QStringLiteral("로컬 원본 파일을 찾지 못했어요."), false },
        { "its file is empty",
            [](MediaUploadCoordinatorTest &t) {
                const E job = t.givenInboxJob(QStringLiteral("media_empty"));
                QFile(job.localPath.value()).resize(0);
                return job;
            },
            "actionRequired", "fileInvalid", QStringLiteral("로컬 원본 파일이 비어 있어요."), false },
        { "the server already made a task of the same file",
            [](MediaUploadCoordinatorTest &t) {
                const QByteArray bytes(300'000, 'd');
                t.givenInboxJobOf(QStringLiteral("media_first"), bytes);
                // The first job has to be fully sent before the second exists, so that the server
                // already holds a task with the same bytes when the second one asks.
                test::await(t.coordinator.wake(t.owner));
                return t.givenInboxJobOf(QStringLiteral("media_again"), bytes);
            },
            "actionRequired", "duplicateDecision", {}, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const E job = c.given(*this);
        // Preparing the duplicate case sends an upload of its own. Clearing the log here keeps
        // those requests out of the check on whether this job reached the server.
        signedIn.backend.clearLog();
        test::await(coordinator.wake(owner));
        const E after = row(job.mediaJobId);
        EXPECT_EQ(after.uploadState.value(), QString::fromLatin1(c.uploadState));
        EXPECT_EQ(after.actionRequiredReason.value(), QString::fromLatin1(c.reason));
        // An empty expected text means that the message isn't checked for this case, not that it
        // has to be empty.
        if (!c.lastError.isEmpty()) {
            EXPECT_EQ(after.lastError, c.lastError);
        }
        EXPECT_EQ(requestsTo("POST", "/api/v1/upload/init") > 0, c.anyRequest);
    }
}

// Wakes that arrive during a run are merged: however many come, they cause one further cycle. That
// cycle is needed because a job may have been added after the running one had looked at the queue.
TEST_F(MediaUploadCoordinatorTest, wakesDuringARunMakeOneMoreCycleAndAWakeForAnInactiveOwnerNone)
{
    // Larger than one chunk (5,242,880 + 757,120 bytes), which keeps the first run busy while the
    // other three wakes come in.
    givenInboxJob(QStringLiteral("media_1"), 6'000'000);
    const async::Future<void> first = async::toFuture(coordinator.wake(owner));
    const async::Future<void> second = async::toFuture(coordinator.wake(owner));
    const async::Future<void> third = async::toFuture(coordinator.wake(owner));
    const async::Future<void> fourth = async::toFuture(coordinator.wake(owner));
    test::await(ended(fourth));
    EXPECT_TRUE(first.isFinished() && second.isFinished() && third.isFinished());
    // The clean-up pass happens once per cycle, so its counter stands for the number of cycles:
    // four wakes, two passes.
    EXPECT_EQ(remoteCleanupPasses, 2) << "one run and exactly one more";

    // Neither another user nor an empty id matches the active owner, so the counter has to stay at
    // 2. After the quiesce even the former owner no longer starts a cycle.
    test::await(coordinator.wake(QStringLiteral("someone-else")));
    test::await(coordinator.wake(QString()));
    EXPECT_EQ(remoteCleanupPasses, 2);
    test::await(coordinator.quiesce(owner));
    test::await(coordinator.wake(owner));
    EXPECT_EQ(remoteCleanupPasses, 2) << "nobody is signed in for uploads after a stop";
}

// Clean-ups don't depend on the server's queue support and still run once, but without it a job
// must not be claimed; it stays `waiting` and no session is opened.
TEST_F(MediaUploadCoordinatorTest, aServerWithoutTheQueueGetsItsCleanUpsButNoClaim)
{
    const E job = givenInboxJob(QStringLiteral("media_1"));
    routes.setScenario({ .contract = fakebackend::UploadScenario::Contract::FlagsOff });
    test::await(coordinator.wake(owner));
    EXPECT_EQ(remoteCleanupPasses, 1);
    EXPECT_EQ(row(job.mediaJobId).uploadState.value(), u"waiting");
    EXPECT_EQ(requestsTo("POST", "/api/v1/upload/init"), 0);
}

// While the server does not answer, queued jobs stay unclaimed; their cards must say they wait for the connection,
// not that the server has queued them, and say so no longer once it answers again.
TEST_F(MediaUploadCoordinatorTest, queuedJobsWaitForTheConnectionWhileTheServerDoesNotAnswer)
{
    // The coordinator's own note, as opposed to the second text, which stands for a message the
    // job had already. The note may be set and cleared; the other has to survive both wakes.
    const QString waitNote = QStringLiteral("연결이 복구되면 자동으로 이어서 올릴게요.");
    const QString ownWord = QStringLiteral("업로드 세션을 새로 준비할게요.");
    const E job = givenInboxJob(QStringLiteral("media_1"));
    const E restarted = givenInboxJob(QStringLiteral("media_2"), 200'000, [&](E &row) { row.lastError = ownWord; });
    // Still being copied, so it isn't ready to upload, and a note about the connection would give
    // the wrong reason for its wait.
    const E copying = givenInboxJob(
        QStringLiteral("media_3"), 200'000, [](E &row) { row.localState = QStringLiteral("acquiring"); });
    signedIn.backend.setFaults(
        FaultScenario().always("GET", "/api/v1/capabilities", Fault::slowHead(std::chrono::milliseconds(5000))));

    test::await(coordinator.wake(owner));
    EXPECT_EQ(row(job.mediaJobId).uploadState.value(), u"waiting");
    EXPECT_EQ(row(job.mediaJobId).lastError, waitNote);
    EXPECT_EQ(row(restarted.mediaJobId).lastError, ownWord) << "a job's own word stays";
    EXPECT_FALSE(row(copying.mediaJobId).lastError) << "a file still being copied waits for the copy, not the server";
    EXPECT_EQ(requestsTo("POST", "/api/v1/upload/init"), 0);

    // The server answers again, without the queue: nothing is claimed, and nothing waits for the connection.
    signedIn.backend.setFaults(FaultScenario());
    routes.setScenario({ .contract = fakebackend::UploadScenario::Contract::FlagsOff });
    // Past the time for which a probe's answer is kept.
    test::await(async::delay(UploadCapabilities::cacheWindow + 1s));
    test::await(coordinator.wake(owner));
    // Just the connection note is taken away once the server answers. The job remains `waiting`,
    // because this server doesn't offer the queue.
    EXPECT_FALSE(row(job.mediaJobId).lastError);
    EXPECT_EQ(row(job.mediaJobId).uploadState.value(), u"waiting");
    EXPECT_EQ(row(restarted.mediaJobId).lastError, ownWord);
}

TEST_F(MediaUploadCoordinatorTest, aJobClaimedAgainAfterAFailureIsReportedAsResumed)
{
    // Two earlier attempts on the row are what make this claim a resumption. The run then reports
    // upload_resumed in place of upload_claimed, never both, so the two events can be counted
    // separately.
    const E job = givenInboxJob(QStringLiteral("media_1"), 200'000, [](E &row) { row.uploadAttemptCount = 2; });
    test::await(coordinator.wake(owner));
    EXPECT_EQ(eventNames().count(u"upload_resumed"), 1) << eventNames().join(u' ').toStdString();
    EXPECT_EQ(eventNames().count(u"upload_claimed"), 0);
    EXPECT_EQ(row(job.mediaJobId).uploadState.value(), u"completed");
}

// The lecture audio store may refuse a file; then nothing that was sent may be deleted.
TEST_F(MediaUploadCoordinatorTest, aSourceTheAudioStoreDidNotKeepStaysInPlace)
{
    // The upload itself still succeeds and the save is tried once, but the store answers that it
    // kept nothing. The inbox copy is then the last local one, so `completed` alone must not be
    // taken as leave to delete it.
    audio.keeps = false;
    const E job = givenInboxJob(QStringLiteral("media_1"));
    test::await(coordinator.wake(owner));
    EXPECT_EQ(row(job.mediaJobId).uploadState.value(), u"completed");
    EXPECT_EQ(audio.saved.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(job.localPath.value()));
}

TEST_F(MediaUploadCoordinatorTest, aStopCancelsTheRunningTransferLeavesItsJobAndReleasesItsLease)
{
    // 11,000,000 bytes make three chunks (two full ones and 514,240 bytes). With 400 ms for each
    // answer the transfer lasts over a second, which leaves time to stop it midway.
    const E job = givenInboxJob(QStringLiteral("media_1"), 11'000'000);
    // Chunks arrive slowly, so the stop finds the transfer on the wire.
    signedIn.backend.setFaults(FaultScenario().always(
        "PUT", "/api/v1/upload/:uploadId/:chunkIndex", Fault::slowHead(std::chrono::milliseconds(400))));
    const async::Future<void> run = async::toFuture(coordinator.wake(owner));
    ASSERT_TRUE(test::spinUntil([&] { return row(job.mediaJobId).uploadState.value() == u"uploading"; }, 10s));
    // Taken after the claim, so the comparison below shows that the stop itself adds no attempt
    // and writes no error.
    const E before = row(job.mediaJobId);

    const async::Future<void> stop = async::toFuture(coordinator.quiesce(owner));
    // A second stop while the first is still working must also complete, instead of hanging or
    // failing.
    const async::Future<void> again = async::toFuture(coordinator.quiesce(owner));
    test::await(ended(stop));
    test::await(ended(again));
    // The stop may finish only after the run has ended; otherwise a late write could still change
    // a row that was already handed back.
    EXPECT_TRUE(run.isFinished());
    const E after = row(job.mediaJobId);
    EXPECT_EQ(after.uploadState.value(), u"waiting") << "handed back to the queue, not failed";
    EXPECT_EQ(after.lastError, before.lastError);
    EXPECT_EQ(after.uploadAttemptCount, before.uploadAttemptCount);
    EXPECT_FALSE(after.leaseOwner) << "the lease was handed back";
    const QStringList events = eventNames();
    EXPECT_TRUE(events.isEmpty() || !events.contains(u"upload_failed"));
}

TEST_F(MediaUploadCoordinatorTest, aRunOutlastingTheStopsWaitFailsItAndALaterStopTriesTheOwnerAgain)
{
    // Makes the audio store wait for a value, which holds the run at a point that cancelling the
    // transfer doesn't end.
    audio.hold.emplace();
    const E job = givenInboxJob(QStringLiteral("media_1"));
    const async::Future<void> run = async::toFuture(coordinator.wake(owner));
    ASSERT_TRUE(test::spinUntil([&] { return !audio.saved.isEmpty(); }, 10s)) << "the run waits in the audio store";

    // The stop gives up after its own time limit and reports that, rather than claiming success.
    // The lease has to stay, because handing it back would let another run take a job that this
    // one may still write to.
    EXPECT_THROW(test::await(coordinator.quiesce(owner)), async::TimeoutError);
    EXPECT_TRUE(row(job.mediaJobId).leaseOwner) << "no lease is handed back while a run may still write";

    // Lets the save finish, so the run can end by itself before the next stop.
    audio.hold->setValue(true);
    test::await(ended(run));
    // No owner is named here, so the coordinator has to remember the one whose stop failed. After
    // this second stop the lease has to be gone.
    test::await(coordinator.quiesce(std::nullopt));
    EXPECT_FALSE(row(job.mediaJobId).leaseOwner);
}

// A stop covers a live recording as well as uploads: the recorder's session is ended, and the
// asset's capture is closed before the stop completes. Otherwise the asset would go on looking as
// if it were still being recorded.
TEST_F(MediaUploadCoordinatorTest, aStopEndsTheOwnersLiveRecordingAndFinishesItsCaptureFirst)
{
    const MediaAssetEntity asset = assets.createRecordingAsset(owner);
    const QString capture = assets.captureFileForAsset(asset.assetId, owner);
    test::await(
        recorderService.start({ asset.assetId, capture, DesktopRecordingInput::defaultInput(), owner, asset.assetId }));
    test::await(coordinator.quiesce(owner));
    // Asks for the session by owner and id. The id is the asset's, because the recording was
    // started with it.
    const std::optional<NativeRecordingSnapshot> after
        = test::await(recorderService.getSnapshot({ .ownerUserId = owner, .sessionId = asset.assetId }));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->phase(), RecordingPhase::ended);
    const std::vector<MediaAssetEntity> stored
        = LocalDatabase::instance().collection<MediaAssetEntity>().query().findAll();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_FALSE(stored[0].captureActive) << "the capture was finished before the stop completed";
}

TEST_F(MediaUploadCoordinatorTest, aRecorderThatWillNotEndItsSessionFailsTheStop)
{
    const MediaAssetEntity asset = assets.createRecordingAsset(owner);
    const QString capture = assets.captureFileForAsset(asset.assetId, owner);
    test::await(
        recorderService.start({ asset.assetId, capture, DesktopRecordingInput::defaultInput(), owner, asset.assetId }));
    // A reply to `stop` that still reports `recording`. It is queued after the start, so it is the
    // coordinator's own stop call that receives it.
    channels::EncodableMap stillRunning;
    stillRunning.emplace(channels::EncodableValue(QStringLiteral("state")), QStringLiteral("recording"));
    recorder.answerNext(QStringLiteral("stop"), stillRunning);
    // The recorder answered, but its session goes on, so the stop has to fail instead of reporting
    // that the owner's work has ended.
    EXPECT_THROW(test::await(coordinator.quiesce(owner)), UploadStopError);
}

// Another run took the job over while the intake was on the wire: the session the server opened for this run
// belongs to nobody and is cancelled at once; the job is the other run's and stays as it is.
TEST_F(MediaUploadCoordinatorTest, aSessionOpenedForARunThatLostItsJobIsCancelledAtOnce)
{
    const E job = givenInboxJob(QStringLiteral("media_1"));
    signedIn.backend.setFaults(
        FaultScenario().always("POST", "/api/v1/upload/init", Fault::slowHead(std::chrono::milliseconds(300))));
    const async::Future<void> run = async::toFuture(coordinator.wake(owner));
    // Waits until the request has reached the server, whose answer is held back for 300 ms. The
    // row is changed in that gap: earlier, the run would not yet have asked for a session; later,
    // it would already have stored it.
    ASSERT_TRUE(test::spinUntil([&] { return requestsTo("POST", "/api/v1/upload/init") == 1; }, 10s));
    E takenOver = row(job.mediaJobId);
    // The attempt id shows which run holds the job. Replacing it is enough for the first run to
    // see, when its answer arrives, that the job is no longer its own.
    takenOver.executionAttemptId = QStringLiteral("exec_of_another_run");
    stored(takenOver);
    test::await(ended(run));

    ASSERT_EQ(orphanCleanups.size(), 1);
    EXPECT_EQ(orphanCleanups[0].mediaJobId, job.mediaJobId.value());
    // The clean-up has to carry the session the server just opened, since the job row never
    // recorded it and nothing else could cancel it later.
    EXPECT_TRUE(orphanCleanups[0].hasRemoteSession());
    EXPECT_EQ(orphanCleanups[0].serverState, u"created");
    EXPECT_EQ(requestsTo("PUT", "/api/v1/upload/"), 0);
    // Compares the whole row, so a stray write by the losing run shows up whichever field it
    // touches.
    EXPECT_EQ(fieldsOf(row(job.mediaJobId)), fieldsOf(takenOver)) << "the other run's job is left alone";
    EXPECT_TRUE(eventNames().contains(u"upload_session_initialized"));
}

} // namespace
} // namespace tavoni
