/*
 * Takes recording jobs from creation to commit against the local database and checks what is
 * stored after each step. The store makes an asset and its capture path, the job is created for
 * both, acceptNativeRecordingResult takes over the recorder's snapshot, and commitRecordingJob
 * queues the file for upload. Refusals are tested by copying the row's fields, making the call and
 * comparing the fields again, so a refusal that still writes something fails the test. The later
 * tests cover how a job is found again by its asset and how a repair write is guarded by the
 * deletion state.
 */
#include "app/core/list_parse_ledger.h"
#include "app/core/recording_hold.h"
#include "app/data/media_asset_link_entity.h"
#include "app/services/recording/native_recording_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_intake.h"
#include "app/services/upload/recording_jobs.h"
#include "app/services/upload/upload_ledger_error.h"
#include "platform/channels/messenger.h"
#include "platform/ids/random_source.h"
#include "tests/app/services/upload/upload_ledger_fixture.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <functional>

namespace tavoni {
namespace {

using test::writeBytes;

using namespace std::chrono_literals;
using E = MediaUploadJobEntity;

// Fills the hold parameter of NativeRecordingService with one that does nothing, so the recorder
// test runs without any effect outside the service.
class NoHold final : public RecordingHold
{
public:
    void holdWhileRecording(const QString &, bool) override { }
};

// Store and jobs run on the same fixture clock, which is why a test can compare a stored timestamp
// with clock.now() exactly.
class RecordingJobsTest : public test::UploadLedgerTest
{
protected:
    /// A recording asset of `owner` whose capture holds `bytes` bytes, as a stopped recorder leaves it, and the
    /// snapshot the recorder reports for it.
    NativeRecordingSnapshot finishedCapture(const QString &owner, int bytes = 400, std::int64_t durationMs = 2000)
    {
        const MediaAssetEntity asset = store.createRecordingAsset(owner);
        const QString capture = store.captureFileForAsset(asset.assetId, owner);
        // The file really holds as many bytes as validBytes reports below. A refusal therefore
        // comes from the field a test changes and not from a mismatch built in here.
        writeBytes(capture, QByteArray(bytes, 'a'));
        NativeRecordingSnapshot snapshot;
        // Session id and asset id carry the same value because a snapshot in which they differ is
        // refused.
        snapshot.sessionId = asset.assetId;
        snapshot.assetId = asset.assetId;
        snapshot.ownerUserId = owner;
        snapshot.filePath = capture;
        snapshot.state = QStringLiteral("completed");
        snapshot.durationMs = durationMs;
        snapshot.validBytes = bytes;
        return snapshot;
    }

    E jobFor(const NativeRecordingSnapshot &snapshot)
    {
        return jobs.createRecordingJob(snapshot.assetId, snapshot.filePath, snapshot.ownerUserId);
    }

    // Edits the stored row without going through RecordingJobs, which lets a test put a job into a
    // state that other work would have caused, such as uploading or deleteRequested.
    void change(const QString &mediaJobId, const std::function<void(E &)> &edit)
    {
        E job = row(mediaJobId);
        edit(job);
        stored(job);
    }

