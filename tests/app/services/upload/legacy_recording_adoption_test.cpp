/*
 * Checks how recordings and upload jobs left by older app versions are taken into the current
 * ledger, by running LegacyRecordingAdoption and then comparing job rows, files, assets and links.
 * Sidecars become jobs or fill the gaps of existing ones, jobs without an asset receive one for
 * their file, and recordings judged broken are asked about again at the recorder. The fixture
 * stands in for the recorder and the duration reader with coroutines that log their calls and can
 * run a hook, so a test can change the account or a row in the middle of a pass. These scripts
 * must be set before the pass starts.
 */
#include "app/services/upload/legacy_recording_adoption.h"

#include "app/data/media_asset_link_entity.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/pending_recording_service.h"
#include "app/services/upload/recording_jobs.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_folders.h"
#include "platform/ids/random_source.h"
#include "platform/time/iso8601.h"
#include "tests/app/services/upload/asset_store_fixture.h"
#include "tests/app/services/upload/upload_ledger_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace tavoni {
namespace {

using test::readBytes;
using test::writeBytes;

using namespace std::chrono_literals;
using E = MediaUploadJobEntity;

// A data root that is not the one the fixture uses, so a path built on it names no file here. What
// such a path shares with the current folder is its tail: kOldRoot + "/recordings/old1.aac"
// belongs to recordingPath("old1.aac").
const QString kOldRoot
    = QStringLiteral("/var/mobile/Containers/Data/Application/0A1B2C3D-4E5F-6789-ABCD-EF0123456789/Documents");
// The exact text expected in lastError of a job whose file is judged invalid. It is compared
// literally, so a change of the wording in the adoption code has to be repeated here.
const QString kBroken = QStringLiteral("녹음이 비정상 종료되어 파일이 손상됐어요. 이 녹음은 업로드할 수 없어요.");

/// The first boxes of an MP4 file whose writer died before writing its index.
QByteArray unfinalizedMp4()
{
    // A box starts with a big-endian length that counts its own header: 0x10 is 16 bytes, made of
    // 4 for the length, 4 for the type and 8 of content. Both boxes are complete, giving 32 bytes
    // in all, but no moov box follows. The file is therefore not empty and still unplayable, which
    // sets it apart from the case of an empty file.
    QByteArray bytes;
    bytes += QByteArray::fromHex("00000010") + "ftypM4A " + QByteArray(4, '\0');
    bytes += QByteArray::fromHex("00000010") + "mdat" + QByteArray(8, 'x');
    return bytes;
}

// The adoption of older recordings over the real local database, asset store and upload folders in a fresh data
// root; the recorder and the duration reading are scripted.
class LegacyRecordingAdoptionTest : public test::UploadLedgerTest
{
protected:
    // The base fixture is set up first. Activating the owner matters because promoteSidecars does
    // nothing for an account that is not the active one, so without this step the promotion tests
    // would find no jobs.
    void SetUp() override
    {
        UploadLedgerTest::SetUp();
        scope.activate(owner);
    }

    // Joins the path and creates nothing, so it serves both for placing files and for stating
    // where a job is expected to point.
    QString recordingPath(const QString &name) const { return folders.recordingsDir() + u'/' + name; }

    /// A recording of an older version with its sidecar beside it; answers the sidecar's path.
    QString givenSidecar(
        const QString &name, QJsonObject json, const QByteArray &content = QByteArray(2048, 'a'), bool file = true)
    {
        // With `file` false only the sidecar is written. That is needed where the name is a link,
        // since writing through it would overwrite the file it points to.
        if (file)
            writeBytes(recordingPath(name), content);
        // The path on this device is only the default. A test that passes its own filePath, such
        // as one below kOldRoot, keeps it; the object is taken by value, so the caller's copy does
        // not change.
        if (!json.contains(QStringLiteral("filePath")))
            json.insert(QStringLiteral("filePath"), recordingPath(name));
        // The suffix goes behind the complete file name, extension included: lecture.aac gets
        // lecture.aac.pending.json.
        const QString sidecar = recordingPath(name) + QStringLiteral(".pending.json");
        writeBytes(sidecar, QJsonDocument(json).toJson());
        return sidecar;
    }

    // Answers nothing when no job has the id, which is how the tests state that no job was made.
    std::optional<E> job(const QString &mediaJobId) const
    {
        return LocalDatabase::instance()
            .collection<E>()
            .query()
            .where(MediaUploadJobQueries::mediaJobIdEqualTo(mediaJobId))
            .findFirst();
    }

    /// A job of an older version: an app recording of the owner without an asset.
    E givenLegacyJob(const QString &mediaJobId, const QString &localPath, const std::function<void(E &)> &change = {})
    {
        // `change` runs after the path is set and so has the last word: it can override the path
        // as well as the fields givenJob filled in. An empty function is allowed and leaves the
        // job as it is.
        return givenJob(mediaJobId, [&](E &job) {
            job.localPath = localPath;
            if (change)
                change(job);
        });
    }

    /// A finished capture of the owner with `bytes` bytes in its capture file.
    MediaAssetEntity givenCapture(int bytes = 4096)
    {
        // The order is fixed: the capture path is derived from the new asset's id, and the bytes
        // must be in place before finishCapture closes the capture. The returned copy dates from
        // before finishCapture, so a test that needs the stored state has to read the asset again.
        const MediaAssetEntity asset = assets.createRecordingAsset(owner);
        writeBytes(assets.captureFileForAsset(asset.assetId, owner), QByteArray(bytes, 'c'));
        assets.finishCapture(asset.assetId, owner);
        return asset;
    }

    /// A recording judged broken by the file check that waits for the user.
    E givenMisjudgedRecording(const QString &mediaJobId, const MediaAssetEntity &asset)
    {
        // These fields together make a job a candidate for the recheck. The recheck tests change
        // one of them at a time to show that the job is then passed over.
        return givenJob(mediaJobId, [&](E &job) {
            job.assetId = asset.assetId.value();
            job.localPath = assets.captureFileForAsset(asset.assetId, owner);
            job.localState = QStringLiteral("invalid");
            job.uploadState = QStringLiteral("actionRequired");
            job.actionRequiredReason = QStringLiteral("fileInvalid");
            job.lastError = kBroken;
        });
    }

