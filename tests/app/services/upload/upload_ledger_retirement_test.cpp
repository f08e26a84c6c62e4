/*
 * Exercises the two clean-up passes of UploadLedgerRetirement against real files and real job
 * rows. A test first writes files into the inbox or recordings folder and adds matching jobs with
 * givenJob, then runs one pass, then checks which files and rows are left. The rows decide what
 * happens to the files, so both must be in place before the pass runs. The fixture's stores share
 * one clock and one data root, and hasRow reads the same database singleton that the pass changes.
 */
#include "app/data/local_database.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_ledger_retirement.h"
#include "platform/ids/random_source.h"
#include "tests/app/services/upload/upload_ledger_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace tavoni {
namespace {

using test::writeBytes;
using E = MediaUploadJobEntity;

// The retirement steps of the start-up repair over the real local database in a fresh data root.
class UploadLedgerRetirementTest : public test::UploadLedgerTest
{
protected:
    // Queries the database afresh on each call, so it sees rows deleted by a pass that has just
    // run.
    bool hasRow(const QString &mediaJobId) const
    {
        return LocalDatabase::instance()
            .collection<E>()
            .query()
            .where(MediaUploadJobQueries::mediaJobIdEqualTo(mediaJobId))
            .findFirst()
            .has_value();
    }

    const QString owner = QStringLiteral("u1");
    // Members are initialised in the order they are declared: assets needs random, folders needs
    // assets, and retirement needs both folders and assets. Reordering them would hand a
    // constructor an object that is not built yet.
    ids::SystemRandomSource random;
    AudioAssetStore assets { clock, random, dataRoot() };
    UploadFolders folders { assets };
    UploadLedgerRetirement retirement { folders, assets, clock };
};

TEST_F(UploadLedgerRetirementTest, onlyStrayPartFilesOfTheInboxAreSwept)
{
    const QString inbox = folders.inboxDir();
    // This job is still acquiring, which protects its part files. Two spellings must survive:
    // media_a.1.part starts with the job id, media_a.mp3.2.part with the file name in localPath.
    givenJob(QStringLiteral("media_a"), [&](E &job) {
        job.localState = QStringLiteral("acquiring");
        job.localPath = inbox + QStringLiteral("/media_a.mp3");
    });
    // This job has a path but is not set to acquiring, so media_b.mp3.3.part has a row that
    // matches it by name and still gets swept.
    givenJob(QStringLiteral("media_b"), [&](E &job) { job.localPath = inbox + QStringLiteral("/media_b.mp3"); });
    for (const char *name : { "media_a.1.part", "media_a.mp3.2.part", "media_b.mp3.3.part", "stray.4.part", "notes.txt",
             "sub/deep.5.part" })
        writeBytes(inbox + u'/' + QString::fromLatin1(name), "x");

    retirement.removePartFiles();

    // The listing holds plain files of the inbox itself, so sub/deep.5.part can't show up in it
    // and needs its own check below.
    QStringList left = QDir(inbox).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, QStringList({ "media_a.1.part", "media_a.mp3.2.part", "notes.txt" }))
        << "a part file of a job that finished acquiring is stray too";
    EXPECT_TRUE(QFileInfo::exists(inbox + QStringLiteral("/sub/deep.5.part"))) << "subfolders are never looked at";
}

