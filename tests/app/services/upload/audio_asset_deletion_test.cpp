/*
 * Exercises how the store deletes an asset's audio, whether a request, clearing an account,
 * unlinking or evicting a lecture, or the end of a capture sets it off. The tests build
 * recordings, put something in the way, and compare the bytes reported as freed with the stored
 * deletionState and the files left on disk. A collection stores a journal in the asset's row
 * before it removes files, and the step hook lets a test interfere right after that point. An
 * asset stays present while it is pinned or in capture, stays deleting while one of its files is
 * still held, and ends as deleted.
 */
#include "tests/app/services/upload/asset_store_fixture.h"

#include <QDateTime>

#include <functional>

namespace tavoni::test {
namespace {

using Step = AudioAssetStore::DeletionStep;

// The files finishedRecording writes: capture 100 bytes, two manifests of 2, the salvaged copy of 50.
const QString kCapture = QStringLiteral("capture.aac");
const QString kManifest = QStringLiteral("capture.aac.capture.json");
const QString kPendingManifest = QStringLiteral("capture.aac.capture.json.pending");
const QString kSalvaged = QStringLiteral("capture.aac.recovered.aac");

class AssetDeletionTest : public AssetStoreTest
{
protected:
    // Keeps the bare names, since the folder is named after an asset id that differs from case to
    // case. Sorting makes the comparison independent of the order in which existingFilesOf finds
    // the files.
    QStringList remainingNames(const MediaAssetEntity &asset) const
    {
        QStringList names;
        for (const QString &path : existingFilesOf(store, asset))
            names.append(QFileInfo(path).fileName());
        names.sort();
        return names;
    }
};

// One row of the table below: what gets in the way, at which point, and what a single
// collectRequested call must leave. Either function may be empty, so both are tested before the
// call; calling an empty std::function throws.
struct DeletionCase
{
    const char *name;
    /// Runs after the deletion was asked for, before collectRequested; gets the asset's folder.
    std::function<void(AssetDeletionTest &, const QString &folder, const QString &outside)> before;
    /// Runs once the journal is stored; gets the asset's folder.
    std::function<void(const QString &folder)> afterJournal;
    // Bytes collectRequested must report. A whole recording is 100 + 2 + 2 + 50 = 154, so a kept
    // capture takes off 100 and a kept salvaged copy 50.
    std::int64_t freed;
    QString state;
    QStringList remaining;
    // False where the store stops before it has stored a journal; in those rows nothing is freed
    // and even the ordinary files stay.
    bool journalled;
};

// Puts another file under the capture's name. It runs after the journal is stored, so the journal
// still describes the old 100 bytes and the store has to notice that this is a different file.
void replaceCapture(const QString &folder, int size)
{
    const QString capture = folder + QLatin1Char('/') + kCapture;
    QFile::remove(capture);
    writeFile(capture, QByteArray(size, 'n'));
}

// Each row gets a new recording and a new outside folder but shares the database with the other
// rows, which is why the loop ends with a cleanup.
TEST_F(AssetDeletionTest, DeletesOnlyWhatTheJournalStillDescribesAndIsNobodyElses)
{
    const QString deleting = QString(MediaAssetDeletionState::deleting);
    const QString deleted = QString(MediaAssetDeletionState::deleted);
    const QStringList all { kCapture, kManifest, kPendingManifest, kSalvaged };
    // A replaced capture still ends in deleted, because the file now lying there is not the one
    // the journal describes. A file held by a job or another asset leaves the state at deleting,
    // because it still has to go later.
    const std::vector<DeletionCase> cases {
        { "nothing in the way", {}, {}, 154, deleted, {}, true },
        { "capture replaced by a larger file", {}, [](const QString &folder) { replaceCapture(folder, 101); }, 54,
            deleted, { kCapture }, true },
        { "capture replaced by a file of the same size", {},
            [](const QString &folder) {
                // Same 100 bytes as the original, so the size cannot give the replacement away.
                replaceCapture(folder, 100);
                // Moves the modification time far into the past, so that the difference does not
                // depend on how fast the test runs or how coarse the file system's clock is. Qt
                // sets file times only on an open file.
                QFile file(folder + QLatin1Char('/') + kCapture);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                ASSERT_TRUE(
                    file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000), QFileDevice::FileModificationTime));
            },
            54, deleted, { kCapture }, true },
        { "an active upload job reads the capture",
            [](AssetDeletionTest &t, const QString &folder, const QString &) {
                // The job holds the capture, and the manifest beside it stays as well. The pending
                // manifest and the salvaged copy still go: 2 + 50 = 52.
                t.storeJob(folder + QLatin1Char('/') + kCapture);
            },
            {}, 52, deleting, { kCapture, kManifest }, true },
        { "an active upload job imports from the asset's folder",
            [](AssetDeletionTest &t, const QString &folder, const QString &) {
                // The job's own source lies elsewhere; it is the folder given as third argument
                // that holds back all four files. The journal is stored all the same, so a later
                // retry can finish the work.
                t.storeJob(QStringLiteral("/elsewhere/x.m4a"), QStringLiteral("remoteCleanupPending"), folder);
            },
            {}, 0, deleting, all, true },
        { "a tombstoned job protects nothing",
            [](AssetDeletionTest &t, const QString &folder, const QString &) {
                // Same path as in the row where the job protects the capture; only the job's state
                // differs, and the full 154 bytes are freed.
                t.storeJob(folder + QLatin1Char('/') + kCapture, QStringLiteral("tombstoned"));
            },
            {}, 154, deleted, {}, true },
        { "another live asset holds the salvaged copy",
            [](AssetDeletionTest &t, const QString &folder, const QString &) {
                // Registers the salvaged copy as an asset of its own, so two assets now claim one
                // file. The rest goes, 154 - 50 = 104, and the first asset stays deleting.
                t.store.importLegacyPath(folder + QLatin1Char('/') + kSalvaged, t.owner);
            },
            {}, 104, deleting, { kSalvaged }, true },
        { "a folder in the deletion set",
            [](AssetDeletionTest &, const QString &folder, const QString &) {
                // A directory under a name where the store expects a file. One such entry holds up
                // the whole asset, not just itself.
                ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/capture.aac.pending.json")));
            },
            {}, 0, deleting, all + QStringList { QStringLiteral("capture.aac.pending.json") }, false },
        { "a link in the deletion set",
            [](AssetDeletionTest &, const QString &folder, const QString &outside) {
                // The link takes over the manifest's name, so the list of remaining names is still
                // complete. Following it would lead to a file outside the asset's folder.
                const QString manifest = folder + QLatin1Char('/') + kManifest;
                ASSERT_TRUE(QFile::remove(manifest));
                ASSERT_TRUE(QFile::link(outside + QStringLiteral("/precious.txt"), manifest));
            },
            {}, 0, deleting, all, false },
        { "the asset's folder is a link",
            [](AssetDeletionTest &, const QString &folder, const QString &outside) {
                // The real folder now lies outside and is reachable through the link, so the four
                // names are still found under the old path, yet none of them may be deleted there.
                const QString moved = outside + QStringLiteral("/moved");
                ASSERT_TRUE(QDir().rename(folder, moved));
                ASSERT_TRUE(QFile::link(moved, folder));
            },
            {}, 0, deleting, all, false },
    };
    for (const DeletionCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir outside;
        writeFile(outside.filePath(QStringLiteral("precious.txt")), "keep");
        const MediaAssetEntity asset = finishedRecording(store, owner);
        const QString folder = QFileInfo(store.captureFileForAsset(asset.assetId, owner)).path();
        requestDeletion(asset.assetId);
        // Runs after the request on purpose: a job or import that turns up between the request and
        // the collection must still protect its files.
        if (c.before)
            c.before(*this, folder, outside.path());
        // The hook is called for other steps too, so both the step and the asset id are checked
        // before the files are changed.
        store.setStepHook([&](Step step, const QString &id) {
            if (step == Step::journalled && id == asset.assetId && c.afterJournal)
                c.afterJournal(folder);
        });

        EXPECT_EQ(store.collectRequested(owner), c.freed);

        const MediaAssetEntity after = *storedAsset(asset.assetId);
        EXPECT_EQ(after.deletionState, c.state);
        EXPECT_EQ(after.deletionManifest.has_value(), c.journalled);
        // The table lists names in a convenient order. In the folder row capture.aac.pending.json
        // comes last but sorts before capture.aac.recovered.aac, so the expected list is sorted
        // like the actual one.
        QStringList remaining = c.remaining;
        remaining.sort();
        EXPECT_EQ(remainingNames(after), remaining);
        EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("precious.txt"))));
        // The hook refers to this round's asset, folder and case by reference, so it has to be
        // gone before they are.
        store.setStepHook({});
        // Leave no claimed asset behind for the next case's collection.
        if (after.deletionState == deleting) {
            // Marks the row as deleted without touching its files, so the next collection has
            // nothing to pick up from it.
            LocalDatabase::instance().writeTxn([&](db::WriteTxn &txn) {
                MediaAssetEntity done = after;
                done.deletionState = deleted;
                LocalDatabase::instance().collection<MediaAssetEntity>().put(txn, done);
            });
            // Jobs and imported assets go too, or the obstacle of this case could go on protecting
            // files in a later one.
            LocalDatabase::instance().writeTxn([&](db::WriteTxn &txn) {
                LocalDatabase::instance().collection<MediaUploadJobEntity>().clear(txn);
                LocalDatabase::instance()
                    .collection<MediaAssetEntity>()
                    .query()
                    .where(db::eq(&MediaAssetEntity::sourceKind, QString(MediaAssetSourceKind::legacy)))
                    .removeAll(txn);
            });
        }
    }
}