    // Builds the answer that lets a take-over succeed: session and asset share one id, and the
    // path is derived with the asset's own owner, so it also fits accounts other than `owner`. The
    // 31'500 ms are 31.5 s, which a job stores rounded as 32. `bytes` should equal the size of the
    // capture file; a snapshot with 1 valid byte for a 4096-byte file is refused.
    NativeRecordingSnapshot finishedSnapshot(const MediaAssetEntity &asset, int bytes = 4096)
    {
        const QString assetOwner = asset.ownerUserId.value();
        NativeRecordingSnapshot snapshot;
        snapshot.sessionId = asset.assetId;
        snapshot.assetId = asset.assetId;
        snapshot.ownerUserId = assetOwner;
        snapshot.filePath = assets.captureFileForAsset(asset.assetId, assetOwner);
        snapshot.state = QStringLiteral("completed");
        snapshot.durationMs = 31'500;
        snapshot.validBytes = bytes;
        return snapshot;
    }

    // Reads the whole link collection and filters it here. The result keeps the order of the
    // query, so a test comparing several links sorts them first.
    QList<MediaAssetLinkEntity> linksOf(const QString &assetId) const
    {
        QList<MediaAssetLinkEntity> found;
        for (MediaAssetLinkEntity &link :
            LocalDatabase::instance().collection<MediaAssetLinkEntity>().query().findAll()) {
            if (link.assetId.value() == assetId)
                found.append(std::move(link));
        }
        return found;
    }

    // Runs the event loop until the coroutine has finished, so files and rows can be checked right
    // after the call.
    void promote(const QString &who) { test::await(adoption.promoteSidecars(who)); }
    void recheck() { test::await(adoption.recheckMisjudgedRecordingsOnce(owner)); }

    QCoro::Task<std::optional<NativeRecordingSnapshot>> answerSnapshot(NativeRecordingSnapshotQuery query)
    {
        // The question is logged before the hook and before a failure, so an ask that ends in an
        // exception still counts in `asked`.
        asked.push_back(query);
        // The hook runs while the pass is waiting for its answer. Whatever it changes has happened
        // after the pass chose its job and before it can act on the snapshot.
        if (duringAsk)
            duringAsk();
        // Because this is a coroutine, the exception is kept in the task and reaches the adoption
        // code where it awaits the answer, not where it makes the call.
        if (recorderFails)
            throw std::runtime_error("recorder gone");
        // An asset without an entry yields an empty answer, which stands for a recorder that does
        // not know the recording. That is different from a failure and is judged differently by
        // the recheck.
        const auto found = snapshots.find(query.assetId.value_or(QString()));
        co_return found == snapshots.end() ? std::nullopt : std::optional(found->second);
    }

    QCoro::Task<std::optional<double>> measure(QString path)
    {
        // Logged before the hook, so the list shows which files a pass got as far as measuring
        // even when the hook ends that pass.
        measured.append(path);
        if (duringMeasure)
            duringMeasure();
        // Empty unless a test sets it, which plays a file whose duration cannot be read.
        co_return measuredSeconds;
    }

    // The account that SetUp activates and that most helpers assign to what they create.
    const QString owner = QStringLiteral("u1");
    ids::SystemRandomSource random;
    UploadAccountScope scope;
    // Members are initialised in the order of their declaration. The folders and recording jobs
    // below are built from this store, so it has to stay above them.
    AudioAssetStore assets { clock, random, dataRoot() };
    UploadFolders folders { assets };
    RecordingJobs recordingJobs { clock, random, assets };

    // Keyed by asset id, the same value the query carries.
    std::map<QString, NativeRecordingSnapshot> snapshots;
    std::vector<NativeRecordingSnapshotQuery> asked;
    std::function<void()> duringAsk;
    bool recorderFails = false;
    QStringList measured;
    std::optional<double> measuredSeconds;
    std::function<void()> duringMeasure;