TEST_F(UploadLedgerRetirementTest, aDeletedJobGoesOnlyOnceNothingOfItsCopyIsLeft)
{
    QTemporaryDir outside;
    const QString elsewhere = outside.filePath(QStringLiteral("lecture.m4a"));
    writeBytes(elsewhere, "the user's own file");
    const QString recording = folders.recordingsDir() + QStringLiteral("/take.m4a");
    writeBytes(recording, "recording");
    writeBytes(recording + QStringLiteral(".pending.json"), "{}");
    const QString stuck = folders.inboxDir() + QStringLiteral("/stuck.m4a");
    writeBytes(stuck, "copy");
    // A companion that no file deletion can remove keeps its job's row.
    QDir().mkpath(stuck + QStringLiteral(".part"));
    // Builds the change for a deleted job whose copy lies at the given path. The inner lambda
    // captures path by value because it outlives the call that made it, and a reference to the
    // parameter would dangle.
    const auto tombstoned = [](const QString &path) {
        return [path](E &job) {
            job.deletionState = QStringLiteral("tombstoned");
            job.localPath = path;
        };
    };
    givenJob(QStringLiteral("media_outside"), tombstoned(elsewhere));
    givenJob(QStringLiteral("media_recording"), tombstoned(recording));
    givenJob(QStringLiteral("media_stuck"), tombstoned(stuck));
    // Completed and with a task id, but without serverSightedAt and not tombstoned, so neither
    // reason for retiring applies.
    givenJob(QStringLiteral("media_unsighted"), [](E &job) {
        job.uploadState = QStringLiteral("completed");
        job.serverTaskId = QStringLiteral("task_1");
    });

    // A single pass handles all four rows, so the row that must stay because of its stuck
    // companion also shows that one such job does not stop the others from going.
    retirement.retireSightedOrTombstonedJobs();

    EXPECT_FALSE(hasRow(QStringLiteral("media_outside")));
    EXPECT_TRUE(QFileInfo::exists(elsewhere)) << "a copy outside our folders is never touched";
    EXPECT_FALSE(hasRow(QStringLiteral("media_recording")));
    EXPECT_FALSE(QFileInfo::exists(recording));
    EXPECT_FALSE(QFileInfo::exists(recording + QStringLiteral(".pending.json")));
    EXPECT_TRUE(hasRow(QStringLiteral("media_stuck"))) << "its part companion is still there";
    EXPECT_TRUE(hasRow(QStringLiteral("media_unsighted"))) << "a lecture the server has not listed yet keeps its job";
}

TEST_F(UploadLedgerRetirementTest, aRetiredJobHandsItsAssetToTheLectureOrLetsItGo)
{
    // Writes the file before importing it, because the import works on a path. The bytes are the
    // file's own name, so the two assets of this test differ in content.
    const auto assetWithFile = [&](const QString &name) {
        const QString path = folders.recordingsDir() + u'/' + name;
        writeBytes(path, name.toUtf8());
        return assets.importLegacyPath(path, owner);
    };
    const MediaAssetEntity kept = assetWithFile(QStringLiteral("kept.m4a"));
    const MediaAssetEntity dropped = assetWithFile(QStringLiteral("dropped.m4a"));
    // Adds a job that uses the asset and pins the asset for it. The job id takes the first six
    // characters of the asset id, so an asset id starting with abc123 gives media_abc123. The
    // change runs last and can therefore override the fields set before it.
    const auto onAsset = [&](const MediaAssetEntity &asset, const std::function<void(E &)> &change) {
        const QString id = QStringLiteral("media_") + asset.assetId.value().left(6);
        const E job = givenJob(id, [&](E &row) {
            row.ownerUserId = owner;
            row.assetId = asset.assetId.value();
            row.localPath = asset.localPath.value();
            change(row);
        });
        // The pin names the same job id and owner as the row, which ties the asset to this job
        // until the job is retired.
        LocalDatabase::instance().writeTxn(
            [&](db::WriteTxn &txn) { assets.pinForJobInTxn(txn, asset.assetId.value(), id, owner); });
        return job;
    };
    // Unlike media_unsighted in the test above, this job also has serverSightedAt, and that is
    // what lets it retire.
    const E sighted = onAsset(kept, [&](E &row) {
        row.uploadState = QStringLiteral("completed");
        row.serverTaskId = QStringLiteral("task_kept");
        row.serverSightedAt = clock.now();
    });
    const E deleted = onAsset(dropped, [](E &row) { row.deletionState = QStringLiteral("tombstoned"); });

    // Both rows go in this pass, but their assets part ways: the first is found afterwards under
    // the task id task_kept, the second has no lecture to take it over and loses its file.
    retirement.retireSightedOrTombstonedJobs();

    EXPECT_FALSE(hasRow(sighted.mediaJobId.value()));
    EXPECT_FALSE(hasRow(deleted.mediaJobId.value()));
    EXPECT_TRUE(assets.resolveLecture(owner, QStringLiteral("task_kept"))) << "the lecture keeps its recording";
    EXPECT_TRUE(QFileInfo::exists(kept.localPath.value()));
    EXPECT_FALSE(QFileInfo::exists(dropped.localPath.value())) << "an asset nothing uses any more goes";
}

} // namespace
} // namespace tavoni