    // Members are initialised in the order they are declared: the store is built from random, and
    // jobs from the store, so these three lines must keep their order.
    ids::SystemRandomSource random;
    AudioAssetStore store { clock, random, dataRoot() };
    RecordingJobs jobs { clock, random, store };
    const QString owner = QStringLiteral("u1");
};

TEST_F(RecordingJobsTest, ARecordingAgainstTheRecorderEndsAsAnAvailableJobWithTheAcceptedFile)
{
    // Locals are destroyed in reverse order. The manual time is in place before the recorder and
    // the service are built and outlives both; the hold and the parse ledger likewise outlive the
    // service that is given them.
    async::ManualTime time;
    channels::MessengerPair pair;
    test::FakeRecorder recorder { pair.host() };
    NoHold hold;
    ListParseLedger parseLedger;
    NativeRecordingService service { &pair.app(), hold, parseLedger };
    QList<NativeRecordingSnapshot> received;
    QObject::connect(&service, &NativeRecordingService::snapshots,
        [&](const NativeRecordingSnapshot &snapshot) { received.append(snapshot); });

    const MediaAssetEntity asset = store.createRecordingAsset(owner);
    const QString capture = store.captureFileForAsset(asset.assetId, owner);
    // The job is stored before the recorder starts, so its row is already there to be found by
    // asset while the session runs.
    const E created = jobs.createRecordingJob(asset.assetId, capture, owner);
    EXPECT_EQ(created.localState.value(), u"recording");
    EXPECT_EQ(created.sourceKind.value(), u"appRecording");
    EXPECT_EQ(created.startedAt, clock.now());
    EXPECT_EQ(LocalDatabase::instance()
                  .collection<MediaAssetLinkEntity>()
                  .query()
                  .where(MediaAssetLinkQueries::assetIdEqualTo(asset.assetId))
                  .count(),
        1)
        << "the asset is pinned to the job with the job's own write";

    // The asset id is passed twice, as the takeover later needs a snapshot whose session id equals
    // its asset id.
    test::await(service.start({ asset.assetId, capture, DesktopRecordingInput::defaultInput(), owner, asset.assetId }));
    // Snapshots arrive through the event loop. Waiting for two before moving the manual time lets
    // the session get under way first; the wait for five in all then shows that snapshots keep
    // coming after the 3 s step.
    ASSERT_TRUE(test::spinUntil([&] { return received.size() >= 2; }, 5s));
    time.advance(3s);
    ASSERT_TRUE(test::spinUntil([&] { return received.size() >= 5; }, 5s));
    // Looked up while the recorder is still running: the asset together with its owner leads back
    // to the same job, and the same asset asked for by another user leads to none.
    const std::optional<E> reattached = jobs.findRecordingJobByAsset(asset.assetId, owner);
    ASSERT_TRUE(reattached);
    EXPECT_EQ(reattached->mediaJobId.value(), created.mediaJobId.value());
    EXPECT_FALSE(jobs.findRecordingJobByAsset(asset.assetId, QStringLiteral("u2")));

    test::await(service.stop(asset.assetId));
    ASSERT_TRUE(test::spinUntil([&] { return received.last().isCompleted(); }, 5s));
    const NativeRecordingSnapshot final = received.last();

    // The takeover goes first. It checks the snapshot against the job and returns the path of the
    // accepted file, which is also the localPath of the finished row. The commit then adds what
    // the caller knows: duration, folder and title.
    const std::optional<QString> accepted = jobs.acceptNativeRecordingResult(created.mediaJobId, final);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(QFileInfo(*accepted).size(), final.validBytes);
    jobs.commitRecordingJob(3, QStringLiteral("folder_1"), created.mediaJobId, QStringLiteral("강의"));

    const E done = row(created.mediaJobId);
    EXPECT_EQ(done.localState.value(), u"available");
    EXPECT_EQ(done.uploadState.value(), u"waiting");
    EXPECT_EQ(done.localPath.value(), *accepted);
    EXPECT_EQ(done.fileSizeBytes, final.validBytes);
    EXPECT_EQ(done.durationSeconds, 3) << "the commit stores the duration the screen measured";
    EXPECT_EQ(done.title, QStringLiteral("강의"));
    EXPECT_EQ(done.pendingFolderId, QStringLiteral("folder_1"));
    EXPECT_EQ(done.stoppedAt, clock.now());
    EXPECT_FALSE(jobs.findRecordingJobByAsset(asset.assetId, owner)) << "an available job is no longer recording";
}

// Every case starts from a snapshot that would be accepted and spoils one condition: a completed
// state, a duration and a size above zero, matching ids, the job's asset, the job's owner.
// "another asset" changes both ids together, so they still agree with each other and the mismatch
// with the job is what gets refused.
TEST_F(RecordingJobsTest, AResultThatDoesNotBelongToTheJobIsRefusedAndWritesNothing)
{
    const struct
    {
        const char *what;
        std::function<void(NativeRecordingSnapshot &)> change;
    } cases[] = {
        { "failed session", [](NativeRecordingSnapshot &s) { s.state = QStringLiteral("failed"); } },
        { "still recording", [](NativeRecordingSnapshot &s) { s.state = QStringLiteral("recording"); } },
        { "no duration", [](NativeRecordingSnapshot &s) { s.durationMs = 0; } },
        { "no bytes", [](NativeRecordingSnapshot &s) { s.validBytes = 0; } },
        { "session id other than the asset", [](NativeRecordingSnapshot &s) { s.sessionId = QStringLiteral("x"); } },
        { "another asset", [](NativeRecordingSnapshot &s) { s.assetId = s.sessionId = QStringLiteral("x"); } },
        { "another owner", [](NativeRecordingSnapshot &s) { s.ownerUserId = QStringLiteral("u2"); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        NativeRecordingSnapshot snapshot = finishedCapture(owner);
        const E job = jobFor(snapshot);
        // The job has to be created before this edit. Otherwise it would be made for the changed
        // asset or owner and the snapshot would match it again.
        c.change(snapshot);
        const auto before = fieldsOf(row(job.mediaJobId));
        EXPECT_FALSE(jobs.acceptNativeRecordingResult(job.mediaJobId, snapshot));
        EXPECT_EQ(fieldsOf(row(job.mediaJobId)), before);
    }

    // A job being deleted takes nothing over either.
    const NativeRecordingSnapshot snapshot = finishedCapture(owner);
    const E deleting = jobFor(snapshot);
    change(deleting.mediaJobId, [](E &job) { job.deletionState = QStringLiteral("deleteRequested"); });
    EXPECT_FALSE(jobs.acceptNativeRecordingResult(deleting.mediaJobId, snapshot));
    // An unknown job gives an empty result here, whereas commitRecordingJob throws for one.
    EXPECT_FALSE(jobs.acceptNativeRecordingResult(QStringLiteral("media_unknown"), snapshot));
}

// A repeated takeover counts as the same result when the file, the byte count and the duration in
// whole seconds all agree. It then returns the first path and leaves the row alone; a difference
// in one of the three gives an empty result.
TEST_F(RecordingJobsTest, TakingTheSameResultOverAgainWritesNothingAndADifferentOneIsRefused)
{
    const NativeRecordingSnapshot snapshot = finishedCapture(owner, 400, 1500);
    const E job = jobFor(snapshot);
    const std::optional<QString> first = jobs.acceptNativeRecordingResult(job.mediaJobId, snapshot);
    ASSERT_TRUE(first);
    EXPECT_EQ(row(job.mediaJobId).durationSeconds, 2) << "1,500 ms round half away from zero";
    // The commit comes before the repeats so that they run against a finished row, which a late
    // duplicate must not set back. Its 2 s equal the rounded 1,500 ms, so the duration stays as
    // the takeover stored it.
    jobs.commitRecordingJob(2, std::nullopt, job.mediaJobId, std::nullopt);
    const auto committed = fieldsOf(row(job.mediaJobId));

    NativeRecordingSnapshot again = snapshot;
    again.durationMs = 1999;
    EXPECT_EQ(jobs.acceptNativeRecordingResult(job.mediaJobId, again), first) << "1,999 ms is still 2 s";
    EXPECT_EQ(fieldsOf(row(job.mediaJobId)), committed);
    EXPECT_EQ(jobs.acceptNativeRecordingResult(job.mediaJobId, again, true), first);
    EXPECT_EQ(fieldsOf(row(job.mediaJobId)), committed) << "a committed job does not turn into a recovery card";

    // The capture reached through a link is the same file.
    const QString link = dataRoot() + QStringLiteral("/link.aac");
    ASSERT_TRUE(QFile::link(snapshot.filePath, link));
    NativeRecordingSnapshot linked = snapshot;
    // The recovery path counts although filePath still names the accepted capture; the "another
    // file" case below is refused through this field alone. Since the link has a different name,
    // comparing the path strings would not be enough to accept it.
    linked.recoveryPath = link;
    EXPECT_EQ(jobs.acceptNativeRecordingResult(job.mediaJobId, linked), first);
    EXPECT_EQ(fieldsOf(row(job.mediaJobId)), committed);

    const struct
    {
        const char *what;
        std::function<void(NativeRecordingSnapshot &)> change;
    } different[] = {
        { "1,499 ms rounds to 1 s", [](NativeRecordingSnapshot &s) { s.durationMs = 1499; } },
        { "another size", [](NativeRecordingSnapshot &s) { s.validBytes = 399; } },
        { "another file",
            [](NativeRecordingSnapshot &s) { s.recoveryPath = s.filePath + QStringLiteral(".recovered.aac"); } },
    };
    // The recovered file is also 400 bytes long, so size and duration still agree and the
    // different file is the one reason left to refuse it.
    writeBytes(snapshot.filePath + QStringLiteral(".recovered.aac"), QByteArray(400, 'r'));
    for (const auto &c : different) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps the changes from adding up.
        NativeRecordingSnapshot other = snapshot;
        c.change(other);
        EXPECT_FALSE(jobs.acceptNativeRecordingResult(job.mediaJobId, other));
        EXPECT_EQ(fieldsOf(row(job.mediaJobId)), committed);
    }
}

TEST_F(RecordingJobsTest, ARecoveryCardWaitsForTheUser)
{
    const NativeRecordingSnapshot snapshot = finishedCapture(owner, 300, 4200);
    const E job = jobFor(snapshot);
    // With the last argument true the takeover finishes the job by itself: no commit follows, yet
    // the row is available. It is stored as actionRequired instead of waiting, with the reason
    // recoveredRecording. The 4,200 ms round down to 4 s.
    ASSERT_TRUE(jobs.acceptNativeRecordingResult(job.mediaJobId, snapshot, true));
    const E recovered = row(job.mediaJobId);
    EXPECT_EQ(recovered.localState.value(), u"available");
    EXPECT_EQ(recovered.uploadState.value(), u"actionRequired");
    EXPECT_EQ(recovered.actionRequiredReason.value(), u"recoveredRecording");
    EXPECT_EQ(recovered.durationSeconds, 4);
    EXPECT_EQ(recovered.fileSizeBytes, 300);
}

// Builds one MP4 box: a 4-byte size, a 4-byte type and the body. The type must have at least four
// characters, because exactly four are read from it.
QByteArray box(const char *type, const QByteArray &body = {})
{
    QByteArray bytes;
    // The size counts the 8 header bytes too: "M4A " as the body gives 12, and 200 bytes of mdat
    // give 208.
    const quint32 size = quint32(8 + body.size());
    // Writes the size with the highest byte first, as MP4 needs it, whatever the byte order of the
    // machine. 208 becomes 00 00 00 D0.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((size >> shift) & 0xff));
    return bytes + QByteArray(type, 4) + body;
}

// The commit looks at the file itself, with no takeover before it. No file is stored as missing, a
// file that is there but unusable as invalid. The verdict further separates an empty file from one
// without its moov box, the index without which the data in mdat cannot be played, and that case
// has its own message.
TEST_F(RecordingJobsTest, ACommitWithoutAUsableFileStoresTheFailureBeforeTheErrorLeaves)
{
    const struct
    {
        const char *what;
        // No value means that the file is never written, which is not the same as a file of zero
        // bytes.
        std::optional<QByteArray> bytes;
        MediaFileVerdict verdict;
        const char *localState;
        const char *reason;
        QString lastError;
    } cases[] = {
        { "never written", std::nullopt, MediaFileVerdict::Missing, "missing", "fileMissing",
            QStringLiteral("녹음 파일을 저장하지 못했어요. 파일을 확인해 주세요.") },
        { "empty", QByteArray(), MediaFileVerdict::Empty, "invalid", "fileInvalid",
            QStringLiteral("녹음 파일을 저장하지 못했어요. 파일을 확인해 주세요.") },
        { "ftyp without moov", box("ftyp", "M4A ") + box("mdat", QByteArray(200, 'x')), MediaFileVerdict::Unfinalized,
            "invalid", "fileInvalid",
            QStringLiteral("녹음이 비정상 종료되어 파일이 손상됐어요. 이 녹음은 업로드할 수 없어요.") },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The number gives every case a path of its own, so no case finds a file left by an
        // earlier one.
        const QString path = dataRoot() + QStringLiteral("/recordings/take") + QString::number(++n) + ".m4a";
        if (c.bytes)
            writeBytes(path, *c.bytes);
        const E job = jobs.createRecordingJob(std::nullopt, path, owner);
        // Caught by hand because both the verdict and the stored row are examined while the error
        // is being handled.
        try {
            jobs.commitRecordingJob(5, std::nullopt, job.mediaJobId, QStringLiteral("t"));
            ADD_FAILURE() << "the commit went through";
        } catch (const UnusableMediaFileException &error) {
            EXPECT_EQ(error.verdict(), c.verdict);
            // The failure is already stored when the error arrives.
            const E failed = row(job.mediaJobId);
            EXPECT_EQ(failed.localState.value(), QString::fromLatin1(c.localState));
            EXPECT_EQ(failed.uploadState.value(), u"actionRequired");
            EXPECT_EQ(failed.actionRequiredReason.value(), QString::fromLatin1(c.reason));
            EXPECT_EQ(failed.lastError, c.lastError);
        }
    }
}

TEST_F(RecordingJobsTest, ACommitKeepsAnEarlierFolderClearsAnEarlierTitleAndRefusesAJobThatMovedOn)
{
    const QString path = dataRoot() + QStringLiteral("/recordings/take.aac");
    writeBytes(path, QByteArray(100, 'a'));
    const E job = jobs.createRecordingJob(std::nullopt, path, owner);
    change(job.mediaJobId, [](E &row) {
        row.title = QStringLiteral("old");
        row.pendingFolderId = QStringLiteral("folder_old");
    });
    // The two missing values mean different things: without a folder the earlier one stays,
    // without a title the earlier one is removed. Nothing was taken over for this job, so the 100
    // bytes are measured from the file at commit.
    jobs.commitRecordingJob(7, std::nullopt, job.mediaJobId, std::nullopt);
    const E done = row(job.mediaJobId);
    EXPECT_FALSE(done.title);
    EXPECT_EQ(done.pendingFolderId, QStringLiteral("folder_old"));
    EXPECT_EQ(done.fileSizeBytes, 100);

    // Each edit takes the job out of the state a commit may start from, by its deletion, upload or
    // local state.
    const struct
    {
        const char *what;
        std::function<void(E &)> change;
    } movedOn[] = {
        { "being deleted", [](E &row) { row.deletionState = QStringLiteral("localDeletePending"); } },
        { "uploading", [](E &row) { row.uploadState = QStringLiteral("uploading"); } },
        { "already failed", [](E &row) { row.localState = QStringLiteral("invalid"); } },
        { "still importing", [](E &row) { row.localState = QStringLiteral("acquiring"); } },
    };
    for (const auto &c : movedOn) {
        SCOPED_TRACE(c.what);
        const E other = jobs.createRecordingJob(std::nullopt, path, owner);
        change(other.mediaJobId, c.change);
        const auto before = fieldsOf(row(other.mediaJobId));
        try {
            jobs.commitRecordingJob(7, std::nullopt, other.mediaJobId, std::nullopt);
            ADD_FAILURE() << "the commit went through";
        } catch (const UploadLedgerStateError &error) {
            EXPECT_EQ(error.message(), u"녹음 작업이 삭제되었거나 다른 처리로 넘어갔습니다.");
        }
        // Unlike an unusable file, which is recorded as a failure, a job that has moved on keeps
        // its row exactly as the other work left it.
        EXPECT_EQ(fieldsOf(row(other.mediaJobId)), before);
    }
    EXPECT_THROW(
        jobs.commitRecordingJob(1, std::nullopt, QStringLiteral("media_none"), std::nullopt), UploadLedgerStateError);

    // A deleted asset fences the job as well.
    const NativeRecordingSnapshot snapshot = finishedCapture(owner);
    const E pinned = jobFor(snapshot);
    // The job row is not edited here. The flag is set on the asset alone, so the commit has to
    // look at the pinned asset as well as at its own row.
    LocalDatabase::instance().writeTxn([&](db::WriteTxn &txn) {
        MediaAssetEntity asset = *LocalDatabase::instance()
                                      .collection<MediaAssetEntity>()
                                      .query()
                                      .where(MediaAssetQueries::assetIdEqualTo(snapshot.assetId))
                                      .findFirst();
        asset.deleteRequested = true;
        LocalDatabase::instance().collection<MediaAssetEntity>().put(txn, asset);
    });
    EXPECT_THROW(jobs.commitRecordingJob(1, std::nullopt, pinned.mediaJobId, std::nullopt), UploadLedgerStateError);
    EXPECT_EQ(row(pinned.mediaJobId).localState.value(), u"recording");
}

TEST_F(RecordingJobsTest, AnAssetWithoutOwnerStoresNoJob)
{
    const MediaAssetEntity asset = store.createRecordingAsset(owner);
    const std::int64_t before = count<E>();
    // A missing owner comes in two forms, no value and an empty string, and both are refused
    // before a job row is stored.
    for (const std::optional<QString> &missing : { std::optional<QString>(), std::optional<QString>(QString()) })
        EXPECT_THROW(jobs.createRecordingJob(asset.assetId, QStringLiteral("/a.aac"), missing), UploadLedgerStateError);
    EXPECT_EQ(count<E>(), before);
}

TEST_F(RecordingJobsTest, FindingTheJobOfASessionSkipsOtherOwnersAndJobsUnderDeletion)
{
    const QString asset = QStringLiteral("asset_1");
    const E foreign = givenJob(QStringLiteral("media_a"), [&](E &job) {
        job.assetId = asset;
        job.ownerUserId = QStringLiteral("u2");
        job.localState = QStringLiteral("recording");
    });
    // The state committing does not hide this job, since media_c below is found in it; the
    // deletion state does.
    const E deleting = givenJob(QStringLiteral("media_b"), [&](E &job) {
        job.assetId = asset;
        job.localState = QStringLiteral("committing");
        job.deletionState = QStringLiteral("tombstoned");
    });
    EXPECT_FALSE(jobs.findRecordingJobByAsset(asset, owner));
    // The owner is left as the fixture sets it, which is u1. Three jobs now share the asset and
    // one of them qualifies.
    givenJob(QStringLiteral("media_c"), [&](E &job) {
        job.assetId = asset;
        job.localState = QStringLiteral("committing");
    });
    EXPECT_EQ(jobs.findRecordingJobByAsset(asset, owner)->mediaJobId.value(), u"media_c");
}

// The write compares first: the edit is applied if the stored deletion state is still the one the
// caller read. With deleteRequested stored and none expected, the call returns false and lastError
// stays empty.
TEST_F(RecordingJobsTest, ARepairWriteNeedsTheDeletionStateItRead)
{
    givenJob(QStringLiteral("media_a"), [](E &job) { job.deletionState = QStringLiteral("deleteRequested"); });
    const auto mark = [](E &job) { job.lastError = QStringLiteral("repaired"); };
    EXPECT_FALSE(jobs.writeIfDeletionStateUnchanged(QStringLiteral("media_a"), QStringLiteral("none"), mark));
    EXPECT_FALSE(row(QStringLiteral("media_a")).lastError);
    EXPECT_TRUE(jobs.writeIfDeletionStateUnchanged(QStringLiteral("media_a"), QStringLiteral("deleteRequested"), mark));
    EXPECT_EQ(row(QStringLiteral("media_a")).lastError, QStringLiteral("repaired"));
    // A job that does not exist answers false as well, without throwing.
    EXPECT_FALSE(jobs.writeIfDeletionStateUnchanged(QStringLiteral("media_x"), QStringLiteral("none"), mark));
}

} // namespace
} // namespace tavoni