    // Declared last because it is built from the members above, and so it is also destroyed before
    // them. The two lambdas hold `this` and look at the scripted members when called, which lets a
    // test fill in snapshots, durations and hooks after construction.
    LegacyRecordingAdoption adoption { clock, scope, assets, recordingJobs, folders, preferences,
        [this](NativeRecordingSnapshotQuery query) { return answerSnapshot(std::move(query)); },
        [this](QString path) { return measure(std::move(path)); } };
};

// ---- Sidecar promotion ----

TEST_F(LegacyRecordingAdoptionTest, aSidecarBecomesARecoveredRecordingWaitingForTheUser)
{
    // The three times differ, so a mix-up of created, started and stopped would show. The duration
    // agrees with them: from 09:05:00 to 09:17:34 is 12 minutes 34 seconds, or 754 seconds.
    givenSidecar(QStringLiteral("lecture.aac"),
        QJsonObject { { "localId", "recording_1700000000000" }, { "ownerUserId", owner }, { "title", "미적분 3강" },
            { "durationSeconds", 754 }, { "createdAt", "2024-03-07T09:00:00.000Z" },
            { "startedAt", "2024-03-07T09:05:00.000Z" }, { "stoppedAt", "2024-03-07T09:17:34.000Z" } });

    promote(owner);

    const std::optional<E> promoted = job(QStringLiteral("recording_1700000000000"));
    ASSERT_TRUE(promoted);
    EXPECT_EQ(promoted->ownerUserId, owner);
    EXPECT_EQ(promoted->sourceKind.value(), u"appRecording");
    EXPECT_EQ(promoted->serverState.value(), u"none");
    EXPECT_EQ(promoted->originalDurability.value(), u"devicePersistent");
    EXPECT_EQ(promoted->deletionState.value(), u"none");
    EXPECT_EQ(promoted->localPath.value(), recordingPath(QStringLiteral("lecture.aac")));
    EXPECT_EQ(promoted->title, u"미적분 3강");
    EXPECT_EQ(promoted->createdAt.value(), time::parseIso(u"2024-03-07T09:00:00.000Z"));
    EXPECT_EQ(promoted->startedAt, time::parseIso(u"2024-03-07T09:05:00.000Z"));
    EXPECT_EQ(promoted->stoppedAt, time::parseIso(u"2024-03-07T09:17:34.000Z"));
    EXPECT_EQ(promoted->durationSeconds, 754);
    // The size is that of the file on disk, which givenSidecar fills with 2048 bytes by default;
    // the sidecar names no size.
    EXPECT_EQ(promoted->fileSizeBytes, 2048);
    EXPECT_EQ(promoted->localState.value(), u"available");
    EXPECT_EQ(promoted->uploadState.value(), u"actionRequired");
    EXPECT_EQ(promoted->actionRequiredReason.value(), u"recoveredRecording");
    EXPECT_EQ(promoted->lastError, std::nullopt);
    // Promotion makes a plain job. Giving it an asset is the separate work of
    // adoptLegacyRecordingAssets.
    EXPECT_FALSE(promoted->assetId);
    // One comparison for the four counters: a single one that does not start at zero makes the sum
    // differ.
    EXPECT_EQ(
        promoted->sessionGeneration + promoted->uploadAttemptCount + promoted->uploadedChunks + promoted->totalChunks,
        0);
    EXPECT_FALSE(promoted->forceReprocess);
    EXPECT_TRUE(measured.isEmpty()) << "a sidecar with a duration needs no measuring";
    // The sidecar may go because its contents are now in the job. The audio has to stay, since the
    // job points to it.
    EXPECT_FALSE(QFileInfo::exists(recordingPath(QStringLiteral("lecture.aac.pending.json"))));
    EXPECT_TRUE(QFileInfo::exists(recordingPath(QStringLiteral("lecture.aac"))));
}

TEST_F(LegacyRecordingAdoptionTest, sidecarsAreTakenOnlyByTheirAccountAndFillTheGapsOfTheirJob)
{
    struct Case
    {
        const char *name;
        QJsonObject json;
        QByteArray content;
        std::optional<double> measuredSeconds;
        // none: no job is made and the sidecar stays.
        std::optional<QString> mediaJobId;
        // In whole seconds, rounded to the nearest: 12.5 becomes 13, 2.4 becomes 2 and a measured
        // 61.5 becomes 62. Where nothing gives a duration it is 0.
        qint64 duration;
        QString localState;
        QString reason;
    };
    const QByteArray audio(1024, 'a');
    const std::vector<Case> cases {
        { "without localId the file's base name is the id", { { "title", "t" }, { "durationSeconds", 12.5 } }, audio,
            std::nullopt, QStringLiteral("no_id.take2"), 13, QStringLiteral("available"),
            QStringLiteral("recoveredRecording") },
        { "without owner the signed-in account adopts it", { { "localId", "ownerless" }, { "durationSeconds", 2.4 } },
            audio, std::nullopt, QStringLiteral("ownerless"), 2, QStringLiteral("available"),
            QStringLiteral("recoveredRecording") },
        { "another account's sidecar stays", { { "localId", "theirs" }, { "ownerUserId", "u2" } }, audio, 30.0,
            std::nullopt, 0, {}, {} },
        { "without a duration the file is measured", { { "localId", "unmeasured" } }, audio, 61.5,
            QStringLiteral("unmeasured"), 62, QStringLiteral("available"), QStringLiteral("recoveredRecording") },
        { "an unfinished file is kept as broken and never measured", { { "localId", "broken" } }, unfinalizedMp4(),
            61.5, QStringLiteral("broken"), 0, QStringLiteral("invalid"), QStringLiteral("fileInvalid") },
        { "an empty file is kept as broken", { { "localId", "empty" }, { "durationSeconds", 5 } }, QByteArray(),
            std::nullopt, QStringLiteral("empty"), 5, QStringLiteral("invalid"), QStringLiteral("fileInvalid") },
    };
    // Matched to the cases by index, so a new case needs its name at the same position. The first
    // name has two dots to show that only the last extension is cut: no_id.take2.aac gives the id
    // no_id.take2.
    const QStringList names { QStringLiteral("no_id.take2.aac"), QStringLiteral("ownerless.aac"),
        QStringLiteral("theirs.aac"), QStringLiteral("unmeasured.aac"), QStringLiteral("broken.m4a"),
        QStringLiteral("empty.aac") };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        measuredSeconds = c.measuredSeconds;
        // The sidecar of the other account stays in the folder and has no duration either.
        // Clearing the log here means that the one measurement counted for "unmeasured" also
        // proves that later passes skip that sidecar without measuring its file.
        measured.clear();
        const QString sidecar = givenSidecar(names[int(i)], c.json, c.content);

        promote(owner);

        // Where no job is expected, the sidecar's own localId is looked up, since that is the id a
        // wrongly made job would carry.
        const QString id = c.mediaJobId.value_or(c.json.value(QStringLiteral("localId")).toString());
        const std::optional<E> promoted = job(id);
        // The two outcomes exclude each other: either a job was stored and the sidecar is gone, or
        // there is no job and the sidecar is still there to be read by its own account.
        EXPECT_EQ(QFileInfo::exists(sidecar), !c.mediaJobId);
        EXPECT_TRUE(QFileInfo::exists(recordingPath(names[int(i)]))) << "the recording itself stays";
        if (!c.mediaJobId) {
            EXPECT_FALSE(promoted);
            continue;
        }
        ASSERT_TRUE(promoted);
        EXPECT_EQ(promoted->ownerUserId, owner);
        EXPECT_EQ(promoted->durationSeconds, c.duration);
        EXPECT_EQ(promoted->localState.value(), c.localState);
        EXPECT_EQ(promoted->actionRequiredReason.value(), c.reason);
        EXPECT_EQ(promoted->lastError, c.localState == u"invalid" ? std::optional(kBroken) : std::nullopt);
        EXPECT_EQ(promoted->fileSizeBytes, c.content.size());
        // Measuring takes a usable file and a sidecar without a duration. The broken file has a
        // scripted 61.5 s as well, so its duration of 0 shows that the reader was not consulted;
        // the empty file keeps the 5 s from its sidecar.
        const bool measuredOnce = c.localState == u"available" && !c.json.contains(QStringLiteral("durationSeconds"));
        EXPECT_EQ(measured.size(), measuredOnce ? 1 : 0);
    }
}