// The first collection frees only 2 + 50 = 52 bytes because a job reads the capture. With the job
// gone, the retry has to remove the other 100 + 2 = 102 bytes without a new request.
TEST_F(AssetDeletionTest, AJournalWrittenBeforeAnInterruptionIsFinishedByTheRetry)
{
    const MediaAssetEntity asset = finishedRecording(store, owner);
    storeJob(store.captureFileForAsset(asset.assetId, owner));
    requestDeletion(asset.assetId);
    EXPECT_EQ(store.collectRequested(owner), 52);
    EXPECT_EQ(storedAsset(asset.assetId)->deletionState, MediaAssetDeletionState::deleting);

    LocalDatabase::instance().writeTxn(
        [&](db::WriteTxn &txn) { LocalDatabase::instance().collection<MediaUploadJobEntity>().clear(txn); });
    EXPECT_EQ(store.retryPendingDeletions(), 102);
    const MediaAssetEntity after = *storedAsset(asset.assetId);
    EXPECT_EQ(after.deletionState, MediaAssetDeletionState::deleted);
    EXPECT_TRUE(existingFilesOf(store, after).isEmpty());
}

// The hook spoils the first asset's journal between storing and deleting. That asset must then
// keep its files and stay deleting, while the second one, collected in the same call, is deleted
// as usual.
TEST_F(AssetDeletionTest, AnUnreadableJournalIsSkippedAndTheDeletionsAfterItGoOn)
{
    const MediaAssetEntity broken = finishedRecording(store, owner);
    const MediaAssetEntity other = finishedRecording(store, owner);
    requestDeletion(broken.assetId);
    requestDeletion(other.assetId);
    // Taken before the collection, as the list to compare with afterwards.
    const QStringList brokenFiles = existingFilesOf(store, broken);
    store.setStepHook([&](Step step, const QString &id) {
        if (step != Step::journalled || id != broken.assetId)
            return;
        LocalDatabase::instance().writeTxn([&](db::WriteTxn &txn) {
            // Starts from the stored row, not from the copy made at creation; putting that one
            // back would undo the deletion request.
            MediaAssetEntity garbled = *storedAsset(broken.assetId);
            garbled.deletionManifest = QStringLiteral("{not a journal");
            LocalDatabase::instance().collection<MediaAssetEntity>().put(txn, garbled);
        });
    });

    EXPECT_GT(store.collectRequested(owner), 0);

    store.setStepHook({});
    EXPECT_EQ(storedAsset(broken.assetId)->deletionState, MediaAssetDeletionState::deleting);
    EXPECT_EQ(existingFilesOf(store, *storedAsset(broken.assetId)), brokenFiles) << "nothing of it is touched";
    EXPECT_EQ(storedAsset(other.assetId)->deletionState, MediaAssetDeletionState::deleted);
    EXPECT_TRUE(existingFilesOf(store, *storedAsset(other.assetId)).isEmpty());
}

