/*
 * Gives the asset store tests a data root, an open local database and helpers that put recordings,
 * jobs and deletion requests into them. The local database is one per process: SetUp opens it in
 * the test's temporary folder and TearDown closes it, and the store and the free helpers work on
 * whichever is open. So the helpers that read or write rows must run between the two. A finished
 * recording consists of four files and a row, which deletion tests can count on.
 */
#pragma once

#include "app/data/collection_schemas.h"
#include "app/data/local_database.h"
#include "app/data/media_asset_link_entity.h"
#include "app/data/media_upload_job_entity.h"
#include "app/services/upload/audio_asset_store.h"
#include "platform/db/database.h"
#include "platform/paths/private_files.h"
#include "platform/time/clock.h"
#include "tests/app/data/collections_fixture.h"
#include "tests/doubles/manual_clock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tavoni::test {

/// Opens the process's one local database in `dataRoot` (made when missing).
inline void openAssetDatabase(const QString &dataRoot)
{
    // Has to come first, as the database is opened inside this folder.
    paths::ensureDir(dataRoot);
    LocalDatabase::replaceForTests(db::Database::open(dataRoot, LocalDatabase::name, allCollectionSchemas()));
}

// Makes missing parent folders and replaces an existing file. A failed assertion ends this helper
// but not its caller, which goes on without the file.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Empty when no row has the id. Callers that dereference it directly must know that the asset
// exists.
inline std::optional<MediaAssetEntity> storedAsset(const QString &assetId)
{
    return LocalDatabase::instance()
        .collection<MediaAssetEntity>()
        .query()
        .where(MediaAssetQueries::assetIdEqualTo(assetId))
        .findFirst();
}

/// A finished recording: its capture, the recorder's salvaged copy and both manifests on disk, out of capture.
inline MediaAssetEntity finishedRecording(AudioAssetStore &store, const QString &owner, int size = 100)
{
    const MediaAssetEntity asset = store.createRecordingAsset(owner);
    const QString capture = store.captureFileForAsset(asset.assetId, owner);
    writeFile(capture, QByteArray(size, 'a'));
    writeFile(capture + QStringLiteral(".capture.json"), "{}");
    writeFile(capture + QStringLiteral(".capture.json.pending"), "{}");
    // Half the size and another fill byte, so the salvaged copy can be told from the capture: 50
    // bytes of r beside 100 of a by default.
    writeFile(capture + QStringLiteral(".recovered.aac"), QByteArray(size / 2, 'r'));
    store.finishCapture(asset.assetId, owner);
    // Read again, because the asset returned at creation is a copy from before the capture ended.
    return *storedAsset(asset.assetId);
}

/// The files of the asset's deletion set that exist.
inline QStringList existingFilesOf(const AudioAssetStore &store, const MediaAssetEntity &asset)
{
    QStringList found;
    for (const QString &path : store.deletionPaths(asset)) {
        if (QFileInfo::exists(path))
            found.append(path);
    }
    return found;
}

/// The store over a fresh data root with its database open; closed again after each test.
class AssetStoreTest : public ::testing::Test
{
public:
    void SetUp() override { openAssetDatabase(root()); }
    // Runs before the temporary folder is removed with the members, so no open database is left in
    // it.
    void TearDown() override { LocalDatabase::replaceForTests(); }

    // A subfolder, so a test can remove and rebuild the whole data root while the temporary folder
    // stays.
    QString root() const { return dir.filePath(QStringLiteral("documents")); }

    // Releases the asset for a job named "none" and asks for its deletion. A pin held under
    // another job id is not touched, and the owner defaults to the fixture's own.
    void requestDeletion(const QString &assetId, const std::optional<QString> &assetOwner = std::nullopt)
    {
        const QString by = assetOwner.value_or(owner);
        db::Database &database = LocalDatabase::instance();
        database.writeTxn(
            [&](db::WriteTxn &txn) { store.releaseForJobInTxn(txn, assetId, QStringLiteral("none"), by, true); });
    }

    void storeJob(const QString &localPath, const QString &deletionState = QStringLiteral("none"),
        const std::optional<QString> &importSourcePath = std::nullopt)
    {
        // Counts up from job_1, so a further call adds a row under a new id instead of replacing
        // the last.
        MediaUploadJobEntity row = job(QStringLiteral("job_") + QString::number(++m_jobs));
        row.ownerUserId = owner;
        row.localPath = localPath;
        row.importSourcePath = importSourcePath;
        row.deletionState = deletionState;
        db::Database &database = LocalDatabase::instance();
        database.writeTxn([&](db::WriteTxn &txn) { database.collection<MediaUploadJobEntity>().put(txn, row); });
    }

    QTemporaryDir dir;
    time::ManualClock clock;
    ids::SystemRandomSource random;
    // root() is already called here, so dir has to be declared before the store, as do the clock
    // and the random source.
    AudioAssetStore store { clock, random, root() };
    const QString owner = QStringLiteral("u1");

private:
    int m_jobs = 0;
};

} // namespace tavoni::test