TEST_F(LegacyRecordingAdoptionTest, aSidecarFillsOnlyWhatItsJobLacksAndGoesOnceStored)
{
    struct Case
    {
        const char *name;
        std::function<void(E &)> job;
        std::optional<QString> title;
        qint64 duration;
        std::optional<time::Instant> stoppedAt;
        bool sidecarStays;
    };
    // The job and the sidecar get different stop times, so the result tells which of them a value
    // came from.
    const time::Instant jobStop = *time::parseIso(u"2024-01-01T10:00:00.000Z");
    const time::Instant sidecarStop = *time::parseIso(u"2024-03-07T09:17:34.000Z");
    const std::vector<Case> cases {
        { "a job with everything only loses the sidecar",
            [&](E &job) {
                job.title = QStringLiteral("원래 제목");
                job.durationSeconds = 99;
                job.stoppedAt = jobStop;
            },
            QStringLiteral("원래 제목"), 99, jobStop, false },
        { "a job with gaps takes the sidecar's values",
            [](E &job) {
                // An empty title and a duration of 0 count as gaps just like values that were
                // never set. The sidecar's 12.5 s arrive as 13.
                job.title = QString();
                job.durationSeconds = 0;
            },
            QStringLiteral("옛 제목"), 13, sidecarStop, false },
        { "a job being deleted keeps its gaps and the sidecar stays",
            [](E &job) { job.deletionState = QStringLiteral("deleteRequested"); }, std::nullopt, 0, std::nullopt,
            true },
        { "another account's job is left alone", [](E &job) { job.ownerUserId = QStringLiteral("u2"); }, std::nullopt,
            0, std::nullopt, true },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("merge%1.aac").arg(++n);
        // The sidecar carries the id other_N while the job is recording_N. The ids cannot match,
        // so a merge can come about through the path alone.
        const QString id = QStringLiteral("recording_%1").arg(n);
        // The job is found by the sidecar's stored path, which an older installation wrote for another device.
        const QString stored = kOldRoot + QStringLiteral("/recordings/") + name;
        givenLegacyJob(id, stored, c.job);
        const QString sidecar = givenSidecar(name,
            QJsonObject { { "localId", QStringLiteral("other_%1").arg(n) }, { "filePath", stored },
                { "title", "옛 제목" }, { "durationSeconds", 12.5 }, { "stoppedAt", "2024-03-07T09:17:34.000Z" } });

        promote(owner);

        const E merged = row(id);
        EXPECT_EQ(merged.title, c.title);
        EXPECT_EQ(merged.durationSeconds, c.duration);
        EXPECT_EQ(merged.stoppedAt, c.stoppedAt);
        EXPECT_EQ(merged.localPath.value(), stored) << "a merge never moves the job";
        EXPECT_EQ(QFileInfo::exists(sidecar), c.sidecarStays);
        // Holds in the refused cases too: a job that is being deleted or belongs to another
        // account still claims the recording, so the sidecar must not start a job of its own
        // beside it.
        EXPECT_FALSE(job(QStringLiteral("other_%1").arg(n))) << "no second job for the same recording";
    }
}

TEST_F(LegacyRecordingAdoptionTest, aSidecarOfADeletedRecordingGoesWithItsFile)
{
    struct Case
    {
        const char *name;
        // The flags choose which path the sidecar stores and which the job has. The combination of
        // both false is left out because the stored path is then the one on this device, which
        // makes it the same as the third case.
        bool storedPathIsOld;
        bool jobAtStoredPath;
    };
    const std::vector<Case> cases {
        { "tombstoned at the path as stored", true, true },
        { "tombstoned at the path on this device", true, false },
        { "tombstoned at a path of this device", false, true },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("deleted%1.aac").arg(++n);
        const QString stored
            = c.storedPathIsOld ? kOldRoot + QStringLiteral("/recordings/") + name : recordingPath(name);
        // In the second case the sidecar still names the old root while the deleted job names the
        // current folder. Finding the job there takes a lookup by the file's place on this device
        // besides the lookup by the path as stored.
        givenLegacyJob(QStringLiteral("gone_%1").arg(n), c.jobAtStoredPath ? stored : recordingPath(name),
            [](E &job) { job.deletionState = QStringLiteral("tombstoned"); });
        const QString sidecar = givenSidecar(
            name, QJsonObject { { "localId", QStringLiteral("gone_%1").arg(n) }, { "filePath", stored } });

        promote(owner);

        EXPECT_FALSE(QFileInfo::exists(sidecar));
        // Unlike with a live job, the audio goes as well: the user has already deleted this
        // recording, and a file left behind without its sidecar would be an orphan.
        EXPECT_FALSE(QFileInfo::exists(recordingPath(name)));
        EXPECT_EQ(row(QStringLiteral("gone_%1").arg(n)).deletionState.value(), u"tombstoned");
    }
}

// A sidecar is a file anyone could have written: one that names a file anywhere but right beside itself is
// believed in nothing, so it can neither make an upload of that file nor have it deleted.
TEST_F(LegacyRecordingAdoptionTest, aSidecarNamingAFileElsewhereIsNeverBelieved)
{
    // Lies outside the data root, so its file belongs to none of the app's folders. The directory
    // is removed when the test ends.
    QTemporaryDir outside;
    const QString foreign = outside.filePath(QStringLiteral("private.aac"));
    writeBytes(foreign, "not yours");
    writeBytes(recordingPath(QStringLiteral("real.aac")), "real");
    // The link's own path lies in the recordings folder and matches its sidecar by name. Comparing
    // path texts would accept it; refusing it takes a look at what the entry really is.
    QFile::link(foreign, recordingPath(QStringLiteral("link.aac")));
    struct Case
    {
        const char *name;
        QString sidecarOf;
        QString filePath;
    };
    // The relative path would lead to c.aac beside its sidecar if it were resolved against the
    // data root, and it is refused all the same. The link is the case in which the named path is
    // exactly the expected one.
    const std::vector<Case> cases {
        { "an absolute path outside", QStringLiteral("a.aac"), foreign },
        { "another file of the folder", QStringLiteral("b.aac"), recordingPath(QStringLiteral("real.aac")) },
        { "a relative path", QStringLiteral("c.aac"), QStringLiteral("recordings/c.aac") },
        { "a link beside it", QStringLiteral("link.aac"), recordingPath(QStringLiteral("link.aac")) },
    };
    // Even a deleted job at that path does not make the file deletable.
    givenLegacyJob(
        QStringLiteral("tomb_foreign"), foreign, [](E &job) { job.deletionState = QStringLiteral("tombstoned"); });
    // The same trap inside the folder: b.aac's sidecar names real.aac, for which a deleted job
    // exists. If the sidecar were believed, real.aac would be removed as a deleted recording.
    givenLegacyJob(QStringLiteral("tomb_real"), recordingPath(QStringLiteral("real.aac")),
        [](E &job) { job.deletionState = QStringLiteral("tombstoned"); });
    // The case name doubles as localId, so a job made by mistake could be found by it. No audio is
    // written for these names, because for link.aac that would overwrite the foreign file.
    QStringList sidecars;
    for (const Case &c : cases)
        sidecars.append(givenSidecar(c.sidecarOf,
            QJsonObject { { "localId", QString::fromLatin1(c.name) }, { "filePath", c.filePath } }, {}, false));

    promote(owner);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(QFileInfo::exists(sidecars[int(i)]));
        EXPECT_FALSE(job(QString::fromLatin1(cases[i].name)));
    }
    EXPECT_EQ(readBytes(foreign), "not yours");

    // Only the recordings folder holds recordings: a sidecar beside its file in another of the app's folders is
    // not one.
    const QString inboxFile = folders.inboxDir() + QStringLiteral("/d.aac");
    writeBytes(inboxFile, "audio");
    writeBytes(
        inboxFile + QStringLiteral(".pending.json"), QJsonDocument(QJsonObject { { "filePath", inboxFile } }).toJson());
    EXPECT_FALSE(readTrustedSidecar(inboxFile + QStringLiteral(".pending.json"), assets.ownedPaths(), clock.now()));
    // The counterpart to the refusal above: a sidecar holding nothing but its filePath is accepted
    // when it lies in the recordings folder. So the refusal is due to the folder and not to
    // missing fields.
    EXPECT_TRUE(readTrustedSidecar(givenSidecar(QStringLiteral("e.aac"), {}), assets.ownedPaths(), clock.now()));
    EXPECT_EQ(readBytes(recordingPath(QStringLiteral("real.aac"))), "real");
}