// A pin blocks both collectRequested and clearAccount, and the asset is not even claimed: it stays
// present with its four files. The request itself is kept, so after the release a plain collection
// frees all 154 bytes.
TEST_F(AssetDeletionTest, APinnedAssetStaysUntilItsJobLetsGo)
{
    const MediaAssetEntity asset = finishedRecording(store, owner);
    db::Database &database = LocalDatabase::instance();
    database.writeTxn(
        [&](db::WriteTxn &txn) { store.pinForJobInTxn(txn, asset.assetId, QStringLiteral("j1"), owner); });
    requestDeletion(asset.assetId);
    EXPECT_EQ(store.collectRequested(owner), 0);
    EXPECT_EQ(store.clearAccount(owner), 0);
    EXPECT_EQ(storedAsset(asset.assetId)->deletionState, MediaAssetDeletionState::present);
    EXPECT_EQ(existingFilesOf(store, asset).size(), 4);

    database.writeTxn(
        [&](db::WriteTxn &txn) { store.releaseForJobInTxn(txn, asset.assetId, QStringLiteral("j1"), owner); });
    EXPECT_EQ(store.collectRequested(owner), 154);
    EXPECT_EQ(storedAsset(asset.assetId)->deletionState, MediaAssetDeletionState::deleted);
}

