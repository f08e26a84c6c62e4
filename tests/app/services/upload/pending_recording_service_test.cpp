/*
 * Exercises the service that lists, removes and discards recordings waiting for upload, each
 * described by a JSON sidecar next to its audio file. The fixture writes audio and sidecars
 * straight into the recordings folder, and the tests then check both the returned list and what is
 * left on disk. Listing isn't read-only: it also deletes sidecars whose audio is gone, so files
 * are checked after the call. Change notices arrive on a posted turn, so a test has to run the
 * posted turns before it reads the new count. The last test needs no folders and covers the
 * sidecar's JSON form alone.
 */
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/pending_recording_service.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_folders.h"
#include "platform/async/next_turn.h"
#include "platform/ids/random_source.h"
#include "platform/time/iso8601.h"
#include "tests/app/services/upload/upload_ledger_fixture.h"
#include "tests/support/qt_printers.h"

#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavoni {
namespace {

using test::writeBytes;

using time::Instant;

// Documents folder of a different installation. Sidecars naming paths below it test whether the
// service maps them to the present data root.
const QString kOldRoot
    = QStringLiteral("/var/mobile/Containers/Data/Application/0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9/Documents/");

// Keeps the order of the list, so comparing the result checks the sorting as well as the
// selection.
QStringList idsOf(const QList<PendingRecordingEntity> &recordings)
{
    QStringList ids;
    for (const PendingRecordingEntity &recording : recordings)
        ids.append(recording.localId);
    return ids;
}

// Members are initialised in declaration order, and that order matters: assets is passed to
// folders, both are passed to service with scope, and the connection at the end needs service and
// the counter to exist.
class PendingRecordingServiceTest : public test::UploadLedgerTest
{
protected:
    QString recordings() const { return dataRoot() + QStringLiteral("/recordings"); }
    QString outside(const QString &name) const { return dir.filePath(QStringLiteral("elsewhere/")) + name; }

    /// An older version's recording: its audio file in the recordings folder (unless `withAudio` is false) and its
    /// sidecar beside it, started `startMinute` minutes into the day.
    PendingRecordingEntity givenRecording(const QString &localId, int startMinute,
        const std::optional<QString> &owner = std::nullopt, bool withAudio = true)
    {
        PendingRecordingEntity recording;
        recording.localId = localId;
        recording.filePath = recordings() + QLatin1Char('/') + localId + QStringLiteral(".m4a");
        // Minute 10 gives a start of 1741300600 and a creation time of 1741399400; minute 30
        // starts later but is created earlier.
        recording.startedAt = Instant::fromSeconds(1741300000 + startMinute * 60);
        // Created in the opposite order, so an order by creation shows.
        recording.createdAt = Instant::fromSeconds(1741400000 - startMinute * 60);
        recording.durationSeconds = 60;
        recording.source = QStringLiteral("app");
        if (withAudio)
            writeBytes(recording.filePath, "audio");
        // This comes last because the sidecar is built from the finished entity. The returned copy
        // lets a test change fields and write the sidecar again.
        givenSidecar(recording.sidecarPath(), recording, owner);
        return recording;
    }

    // Takes the sidecar's location separately from the entity, so a test can store a path in it
    // that doesn't match where the sidecar lies. An existing sidecar at that location is replaced.
    void givenSidecar(const QString &sidecarPath, const PendingRecordingEntity &recording,
        const std::optional<QString> &owner = std::nullopt)
    {
        // toJson() writes no owner, so the key is added to the parsed object. Without an owner the
        // key is absent altogether, which is how an owner-less recording looks on disk.
        QJsonObject json = QJsonDocument::fromJson(recording.toJson()).object();
        if (owner)
            json.insert(QStringLiteral("ownerUserId"), *owner);
        writeBytes(sidecarPath, QJsonDocument(json).toJson());
    }

    void givenJobAt(const QString &localPath)
    {
        // The job id comes from the file name up to its first dot, so held.m4a gives job_held.
        // Files with equal base names would get the same id.
        givenJob(QStringLiteral("job_") + QFileInfo(localPath).baseName(),
            [&](MediaUploadJobEntity &job) { job.localPath = localPath; });
    }