TEST_F(LegacyRecordingAdoptionTest, anAccountChangeEndsThePromotionAtOnce)
{
    // Neither sidecar has a duration, so the pass has to stop and measure. That wait is where the
    // account can change.
    const QString first = givenSidecar(QStringLiteral("a.aac"), QJsonObject { { "localId", "a" } });
    const QString second = givenSidecar(QStringLiteral("b.aac"), QJsonObject { { "localId", "b" } });
    measuredSeconds = 40.0;
    // Switches the account while the first file is being measured. The pass must check the active
    // account again after the wait, before it stores a job or removes a sidecar for someone who is
    // no longer signed in.
    duringMeasure = [this] { scope.activate(QStringLiteral("u2")); };

    promote(owner);

    // Also relies on the sidecars being taken in name order, a.aac before b.aac.
    EXPECT_EQ(measured, QStringList { recordingPath(QStringLiteral("a.aac")) }) << "the second sidecar is not read";
    EXPECT_FALSE(job(QStringLiteral("a")));
    EXPECT_FALSE(job(QStringLiteral("b")));
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second));

    // An owner who is not the active account, or none, promotes nothing.
    duringMeasure = {};
    // The hook left u2 active, so `owner` is now the inactive account; the second call has no
    // owner at all. Both leave the sidecars unpromoted.
    promote(owner);
    promote(QString());
    EXPECT_FALSE(job(QStringLiteral("a")));
    EXPECT_FALSE(job(QStringLiteral("b")));
}

TEST_F(LegacyRecordingAdoptionTest, aRecordingTakenByAnotherPassWhileMeasuredKeepsItsSidecar)
{
    const QString sidecar = givenSidecar(QStringLiteral("raced.aac"), QJsonObject { { "localId", "raced" } });
    const QString next = givenSidecar(QStringLiteral("second.aac"), QJsonObject { { "localId", "second" } });
    // Plays a second pass that stores a job for the same file during the measurement. The hook
    // also runs for the second sidecar, so it first looks whether the job exists and creates it
    // only once.
    duringMeasure = [this] {
        if (!job(QStringLiteral("media_other")))
            givenLegacyJob(QStringLiteral("media_other"), recordingPath(QStringLiteral("raced.aac")),
                [](E &job) { job.title = QStringLiteral("먼저 온 작업"); });
    };

    promote(owner);

    EXPECT_EQ(row(QStringLiteral("media_other")).title, u"먼저 온 작업") << "the other pass's job is not overwritten";
    EXPECT_FALSE(job(QStringLiteral("raced"))) << "no second job for the same recording";
    // Nothing was merged in this pass, so the sidecar still holds values the job may lack. It
    // stays for a later pass, which finds the job by its path.
    EXPECT_TRUE(QFileInfo::exists(sidecar));
    // No measured duration is scripted here, so this also shows that a file whose duration cannot
    // be read still becomes a job.
    EXPECT_TRUE(job(QStringLiteral("second"))) << "the pass goes on";
    EXPECT_FALSE(QFileInfo::exists(next));
}

// ---- Jobs of older versions ----

TEST_F(LegacyRecordingAdoptionTest, anAssetlessRecordingJobGetsAnAssetForItsFile)
{
    struct Case
    {
        const char *name;
        std::function<void(E &)> change;
        bool linkedToLecture;
    };
    const std::vector<Case> cases {
        { "a waiting job", {}, false },
        { "a completed job also gives its lecture the file",
            [](E &job) {
                job.uploadState = QStringLiteral("completed");
                job.serverTaskId = QStringLiteral("task-1");
            },
            true },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("old%1.aac").arg(++n);
        // The file exists in the current folder only, while the job below names it under the old
        // root. Adoption has to translate the path before it can find the file.
        writeBytes(recordingPath(name), "audio");
        const QString id = QStringLiteral("recording_%1").arg(n);
        givenLegacyJob(id, kOldRoot + QStringLiteral("/recordings/") + name, c.change);

        adoption.adoptLegacyRecordingAssets(owner);

        const E adopted = row(id);
        ASSERT_TRUE(adopted.assetId);
        EXPECT_EQ(adopted.localPath.value(), recordingPath(name));
        const std::optional<MediaAssetEntity> asset = test::storedAsset(*adopted.assetId);
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->ownerUserId.value(), owner);
        EXPECT_EQ(asset->sourceKind.value(), u"legacy");
        // The asset stores its place relative to the data root, so this entry does not go stale
        // when the root changes, as the job's absolute path did.
        EXPECT_EQ(asset->relativePath, QStringLiteral("recordings/") + name);
        // Each link is flattened to "kind:reference", such as "job:recording_2". Links have no
        // promised order, so the list is sorted; "job:" comes before "lecture:", so the expected
        // list is in order as it is built. The lecture link refers to the job's serverTaskId.
        QStringList kinds;
        for (const MediaAssetLinkEntity &link : linksOf(*adopted.assetId))
            kinds.append(link.kind.value() + QLatin1Char(':') + link.referenceId.value());
        kinds.sort();
        QStringList expected { QStringLiteral("job:") + id };
        if (c.linkedToLecture)
            expected.append(QStringLiteral("lecture:task-1"));
        EXPECT_EQ(kinds, expected);
        EXPECT_TRUE(assets.protectedPaths().contains(recordingPath(name))) << "no sweep may delete it now";
    }
}