// clearAccount deletes the finished recording although a lecture links to it, but passes over the
// one still being recorded. That one is deleted as soon as its capture ends, with no further call.
TEST_F(AssetDeletionTest, AnAssetInCaptureSurvivesClearAccountUntilItsCaptureEnds)
{
    const MediaAssetEntity asset = store.createRecordingAsset(owner);
    const QString capture = store.captureFileForAsset(asset.assetId, owner);
    writeFile(capture, QByteArray(10, 'a'));
    const MediaAssetEntity other = finishedRecording(store, owner);
    store.linkLecture(other.assetId, owner, QStringLiteral("t1"));

    // Counts the finished recording alone; the 10 bytes in capture are not part of it.
    EXPECT_EQ(store.clearAccount(owner), 154);
    EXPECT_TRUE(QFileInfo::exists(capture));
    EXPECT_EQ(storedAsset(asset.assetId)->deletionState, MediaAssetDeletionState::present);
    EXPECT_EQ(storedAsset(other.assetId)->deletionState, MediaAssetDeletionState::deleted);

    store.finishCapture(asset.assetId, owner);
    EXPECT_FALSE(QFileInfo::exists(capture));
    EXPECT_EQ(storedAsset(asset.assetId)->deletionState, MediaAssetDeletionState::deleted);
}

TEST_F(AssetDeletionTest, UnlinkingALectureOrDiscardingACaptureDeletesAudioNothingElseUses)
{
    const MediaAssetEntity lectureOnly = finishedRecording(store, owner);
    const MediaAssetEntity alsoPinned = finishedRecording(store, owner);
    store.linkLecture(lectureOnly.assetId, owner, QStringLiteral("t1"));
    store.linkLecture(alsoPinned.assetId, owner, QStringLiteral("t2"));
    LocalDatabase::instance().writeTxn(
        [&](db::WriteTxn &txn) { store.pinForJobInTxn(txn, alsoPinned.assetId, QStringLiteral("j1"), owner); });

    // The pin still uses the audio, so nothing is freed, but the request is recorded and can be
    // carried out once the job lets go.
    EXPECT_EQ(store.unlinkLecture(owner, QStringLiteral("t2")), 0);
    EXPECT_TRUE(storedAsset(alsoPinned.assetId)->deleteRequested);
    EXPECT_EQ(storedAsset(alsoPinned.assetId)->deletionState, MediaAssetDeletionState::present);
    EXPECT_EQ(store.unlinkLecture(owner, QStringLiteral("t1")), 154);
    EXPECT_EQ(storedAsset(lectureOnly.assetId)->deletionState, MediaAssetDeletionState::deleted);
    // Unlinking a lecture a second time is harmless and frees nothing.
    EXPECT_EQ(store.unlinkLecture(owner, QStringLiteral("t1")), 0);

    const MediaAssetEntity discarded = store.createRecordingAsset(owner);
    writeFile(discarded.localPath.value(), QByteArray(7, 'a'));
    // The last argument discards the recording, so it is deleted although no deletion was
    // requested beforehand.
    store.finishCapture(discarded.assetId, owner, true);
    EXPECT_EQ(storedAsset(discarded.assetId)->deletionState, MediaAssetDeletionState::deleted);
    EXPECT_FALSE(QFileInfo::exists(discarded.localPath.value()));
}

