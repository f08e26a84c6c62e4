/*
 * Kills a child process in the middle of collecting deletions and checks that the retry finishes
 * exactly what was claimed. Each round builds a scene in a fresh data folder, records its files
 * and rows, and lets the child die at a random occurrence of one deletion step. This process then
 * reopens the database, reads from the rows which assets were claimed, runs the retry and compares
 * files and rows with the record. The database is closed here while the child runs, so the child
 * works on it alone.
 */
#include "tests/app/services/upload/asset_store_fixture.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>

#include <map>
#include <random>

namespace tavoni::test {
namespace {

/// Every file below `folder` (the database's own files left out) with a digest of its content.
std::map<QString, QByteArray> filesBelow(const QString &folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // A prefix match also leaves out the companions SQLite puts beside its file, such as the
        // -wal one. Their content changes with the rows, so digests would never match.
        if (QFileInfo(path).fileName().startsWith(LocalDatabase::name + QStringLiteral(".sqlite3")))
            continue;
        QFile file(path);
        // A fatal assertion needs a function returning void, so a file that cannot be opened is
        // reported here and the walk goes on.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        files[path] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return files;
}

// A deletion step by the name the child expects, with the highest occurrence at which it can be
// killed.
struct Moment
{
    QString step;
    /// How often the step comes by in one collection of the scene below.
    int occurrences;
};

class AssetDeletionCrashTest : public AssetStoreTest
{
protected:
    static constexpr int kRequested = 6;

    /// Six assets asked to go, one asked to go but pinned, one kept, one of another account asked to go, and files
    /// of no asset in the owned folders and beside them.
    void buildScene()
    {
        // All recordings end their capture first: ending one collects the deletions already asked for.
        for (int i = 0; i < kRequested; ++i)
            requested.append(finishedRecording(store, owner, 40 + i).assetId);
        const QString pinned = finishedRecording(store, owner).assetId;
        finishedRecording(store, owner);
        const QString foreign = finishedRecording(store, QStringLiteral("u2")).assetId;
        // Pinned before the request. requestDeletion releases for the job "none", so the pin of j1
        // stays and has to keep the asset.
        LocalDatabase::instance().writeTxn(
            [&](db::WriteTxn &txn) { store.pinForJobInTxn(txn, pinned, QStringLiteral("j1"), owner); });
        for (const QString &assetId : requested)
            requestDeletion(assetId);
        requestDeletion(pinned);
        requestDeletion(foreign, QStringLiteral("u2"));
        // Strays in the asset folder, the recordings folder and the root belong to no row, so a
        // cleanup by folder instead of by deletion set would show up.
        writeFile(root() + QStringLiteral("/audio_assets/stray/capture.aac"), "stray");
        writeFile(root() + QStringLiteral("/recordings/old.m4a"), "old");
        writeFile(root() + QStringLiteral("/notes.txt"), "notes");
    }

    QStringList requested;
};

TEST_F(AssetDeletionCrashTest, AKilledCollectionIsFinishedByTheRetryAndTouchesNothingElse)
{
    const unsigned seed = std::random_device {}();
    // The seed is printed and traced because the kill points differ from run to run; with it a
    // failing run can be repeated.
    std::printf("asset deletion crash seed %u\n", seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 generator(seed);
    // Steps come by once per requested asset, except fileDeleted, which comes by for each of the
    // four files of a finished recording: 6 * 4 = 24.
    const std::vector<Moment> moments { { "beforeClaim", kRequested }, { "claimed", kRequested },
        { "journalled", kRequested }, { "fileDeleted", kRequested * 4 }, { "filesDeleted", kRequested } };

    for (const Moment &moment : moments) {
        for (int round = 0; round < 2; ++round) {
            // Both bounds are inclusive. A number above the occurrences would let the child end
            // normally and fail the crash check below.
            const int killAt = std::uniform_int_distribution<int>(1, moment.occurrences)(generator);
            SCOPED_TRACE(testing::Message() << moment.step.toStdString() << " #" << killAt);
            // Close the database before its folder is removed.
            LocalDatabase::replaceForTests();
            requested.clear();
            const QString runRoot = root();
            ASSERT_TRUE(QDir(runRoot).removeRecursively());
            openAssetDatabase(runRoot);
            buildScene();
            const std::map<QString, QByteArray> before = filesBelow(runRoot);
            std::vector<MediaAssetEntity> assetsBefore
                = LocalDatabase::instance().collection<MediaAssetEntity>().query().findAll();
            // The rows were copied into assetsBefore, so the database can be closed and left to
            // the child.
            LocalDatabase::replaceForTests();

            QProcess child;
            child.start(
                QStringLiteral(TAVONI_ASSET_CRASH_CHILD), { runRoot, owner, moment.step, QString::number(killAt) });
            ASSERT_TRUE(child.waitForFinished(60000));
            // SIGKILL shows as a crash exit. A normal exit means bad arguments or a step that
            // never came by often enough, and the output tells which.
            ASSERT_EQ(child.exitStatus(), QProcess::CrashExit)
                << child.exitCode() << " " << child.readAllStandardOutput().toStdString()
                << child.readAllStandardError().toStdString();

            openAssetDatabase(runRoot);
            QSet<QString> claimed;
            for (const MediaAssetEntity &asset :
                LocalDatabase::instance().collection<MediaAssetEntity>().query().findAll()) {
                if (asset.deletionState != MediaAssetDeletionState::present)
                    claimed.insert(asset.assetId);
            }
            // Assets go one after another. Killed before the third claim, two are claimed. For
            // fileDeleted the division rounds up: the 4th file still belongs to the first asset,
            // (4 + 3) / 4 = 1, and the 5th to the second, (5 + 3) / 4 = 2.
            if (moment.step == QLatin1String("beforeClaim"))
                EXPECT_EQ(claimed.size(), killAt - 1);
            else
                EXPECT_EQ(claimed.size(), moment.step == QLatin1String("fileDeleted") ? (killAt + 3) / 4 : killAt);
            // Finishes the claimed assets and claims no further ones: requested assets the child
            // had not reached must still be present below.
            store.retryPendingDeletions();

            QSet<QString> deletionSets;
            for (const MediaAssetEntity &asset : assetsBefore) {
                SCOPED_TRACE(asset.assetId.value().toStdString());
                const MediaAssetEntity after = *storedAsset(asset.assetId);
                if (claimed.contains(asset.assetId)) {
                    // The pinned, the kept and the foreign asset are not in requested, so a claim
                    // on one of them fails here.
                    EXPECT_TRUE(requested.contains(asset.assetId));
                    EXPECT_EQ(after.deletionState, MediaAssetDeletionState::deleted);
                    EXPECT_EQ(existingFilesOf(store, after), QStringList());
                    for (const QString &path : store.deletionPaths(after))
                        deletionSets.insert(path);
                } else {
                    EXPECT_EQ(after.deletionState, MediaAssetDeletionState::present);
                }
            }
            const std::map<QString, QByteArray> after = filesBelow(runRoot);
            for (const auto &[path, digest] : before) {
                if (deletionSets.contains(path))
                    continue;
                SCOPED_TRACE(path.toStdString());
                ASSERT_TRUE(after.contains(path));
                EXPECT_EQ(after.at(path), digest);
            }
            // Four files fewer for each claimed asset, so 2 claimed make 8. Since all the other
            // files were found above, an equal count also rules out leftovers the deletion itself
            // might have made.
            EXPECT_EQ(after.size(), before.size() - 4 * claimed.size());
        }
    }
}

} // namespace
} // namespace tavoni::test