TEST_F(LegacyRecordingAdoptionTest, jobsWithoutAUsableFileOrOfOtherKindsGetNoAsset)
{
    writeBytes(recordingPath(QStringLiteral("picked.aac")), "audio");
    QTemporaryDir outside;
    writeBytes(outside.filePath(QStringLiteral("elsewhere.aac")), "audio");
    // The file exists and lies in the right folder, so the source kind is all that can keep this
    // job from getting an asset.
    givenLegacyJob(QStringLiteral("picked"), recordingPath(QStringLiteral("picked.aac")),
        [](E &job) { job.sourceKind = QStringLiteral("pickedFile"); });
    givenLegacyJob(QStringLiteral("no_file"), kOldRoot + QStringLiteral("/recordings/never.aac"));
    givenLegacyJob(QStringLiteral("outside"), outside.filePath(QStringLiteral("elsewhere.aac")));
    // The app's own folders are not all places for recordings: a lecture's audio is never taken for one.
    writeBytes(dataRoot() + QStringLiteral("/audio/lecture.aac"), "audio");
    givenLegacyJob(QStringLiteral("lecture_audio"), dataRoot() + QStringLiteral("/audio/lecture.aac"));
    // A path that tries to leave the recordings folder fails alone; the job after it is still adopted.
    givenLegacyJob(QStringLiteral("escaping"), kOldRoot + QStringLiteral("/recordings/../secret.aac"));
    writeBytes(recordingPath(QStringLiteral("late.aac")), "audio");
    givenLegacyJob(QStringLiteral("late"), recordingPath(QStringLiteral("late.aac")));
    // Taken before the pass so that whole rows can be compared: these jobs must not have a single
    // field changed, neither path nor state. "late" is missing because it is meant to change.
    const std::vector<E> before { row(QStringLiteral("picked")), row(QStringLiteral("no_file")),
        row(QStringLiteral("outside")), row(QStringLiteral("lecture_audio")), row(QStringLiteral("escaping")) };

    // Without an owner the pass covers the jobs of all accounts.
    adoption.adoptLegacyRecordingAssets(std::nullopt);

    for (const E &job : before)
        EXPECT_EQ(fieldsOf(row(job.mediaJobId)), fieldsOf(job)) << job.mediaJobId.value().toStdString();
    EXPECT_TRUE(row(QStringLiteral("late")).assetId);
}

TEST_F(LegacyRecordingAdoptionTest, aJobBeingDeletedIsOnlyMovedToItsFileOnThisDevice)
{
    const QString old = kOldRoot + QStringLiteral("/recordings/bye.aac");
    givenLegacyJob(
        QStringLiteral("bye"), old, [](E &job) { job.deletionState = QStringLiteral("localDeletePending"); });
    writeBytes(recordingPath(QStringLiteral("bye.aac")), "audio");

    adoption.adoptLegacyRecordingAssets(owner);

    const E moved = row(QStringLiteral("bye"));
    // The path is still corrected, because a pending deletion that kept the old root would name a
    // file that does not exist here.
    EXPECT_EQ(moved.localPath.value(), recordingPath(QStringLiteral("bye.aac")));
    EXPECT_FALSE(moved.assetId) << "a recording on its way out is not given an asset to keep it";
    EXPECT_EQ(moved.deletionState.value(), u"localDeletePending");
}

TEST_F(LegacyRecordingAdoptionTest, aJobFollowsItsAssetAndNoticesWhenItIsGone)
{
    struct Case
    {
        const char *name;
        // Changes the asset after the job is stored; none removes its row.
        std::function<void(MediaAssetEntity &)> asset;
        QString uploadState;
        // Expected after the pass, not set before it: only uploadState is given to the job at the
        // start. The cases that expect "available" show the value the job already had.
        QString localState;
        QString uploadStateAfter;
        QString reasonAfter;
        bool movedToAssetFile;
    };
    // An empty function is the sign for removing the asset's row, while `deleted` keeps the row
    // and marks it.
    const auto gone = std::function<void(MediaAssetEntity &)>();
    const auto deleted = [](MediaAssetEntity &asset) { asset.deletionState = QStringLiteral("deleted"); };
    const std::vector<Case> cases {
        { "a present asset moves the job onto its file", [](MediaAssetEntity &) {}, QStringLiteral("waiting"),
            QStringLiteral("available"), QStringLiteral("waiting"), QStringLiteral("none"), true },
        { "a waiting job whose asset row is gone misses its file", gone, QStringLiteral("waiting"),
            QStringLiteral("missing"), QStringLiteral("actionRequired"), QStringLiteral("fileMissing"), false },
        { "a waiting job whose asset was deleted misses its file", deleted, QStringLiteral("transientFailed"),
            QStringLiteral("missing"), QStringLiteral("actionRequired"), QStringLiteral("fileMissing"), false },
        { "a completed job whose asset row is gone stays completed", gone, QStringLiteral("completed"),
            QStringLiteral("available"), QStringLiteral("completed"), QStringLiteral("none"), false },
        { "an asset being deleted is left to finish",
            [](MediaAssetEntity &asset) { asset.deletionState = QStringLiteral("deleting"); },
            QStringLiteral("waiting"), QStringLiteral("available"), QStringLiteral("waiting"), QStringLiteral("none"),
            false },
        { "another account's deleted asset is not this job's business",
            [](MediaAssetEntity &asset) {
                asset.ownerUserId = QStringLiteral("u2");
                asset.deletionState = QStringLiteral("deleted");
            },
            QStringLiteral("waiting"), QStringLiteral("available"), QStringLiteral("waiting"), QStringLiteral("none"),
            false },
        { "another account's asset is not this job's business",
            [](MediaAssetEntity &asset) { asset.ownerUserId = QStringLiteral("u2"); }, QStringLiteral("waiting"),
            QStringLiteral("available"), QStringLiteral("waiting"), QStringLiteral("none"), false },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MediaAssetEntity asset = givenCapture();
        const QString id = QStringLiteral("rec_%1").arg(++n);
        givenJob(id, [&](E &job) {
            job.assetId = asset.assetId.value();
            // A path that exists nowhere, so it is plain whether the job was moved onto its
            // asset's file or left where it was.
            job.localPath = QStringLiteral("/somewhere/old/capture.aac");
            job.uploadState = c.uploadState;
        });
        db::Database &database = LocalDatabase::instance();
        // Read again because givenCapture answers the asset as it was before finishCapture.
        // Storing that older copy would undo the finished capture along with making the intended
        // change.
        MediaAssetEntity changed = *test::storedAsset(asset.assetId);
        // Writes the collection directly, past the asset store, to reach states such as a foreign
        // owner or a missing row in one step.
        database.writeTxn([&](db::WriteTxn &txn) {
            if (c.asset) {
                c.asset(changed);
                database.collection<MediaAssetEntity>().put(txn, changed);
            } else {
                database.collection<MediaAssetEntity>().remove(txn, changed.id);
            }
        });

        adoption.adoptLegacyRecordingAssets(owner);

        const E after = row(id);
        EXPECT_EQ(after.localPath.value(),
            c.movedToAssetFile ? assets.fileForAsset(asset.assetId, owner)
                               : QStringLiteral("/somewhere/old/capture.aac"));
        EXPECT_EQ(after.localState.value(), c.localState);
        EXPECT_EQ(after.uploadState.value(), c.uploadStateAfter);
        // The reason changes together with the upload state: a job that still needs its file turns
        // to actionRequired with fileMissing. A completed job does not need the file any more and
        // keeps "none".
        EXPECT_EQ(after.actionRequiredReason.value(), c.reasonAfter);
    }
}