    const QString owner = QStringLiteral("u1");
    ids::SystemRandomSource random;
    UploadAccountScope scope;
    AudioAssetStore assets { clock, random, dataRoot() };
    UploadFolders folders { assets };
    PendingRecordingService service { assets, folders, scope, clock };
    int told = 0;
    // Connected while the fixture is being built, so notices are counted from the first line of a
    // test on.
    QMetaObject::Connection counting
        = QObject::connect(&service.watchChanges(), &db::ChangeWatcher::changed, [this] { ++told; });
};

TEST_F(PendingRecordingServiceTest, ListsTheOwnersRecordingsByStartWithOwnerlessOnesForEveryAccount)
{
    // The starts are given out of order, at minutes 30, 10, 20 and 15, so neither the order of
    // writing nor the creation time would produce the expected lists.
    givenRecording(QStringLiteral("late"), 30, owner);
    givenRecording(QStringLiteral("early"), 10);
    givenRecording(QStringLiteral("middle"), 20, QStringLiteral(""));
    const PendingRecordingEntity foreign = givenRecording(QStringLiteral("foreign"), 15, QStringLiteral("u2"));

    EXPECT_EQ(idsOf(service.getAll(owner)), QStringList({ "early", "middle", "late" }));
    // The second account sees its own recording at minute 15 between the two shared ones at 10 and
    // 20, and not "late", which belongs to the first account.
    EXPECT_EQ(idsOf(service.getAll(QStringLiteral("u2"))), QStringList({ "early", "foreign", "middle" }));
    // Without an owner the active upload owner's are listed, and only owner-less ones while nobody is active.
    EXPECT_EQ(idsOf(service.getAll()), QStringList({ "early", "middle" }));
    scope.activate(owner);
    // The same call as before now includes "late": the active owner is looked up when listing, not
    // fixed when the service is built.
    EXPECT_EQ(idsOf(service.getAll()), QStringList({ "early", "middle", "late" }));
    EXPECT_TRUE(QFileInfo::exists(foreign.sidecarPath())) << "another account's recording is hidden, not deleted";
    EXPECT_TRUE(QFileInfo::exists(foreign.filePath));

    const PendingRecordingEntity early = service.getAll(owner).first();
    EXPECT_EQ(early.filePath, recordings() + QStringLiteral("/early.m4a"));
    EXPECT_EQ(early.durationSeconds, 60);
    EXPECT_EQ(early.source, QStringLiteral("app"));
}

TEST_F(PendingRecordingServiceTest, LeavesOutRecordingsAJobHoldsAndDeletesSidecarsWhoseAudioIsGone)
{
    givenRecording(QStringLiteral("kept"), 1);
    // Stored as the older installation's path, held by a job under the rebased path.
    const PendingRecordingEntity held = givenRecording(QStringLiteral("held"), 2);
    PendingRecordingEntity heldOld = held;
    heldOld.filePath = kOldRoot + QStringLiteral("recordings/held.m4a");
    // Overwrites the sidecar that givenRecording wrote; the audio stays at its present path and
    // just the stored path is the old one.
    givenSidecar(held.sidecarPath(), heldOld);
    givenJobAt(held.filePath);
    // Stored as the older installation's path, held by a job under that same stored path.
    PendingRecordingEntity storedOld = givenRecording(QStringLiteral("stored_old"), 3);
    storedOld.filePath = kOldRoot + QStringLiteral("recordings/stored_old.m4a");
    givenSidecar(recordings() + QStringLiteral("/stored_old.m4a.pending.json"), storedOld);
    givenJobAt(storedOld.filePath);
    // No audio file is written for this one, so its sidecar describes nothing that could still be
    // uploaded.
    const PendingRecordingEntity orphan = givenRecording(QStringLiteral("orphan"), 4, std::nullopt, false);
    writeBytes(recordings() + QStringLiteral("/broken.m4a"), "audio");
    // Two kinds of unusable sidecar: text that doesn't parse, and valid JSON that is an array
    // instead of an object. Both have their audio beside them, so missing audio can't be why they
    // are left out.
    writeBytes(recordings() + QStringLiteral("/broken.m4a.pending.json"), "{ not json");
    writeBytes(recordings() + QStringLiteral("/listed.m4a"), "audio");
    writeBytes(recordings() + QStringLiteral("/listed.m4a.pending.json"), "[1, 2]");

    EXPECT_EQ(idsOf(service.getAll(owner)), QStringList({ "kept" }));
    // The listing above deleted this sidecar. An unreadable one is skipped but kept, as the last
    // check shows, since its audio is still there.
    EXPECT_FALSE(QFileInfo::exists(orphan.sidecarPath()));
    EXPECT_TRUE(QFileInfo::exists(held.sidecarPath())) << "the job's recording is left to the job";
    EXPECT_TRUE(QFileInfo::exists(held.filePath));
    EXPECT_TRUE(QFileInfo::exists(recordings() + QStringLiteral("/broken.m4a.pending.json")));
}

TEST_F(PendingRecordingServiceTest, AnOlderInstallationsPathIsRebasedAndListedOnlyBesideItsSidecar)
{
    PendingRecordingEntity moved = givenRecording(QStringLiteral("moved"), 1);
    // On iOS /var is a link to /private/var, so the same old folder can be stored in either
    // spelling and both have to be recognised.
    moved.filePath = QStringLiteral("/private") + kOldRoot + QStringLiteral("recordings/moved.m4a");
    givenSidecar(recordings() + QStringLiteral("/moved.m4a.pending.json"), moved);
    // A sidecar naming another file's old path, and one climbing out of the folder.
    PendingRecordingEntity astray = givenRecording(QStringLiteral("astray"), 2);
    // Rebased, this path would reach moved.m4a, which exists. Listing it would offer the same
    // audio twice, so a sidecar counts just for the audio file it is named after.
    astray.filePath = kOldRoot + QStringLiteral("recordings/moved.m4a");
    givenSidecar(recordings() + QStringLiteral("/astray.m4a.pending.json"), astray);
    PendingRecordingEntity climbing = givenRecording(QStringLiteral("climbing"), 3);
    // Cleaned up, this path would name climbing.m4a right beside its sidecar, so the ".." in the
    // stored path is the only thing wrong with it.
    climbing.filePath = kOldRoot + QStringLiteral("recordings/../recordings/climbing.m4a");
    givenSidecar(recordings() + QStringLiteral("/climbing.m4a.pending.json"), climbing);

    const QList<PendingRecordingEntity> listed = service.getAll(owner);
    // An assertion rather than an expectation, because first() must not be called on an empty
    // list.
    ASSERT_EQ(idsOf(listed), QStringList({ "moved" }));
    EXPECT_EQ(listed.first().filePath, recordings() + QStringLiteral("/moved.m4a"));
}

TEST_F(PendingRecordingServiceTest, RemoveDropsTheSidecarOnlyWhileDiscardDeletesTheAudioToo)
{
    const PendingRecordingEntity uploaded = givenRecording(QStringLiteral("uploaded"), 1);
    const PendingRecordingEntity unwanted = givenRecording(QStringLiteral("unwanted"), 2);

    // No listing comes before this call, so the service has to find the recording by its id on its
    // own.
    service.remove(QStringLiteral("uploaded"));
    EXPECT_FALSE(QFileInfo::exists(uploaded.sidecarPath()));
    EXPECT_TRUE(QFileInfo::exists(uploaded.filePath)) << "an upload job holds the audio now";
    EXPECT_EQ(told, 0) << "listeners hear of it on a later turn";
    // Delivers the pending notice. Until then the count stays at 0 although the sidecar is already
    // gone.
    async::runPostedTurns();
    EXPECT_EQ(told, 1);

    service.discard(QStringLiteral("unwanted"));
    EXPECT_FALSE(QFileInfo::exists(unwanted.filePath));
    EXPECT_FALSE(QFileInfo::exists(unwanted.sidecarPath()));
    async::runPostedTurns();
    // Discarding deletes two files but raises the count by one: there is one notice per recording,
    // not per file.
    EXPECT_EQ(told, 2);

    // One id never existed and the other was discarded a few lines earlier, so a repeated call has
    // to be harmless too.
    service.discard(QStringLiteral("unknown"));
    service.remove(QStringLiteral("unwanted"));
    async::runPostedTurns();
    EXPECT_EQ(told, 2) << "an id not listed changes nothing and tells nothing";
}

TEST_F(PendingRecordingServiceTest, DiscardLeavesAFileTheAssetStoreKeeps)
{
    const PendingRecordingEntity adopted = givenRecording(QStringLiteral("adopted"), 1);
    // The asset store has to take the file over before the discard; otherwise this would be an
    // ordinary recording and its audio would be deleted.
    assets.importLegacyPath(adopted.filePath, owner);

    service.discard(QStringLiteral("adopted"));
    // The discard still takes effect for the sidecar, so the recording leaves the list while the
    // store keeps its audio.
    EXPECT_TRUE(QFileInfo::exists(adopted.filePath));
    EXPECT_FALSE(QFileInfo::exists(adopted.sidecarPath()));
}

TEST_F(PendingRecordingServiceTest, ASidecarThatCouldLeadElsewhereIsNeitherListedNorActedOn)
{
    const QString secret = outside(QStringLiteral("secret.m4a"));
    writeBytes(secret, "not ours");
    writeBytes(recordings() + QStringLiteral("/real.m4a"), "ours but not this sidecar's");
    QDir().mkpath(recordings());
    // The link sits in the recordings folder under an ordinary name, so looking at the path alone
    // wouldn't reveal that it leads to the outside file.
    ASSERT_TRUE(QFile::link(secret, recordings() + QStringLiteral("/linked.m4a")));

    const struct
    {
        const char *what;
        QString sidecar;
        QString filePath;
        // The file that must still exist after the listing, the discard and the remove. In the
        // last case it is the sidecar itself, because the audio it names is absent from the start.
        QString untouched;
        bool sidecarIsLink = false;
    } cases[] = {
        { "a file outside the recordings folder", recordings() + QStringLiteral("/outside.m4a.pending.json"), secret,
            secret },
        { "a file reached through a link", recordings() + QStringLiteral("/linked.m4a.pending.json"),
            recordings() + QStringLiteral("/linked.m4a"), secret },
        { "a file whose name the sidecar does not carry", recordings() + QStringLiteral("/other.m4a.pending.json"),
            recordings() + QStringLiteral("/real.m4a"), recordings() + QStringLiteral("/real.m4a") },
        { "a sidecar that is a link", recordings() + QStringLiteral("/real.m4a.pending.json"),
            recordings() + QStringLiteral("/real.m4a"), recordings() + QStringLiteral("/real.m4a"), true },
        { "a file outside that is gone", recordings() + QStringLiteral("/gone.m4a.pending.json"),
            outside(QStringLiteral("gone.m4a")), recordings() + QStringLiteral("/gone.m4a.pending.json") },
    };
    // The cases share one folder and the id "victim", so each sidecar is deleted at the end of its
    // round; a leftover one could answer to the same id in the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PendingRecordingEntity recording;
        recording.localId = QStringLiteral("victim");
        recording.filePath = c.filePath;
        // Apart from being a link, this sidecar is in order: real.m4a.pending.json stands beside
        // real.m4a and names it. The refusal can therefore come from the link alone.
        if (c.sidecarIsLink) {
            givenSidecar(outside(QStringLiteral("sidecar.json")), recording);
            ASSERT_TRUE(QFile::link(outside(QStringLiteral("sidecar.json")), c.sidecar));
        } else {
            givenSidecar(c.sidecar, recording);
        }

        // For the outside file that is gone, this call is the critical one: the clean-up of
        // sidecars without audio must not apply to a path that isn't in the recordings folder.
        EXPECT_TRUE(service.getAll(owner).isEmpty());
        service.discard(QStringLiteral("victim"));
        service.remove(QStringLiteral("victim"));
        EXPECT_TRUE(QFileInfo::exists(c.untouched));
        // exists() follows links, so for the linked sidecar this holds only while both the link
        // and its target are there.
        EXPECT_TRUE(QFileInfo::exists(c.sidecar));
        // Removing a link deletes the link and not the file it points to.
        QFile::remove(c.sidecar);
    }
    // Checks the link entry itself; the checks on the outside file would pass even if the link had
    // been deleted.
    EXPECT_TRUE(QFileInfo(recordings() + QStringLiteral("/linked.m4a")).isSymLink());
    async::runPostedTurns();
    // Five rounds of discard and remove must not have led to a single notice, even after the
    // posted turns have run.
    EXPECT_EQ(told, 0);
}