// The recorder makes a folder for every recording; a recording thrown away must not leave it behind.
TEST_F(AssetDeletionTest, ADiscardedRecordingTakesItsFolderAlongUnlessAStrangersFileIsInIt)
{
    const struct
    {
        const char *name;
        QString stranger;
        bool folderStays;
    } cases[] = {
        { "only the recording's files", {}, false },
        { "a file the app never wrote beside them", QStringLiteral("notes.txt"), true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const MediaAssetEntity asset = store.createRecordingAsset(owner);
        const QString folder = QFileInfo(asset.localPath.value()).path();
        writeFile(asset.localPath.value(), QByteArray(7, 'a'));
        // A second file of the recording's own; the folder can only disappear if this one is
        // removed along with the capture.
        writeFile(asset.localPath.value() + QStringLiteral(".capture.json"), "{}");
        if (!c.stranger.isEmpty())
            writeFile(folder + QLatin1Char('/') + c.stranger, "mine");

        store.finishCapture(asset.assetId, owner, true);

        EXPECT_EQ(storedAsset(asset.assetId)->deletionState, MediaAssetDeletionState::deleted);
        EXPECT_TRUE(existingFilesOf(store, asset).isEmpty());
        // The asset counts as deleted either way; a file the store does not know merely keeps the
        // folder in place.
        EXPECT_EQ(QFileInfo::exists(folder), c.folderStays);
        if (!c.stranger.isEmpty())
            EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + c.stranger));
    }
}

// What deletions of older versions (or ones cut short) left in "audio_assets" goes at the next start.
TEST_F(AssetDeletionTest, TheSweepRemovesOnlyEmptyAssetFoldersNoPresentAssetUses)
{
    const QString assets = root() + QStringLiteral("/audio_assets/");
    const MediaAssetEntity recording = store.createRecordingAsset(owner);
    const MediaAssetEntity gone = store.createRecordingAsset(owner);
    store.finishCapture(gone.assetId, owner, true);
    ASSERT_FALSE(QFileInfo::exists(assets + gone.assetId));
    // Discarding has already removed this folder. Making it again imitates a leftover whose asset
    // is still on record, but as deleted.
    QDir().mkpath(assets + gone.assetId);
    // Named like an asset id, but no asset was created for it, so the sweep must also cope with
    // folders that have no row.
    QDir().mkpath(assets + QStringLiteral("0123456789abcdef0123456789abcdef"));
    writeFile(assets + QStringLiteral("kept/notes.txt"), "mine");
    QTemporaryDir outside;
    // The link's target is an empty folder. A sweep that followed links would take it for an empty
    // asset folder, so both link and target must survive.
    QDir().mkpath(outside.filePath(QStringLiteral("empty")));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("empty")), assets + QStringLiteral("linked")));

    store.removeEmptyAssetFolders();

    EXPECT_TRUE(QFileInfo(assets + recording.assetId).isDir()) << "a recording about to start keeps its folder";
    EXPECT_FALSE(QFileInfo::exists(assets + gone.assetId));
    EXPECT_FALSE(QFileInfo::exists(assets + QStringLiteral("0123456789abcdef0123456789abcdef")));
    EXPECT_TRUE(QFileInfo::exists(assets + QStringLiteral("kept/notes.txt")));
    EXPECT_TRUE(QFileInfo(assets + QStringLiteral("linked")).isSymLink());
    EXPECT_TRUE(QFileInfo(outside.filePath(QStringLiteral("empty"))).isDir());
}

// Unlike unlinking, eviction leaves an asset alone if another lecture uses it, and keeps the link
// even when the audio goes.
TEST_F(AssetDeletionTest, EvictionTakesOnlyAnAssetWhoseOneUseIsTheLecture)
{
    const MediaAssetEntity shared = finishedRecording(store, owner);
    const MediaAssetEntity alone = finishedRecording(store, owner);
    store.linkLecture(shared.assetId, owner, QStringLiteral("t1"));
    store.linkLecture(shared.assetId, owner, QStringLiteral("t2"));
    store.linkLecture(alone.assetId, owner, QStringLiteral("t3"));

    EXPECT_EQ(store.evictLecture(owner, QStringLiteral("t1")), 0);
    // One step for each of the two links; the eviction that was turned down adds none.
    EXPECT_EQ(storedAsset(shared.assetId)->revision, shared.revision + 2);
    EXPECT_EQ(store.evictLecture(owner, QStringLiteral("t3")), 154);
    EXPECT_EQ(storedAsset(alone.assetId)->deletionState, MediaAssetDeletionState::deleted);
    // The link is still there but its audio is not, so the lecture resolves to nothing instead of
    // to a missing file.
    EXPECT_EQ(store.resolveLecture(owner, QStringLiteral("t3")), std::nullopt);
    EXPECT_EQ(store.resolveLecture(owner, QStringLiteral("t1")), store.fileForAsset(shared.assetId, owner));
    // The lecture keeps its link: the audio is gone from this device, not from the lecture.
    EXPECT_EQ(LocalDatabase::instance().collection<MediaAssetLinkEntity>().count(), 3);
}

} // namespace
} // namespace tavoni::test