TEST_F(LegacyRecordingAdoptionTest, anOwnerGivenLeavesOtherAccountsJobsAlone)
{
    writeBytes(recordingPath(QStringLiteral("mine.aac")), "audio");
    writeBytes(recordingPath(QStringLiteral("theirs.aac")), "audio");
    givenLegacyJob(QStringLiteral("mine"), kOldRoot + QStringLiteral("/recordings/mine.aac"));
    givenLegacyJob(QStringLiteral("theirs"), kOldRoot + QStringLiteral("/recordings/theirs.aac"),
        [](E &job) { job.ownerUserId = QStringLiteral("u2"); });

    adoption.adoptLegacyRecordingAssets(owner);
    EXPECT_TRUE(row(QStringLiteral("mine")).assetId);
    EXPECT_FALSE(row(QStringLiteral("theirs")).assetId);

    // The second pass takes the job that the first one left. Its asset belongs to u2, the owner
    // named in the job, although the signed-in account is another.
    adoption.adoptLegacyRecordingAssets(std::nullopt);
    ASSERT_TRUE(row(QStringLiteral("theirs")).assetId);
    EXPECT_EQ(test::storedAsset(*row(QStringLiteral("theirs")).assetId)->ownerUserId.value(), u"u2");
}

// ---- Path lookups ----

TEST_F(LegacyRecordingAdoptionTest, pathLookupsTakeTheFirstJobOfTheirKind)
{
    const QString path = recordingPath(QStringLiteral("same.aac"));
    // The order of creation matters, as the lookups answer the first match: live_1 before live_2
    // and tomb_1 before tomb_2. live_1 is marked deleteRequested to show that a job counts as
    // active until it is tombstoned.
    givenLegacyJob(QStringLiteral("tomb_1"), path, [](E &job) { job.deletionState = QStringLiteral("tombstoned"); });
    givenLegacyJob(
        QStringLiteral("live_1"), path, [](E &job) { job.deletionState = QStringLiteral("deleteRequested"); });
    givenLegacyJob(QStringLiteral("tomb_2"), path, [](E &job) { job.deletionState = QStringLiteral("tombstoned"); });
    givenLegacyJob(QStringLiteral("live_2"), path);

    EXPECT_EQ(LegacyRecordingAdoption::getActiveJobByLocalPath(path)->mediaJobId.value(), u"live_1");
    EXPECT_EQ(LegacyRecordingAdoption::getTombstonedJobByLocalPath(path)->mediaJobId.value(), u"tomb_1");
    EXPECT_FALSE(LegacyRecordingAdoption::getActiveJobByLocalPath(path + u'x')) << "paths compare exactly";
    // The names differ in case alone, so this fails if the comparison ignores case, even where the
    // file system does.
    EXPECT_FALSE(LegacyRecordingAdoption::getTombstonedJobByLocalPath(recordingPath(QStringLiteral("SAME.aac"))));
    EXPECT_FALSE(LegacyRecordingAdoption::getActiveJobByLocalPath(QString()));
    EXPECT_FALSE(LegacyRecordingAdoption::getTombstonedJobByLocalPath(QString()));
}

// ---- The one-time recheck ----

TEST_F(LegacyRecordingAdoptionTest, aMisjudgedRecordingTheRecorderCanDeliverIsTakenOver)
{
    const MediaAssetEntity asset = givenCapture(4096);
    givenMisjudgedRecording(QStringLiteral("rec_1"), asset);
    // Not asked about: another account's, one being deleted, one not judged broken, one without an asset.
    const MediaAssetEntity other = givenCapture();
    givenMisjudgedRecording(QStringLiteral("theirs"), other);
    // The helper creates its jobs for `owner`, so the row is handed to u2 afterwards. The asset
    // stays with `owner`, which leaves the job's owner as the reason for passing it over.
    LocalDatabase::instance().writeTxn([&](db::WriteTxn &txn) {
        E theirs = row(QStringLiteral("theirs"));
        theirs.ownerUserId = QStringLiteral("u2");
        LocalDatabase::instance().collection<E>().put(txn, theirs);
    });
    givenMisjudgedRecording(QStringLiteral("deleting"), givenCapture());
    givenMisjudgedRecording(QStringLiteral("fine"), givenCapture());
    for (const auto &[id, change] : std::vector<std::pair<QString, std::function<void(E &)>>> {
             { QStringLiteral("deleting"), [](E &job) { job.deletionState = QStringLiteral("deleteRequested"); } },
             { QStringLiteral("fine"), [](E &job) { job.localState = QStringLiteral("missing"); } } }) {
        E changed = row(id);
        change(changed);
        stored(changed);
    }
    // Broken and waiting like the others, but with no assetId there is no session the recorder
    // could be asked about.
    givenJob(QStringLiteral("assetless"), [](E &job) {
        job.localState = QStringLiteral("invalid");
        job.uploadState = QStringLiteral("actionRequired");
        job.actionRequiredReason = QStringLiteral("fileInvalid");
    });
    snapshots[asset.assetId] = finishedSnapshot(asset, 4096);

    recheck();

    // Five jobs look broken or nearly so, and one question is asked. The filter therefore works
    // before the recorder is reached, not on its answers.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].ownerUserId, owner);
    EXPECT_EQ(asked[0].filePath, assets.captureFileForAsset(asset.assetId, owner));
    EXPECT_EQ(asked[0].sessionId, asset.assetId.value());
    EXPECT_EQ(asked[0].assetId, asset.assetId.value());
    const E taken = row(QStringLiteral("rec_1"));
    // The file is usable again, yet the job goes on waiting for the user: the upload state stays
    // actionRequired and only the reason moves from fileInvalid to recoveredRecording. The
    // duration is 31.5 s rounded to 32.
    EXPECT_EQ(taken.localState.value(), u"available");
    EXPECT_EQ(taken.uploadState.value(), u"actionRequired");
    EXPECT_EQ(taken.actionRequiredReason.value(), u"recoveredRecording");
    EXPECT_EQ(taken.durationSeconds, 32);
    EXPECT_EQ(taken.fileSizeBytes, 4096);
    EXPECT_EQ(taken.lastError, std::nullopt);
    EXPECT_EQ(preferences.getBool(LegacyRecordingAdoption::recheckKey(owner)), true);

    // Once a pass was complete the recorder is never asked again for this account.
    asked.clear();
    // A job that would qualify in every respect, so the silence of the recorder can only come from
    // the stored flag.
    givenMisjudgedRecording(QStringLiteral("later"), givenCapture());
    recheck();
    EXPECT_TRUE(asked.empty());
}