TEST_F(PendingRecordingServiceTest, ARecordingsFolderThatIsALinkListsAndDeletesNothing)
{
    // The folder holds well-formed recordings, one of them orphaned, but lies outside the documents folder.
    const QString elsewhere = outside(QStringLiteral("recordings"));
    QDir().mkpath(elsewhere);
    // The link is created inside the data root, so that folder must exist first. It must also be
    // made before any recording is written, or a real recordings folder would take its name.
    QDir().mkpath(dataRoot());
    ASSERT_TRUE(QFile::link(elsewhere, recordings()));
    // Written through the link, so the files land in the outside folder, where the checks below
    // look for them.
    const PendingRecordingEntity found = givenRecording(QStringLiteral("found"), 1);
    const PendingRecordingEntity orphan = givenRecording(QStringLiteral("orphan"), 2, std::nullopt, false);

    EXPECT_TRUE(service.getAll(owner).isEmpty());
    service.discard(QStringLiteral("found"));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/found.m4a")));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/found.m4a.pending.json")));
    // The orphaned sidecar survives the listing, which in a real recordings folder would have
    // deleted it.
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/orphan.m4a.pending.json")));
}

TEST(PendingRecordingSidecar, ReadsLenientlyAndWritesEveryFieldInItsOrder)
{
    const Instant now = Instant::fromSeconds(1741400000);
    // Neither time is usable here: the start is no date and the creation is a number instead of a
    // string. The fallbacks chain, with the start becoming now and the creation then taking the
    // start.
    const PendingRecordingEntity bare = PendingRecordingEntity::fromJson(
        QJsonDocument::fromJson(R"({"filePath": "/d/recordings/rec.2024.m4a", "durationSeconds": 12.5,
            "startedAt": "yesterday", "createdAt": 5})")
            .object(),
        now);
    // Just the last extension is cut off, so a dot inside the name survives: rec.2024.m4a gives
    // rec.2024, not rec.
    EXPECT_EQ(bare.localId, QStringLiteral("rec.2024"));
    EXPECT_EQ(bare.durationSeconds, 13);
    EXPECT_EQ(bare.startedAt, now) << "an unreadable start is now";
    EXPECT_EQ(bare.createdAt, now) << "a missing creation is the start";
    EXPECT_EQ(bare.stoppedAt, std::nullopt);
    EXPECT_EQ(bare.title, std::nullopt);
    EXPECT_EQ(bare.source, QStringLiteral("recovered"));
    EXPECT_EQ(PendingRecordingEntity::fromJson({}, now).localId, QStringLiteral("recording"));
    // Halves round away from zero, in both directions: 12.5 becomes 13 and -2.5 becomes -3. A
    // negative duration is kept as it is and not raised to zero.
    EXPECT_EQ(PendingRecordingEntity::fromJson(QJsonObject { { "durationSeconds", -2.5 } }, now).durationSeconds, -3);

    PendingRecordingEntity full;
    full.localId = QStringLiteral("r1");
    full.filePath = QStringLiteral("/d/recordings/r1.m4a");
    full.createdAt = Instant::fromSeconds(1741300000);
    full.startedAt = Instant::fromSeconds(1741300060);
    full.durationSeconds = 42;
    full.title = QStringLiteral("강의 \"1\"");
    full.source = QStringLiteral("app");
    // Compared byte for byte, so the order of the fields, the milliseconds and the escaped quotes
    // are all fixed. An unset stop is written as null and not left out. QJsonObject sorts its
    // keys, so writing one out would put createdAt before localId and fail here.
    EXPECT_EQ(full.toJson(),
        QByteArray(R"({"localId":"r1","filePath":"/d/recordings/r1.m4a","createdAt":"2025-03-06T22:26:40.000Z",)"
                   R"("startedAt":"2025-03-06T22:27:40.000Z","stoppedAt":null,"durationSeconds":42,)")
            + QStringLiteral("\"title\":\"강의 \\\"1\\\"\",\"source\":\"app\"}").toUtf8());
    // Setting the stop lets the round trip cover a field that was null above. The fallback time
    // differs from the stored ones, so a time that failed to parse would show up as a difference.
    full.stoppedAt = full.startedAt + std::chrono::seconds(42);
    EXPECT_EQ(PendingRecordingEntity::fromJson(QJsonDocument::fromJson(full.toJson()).object(), now), full);
}

} // namespace
} // namespace tavoni