TEST_F(LegacyRecordingAdoptionTest, theRecheckIsDoneOnlyAfterAPassWithAnAnswerForEveryRecording)
{
    struct Case
    {
        const char *name;
        std::function<void(NativeRecordingSnapshot &)> snapshot;
        bool recorderFails;
        // Whether the pass counts as complete. An answer that settles the matter does: the
        // recorder knows nothing, the session failed, or the recording is too short. A wrong
        // session, an exception or a refused take-over leaves the question open, so the flag must
        // stay unset.
        bool done;
    };
    const std::vector<Case> cases {
        { "another session's snapshot", [](NativeRecordingSnapshot &s) { s.sessionId = QStringLiteral("other"); },
            false, false },
        { "a recorder that fails", {}, true, false },
        { "a take-over the store refuses", [](NativeRecordingSnapshot &s) { s.validBytes = 1; }, false, false },
        { "a recorder that knows nothing of it", nullptr, false, true },
        { "a session that failed", [](NativeRecordingSnapshot &s) { s.state = QStringLiteral("failed"); }, false,
            true },
        { "a recording too short to take", [](NativeRecordingSnapshot &s) { s.durationMs = 0; }, false, true },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is kept per account, so each case gets an account of its own. With a shared
        // one, the first completed case would silence the recorder for those after it.
        const QString user = QStringLiteral("user_%1").arg(++n);
        scope.activate(user);
        // Spelled out instead of calling givenCapture, which creates its assets for `owner`.
        const MediaAssetEntity asset = assets.createRecordingAsset(user);
        writeBytes(assets.captureFileForAsset(asset.assetId, user), QByteArray(4096, 'c'));
        assets.finishCapture(asset.assetId, user);
        const QString id = QStringLiteral("rec_%1").arg(n);
        const E before = givenJob(id, [&](E &job) {
            job.ownerUserId = user;
            job.assetId = asset.assetId.value();
            job.localPath = assets.captureFileForAsset(asset.assetId, user);
            job.localState = QStringLiteral("invalid");
            job.uploadState = QStringLiteral("actionRequired");
            job.actionRequiredReason = QStringLiteral("fileInvalid");
            job.lastError = kBroken;
        });
        snapshots.clear();
        // Both {} and nullptr make an empty function, and then no snapshot is stored. The case
        // with the failing recorder never gets as far as the lookup, because the exception comes
        // first.
        if (c.snapshot) {
            NativeRecordingSnapshot snapshot = finishedSnapshot(asset, 4096);
            c.snapshot(snapshot);
            snapshots[asset.assetId] = snapshot;
        }
        recorderFails = c.recorderFails;
        asked.clear();

        test::await(adoption.recheckMisjudgedRecordingsOnce(user));

        EXPECT_EQ(fieldsOf(row(id)), fieldsOf(before)) << "the job stays exactly as it was";
        // A flag that was never written reads as false, so an unfinished pass does not have to
        // store anything.
        EXPECT_EQ(preferences.getBool(LegacyRecordingAdoption::recheckKey(user)).value_or(false), c.done);
        // Runs the recheck a second time without clearing the log. A finished pass leaves the
        // count at 1, an unfinished one asks again and brings it to 2.
        test::await(adoption.recheckMisjudgedRecordingsOnce(user));
        EXPECT_EQ(asked.size(), c.done ? 1u : 2u) << "an incomplete pass runs again at the next start";
    }
}

TEST_F(LegacyRecordingAdoptionTest, aRecordingChangedWhileTheRecorderIsAskedIsNotTakenOver)
{
    const MediaAssetEntity asset = givenCapture(4096);
    givenMisjudgedRecording(QStringLiteral("rec_1"), asset);
    snapshots[asset.assetId] = finishedSnapshot(asset, 4096);
    // The user discards the recording after the question was sent. The snapshot that comes back is
    // good in itself, so the take-over has to read the job again and notice the change.
    duringAsk = [this] {
        E discarded = row(QStringLiteral("rec_1"));
        discarded.deletionState = QStringLiteral("deleteRequested");
        stored(discarded);
    };
    // The expected row is built before the pass, when the hook has not run yet. It is the
    // misjudged job with the deletion mark as its only difference, so a stray write to any other
    // field shows up.
    const E before = [&] {
        E expected = row(QStringLiteral("rec_1"));
        expected.deletionState = QStringLiteral("deleteRequested");
        return expected;
    }();

    recheck();

    EXPECT_EQ(fieldsOf(row(QStringLiteral("rec_1"))), fieldsOf(before));
    // The take-over would touch the asset as well as the job. This makes sure that the asset's
    // half did not happen while the job's half was turned down.
    EXPECT_FALSE(test::storedAsset(asset.assetId)->recoveredRelativePath);
}

TEST_F(LegacyRecordingAdoptionTest, nothingIsRecheckedWithoutAnOwnerOrADatabase)
{
    const MediaAssetEntity asset = givenCapture();
    givenMisjudgedRecording(QStringLiteral("rec_1"), asset);
    test::await(adoption.recheckMisjudgedRecordingsOnce(QString()));
    EXPECT_TRUE(asked.empty());
    // No flag may be stored for the empty owner either, since nothing was checked on anyone's
    // behalf.
    EXPECT_FALSE(preferences.contains(LegacyRecordingAdoption::recheckKey(QString())));

    // Called without an argument, this leaves no database in place. The calls below must return
    // quietly, without an exception and without asking the recorder.
    LocalDatabase::replaceForTests();
    recheck();
    adoption.adoptLegacyRecordingAssets(owner);
    promote(owner);
    EXPECT_TRUE(asked.empty());
    // The flag stays unset, so the recheck is still due once a database is there.
    EXPECT_FALSE(preferences.getBool(LegacyRecordingAdoption::recheckKey(owner)));
    EXPECT_FALSE(LegacyRecordingAdoption::getActiveJobByLocalPath(QStringLiteral("/x")));
}

} // namespace
} // namespace tavoni
