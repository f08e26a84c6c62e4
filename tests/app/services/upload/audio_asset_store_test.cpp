/*
 * Checks the store's rules for registering, using and finding audio assets, apart from the details
 * of deletion. Assets come from createRecordingAsset, finishedRecording or importLegacyPath; the
 * tests then call the store with a wrong owner, path, length or use and compare the message of the
 * exception. After a refusal they read the rows again, because a refused call must leave revision,
 * links and state as they were. Calls ending in InTxn run inside a write transaction the test
 * opens itself.
 */
#include "tests/app/services/upload/asset_store_fixture.h"

#include "platform/log/log.h"

#include <QRegularExpression>

#include <functional>
#include <stdexcept>

#include <sys/stat.h>

namespace tavoni::test {
namespace {

// Returns the message of the expected exception, or a fixed text if nothing was thrown, so a
// missing failure shows up as an ordinary mismatch. An exception of another type is not caught
// here and fails the test.
template<typename Error> QString failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Error &error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("(no failure)");
}

TEST_F(AssetStoreTest, ARecordingGetsAPrivateFolderOfItsOwnAndStartsInCapture)
{
    const MediaAssetEntity asset = store.createRecordingAsset(owner);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(asset.assetId).hasMatch());
    EXPECT_EQ(asset.relativePath, QStringLiteral("audio_assets/") + asset.assetId + QStringLiteral("/capture.aac"));
    // The row holds the path relative to the root; the absolute one must be exactly the root plus
    // that.
    EXPECT_EQ(asset.localPath.value(), root() + QLatin1Char('/') + *asset.relativePath);
    EXPECT_TRUE(asset.captureActive);
    EXPECT_EQ(asset.sourceKind.value(), QString(MediaAssetSourceKind::recording));
    const QFileInfo folder(QFileInfo(asset.localPath.value()).path());
    EXPECT_TRUE(folder.isDir());
    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(folder.filePath()).constData(), &status), 0);
    // The mask drops the file type bits that st_mode also carries. What remains must give the user
    // full access and group and others none.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(storedAsset(asset.assetId)->id, asset.id);
    // An unsupported format is refused with invalid_argument, not with the store's own
    // MediaAssetStateError.
    EXPECT_THROW(store.createRecordingAsset(owner, QStringLiteral("mp3")), std::invalid_argument);
}

// Runs each operation with a blank owner on an asset that really exists, so the owner is the one
// thing wrong with the call.
TEST_F(AssetStoreTest, EveryOperationRefusesABlankOwnerBeforeWriting)
{
    const MediaAssetEntity asset = finishedRecording(store, owner);
    // Spaces instead of an empty string, so a mere check for emptiness would let it through.
    const QString blank = QStringLiteral("  ");
    db::Database &database = LocalDatabase::instance();
    // Finish and release pass true as their last argument, the form that would also give the asset
    // up. If the owner were checked too late, the deleteRequested check below would show it.
    const std::vector<std::pair<const char *, std::function<void()>>> operations {
        { "create", [&] { store.createRecordingAsset(blank); } },
        { "finish", [&] { store.finishCapture(asset.assetId, blank, true); } },
        { "pin",
            [&] {
                database.writeTxn([&](db::WriteTxn &txn) { store.pinForJobInTxn(txn, asset.assetId, "j", blank); });
            } },
        { "release",
            [&] {
                database.writeTxn(
                    [&](db::WriteTxn &txn) { store.releaseForJobInTxn(txn, asset.assetId, "j", blank, true); });
            } },
        { "link", [&] { store.linkLecture(asset.assetId, blank, "t"); } },
        { "unlink", [&] { store.unlinkLecture(blank, "t"); } },
        { "evict", [&] { store.evictLecture(blank, "t"); } },
        { "collect", [&] { store.collectRequested(blank); } },
        { "clear", [&] { store.clearAccount(blank); } },
        { "import", [&] { store.importLegacyPath(store.fileForAsset(asset.assetId, owner), blank); } },
    };
    for (const auto &[name, operation] : operations) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failureOf<std::invalid_argument>(operation),
            QStringLiteral("소유자를 확인하지 못한 원본은 등록하거나 삭제할 수 없습니다."));
    }
    // Same revision, one asset and no links: neither the existing row was changed nor a new one
    // added before the refusal.
    EXPECT_EQ(storedAsset(asset.assetId)->revision, asset.revision);
    EXPECT_FALSE(storedAsset(asset.assetId)->deleteRequested);
    EXPECT_EQ(database.collection<MediaAssetEntity>().count(), 1);
    EXPECT_EQ(database.collection<MediaAssetLinkEntity>().count(), 0);
}

// Each case writes the same three files of 100, 50 and 5 bytes and varies only what the recorder
// reports. The length must match to the byte: 100 is accepted for the capture, 99 and 101 are not.
TEST_F(AssetStoreTest, AcceptsOnlyTheRecordersOwnFileOfTheAnnouncedLength)
{
    struct Case
    {
        const char *name;
        /// Names below the asset's folder; the expected length.
        QString result;
        // The capture path the recorder claims to have written to; it must be the asset's own even
        // if the result is the salvaged copy.
        QString file;
        std::int64_t bytes;
        /// Empty when accepted.
        QString failure;
        QString accepted;
    };
    const QString wrongPath = QStringLiteral("녹음 결과의 원본 경로가 다릅니다.");
    const QString foreignResult = QStringLiteral("복구 파일이 같은 녹음의 보관 경로가 아닙니다.");
    const QString unusable = QStringLiteral("확정된 녹음 파일을 확인할 수 없습니다.");
    // The row for other.aac announces its true length of 5, so it is the name that gets it
    // refused. In the last row the result and its length are right and only the claimed capture
    // path is wrong.
    const std::vector<Case> cases {
        { "the capture", "capture.aac", "capture.aac", 100, {}, "capture.aac" },
        { "the salvaged copy", "capture.aac.recovered.aac", "capture.aac", 50, {}, "capture.aac.recovered.aac" },
        { "no bytes announced", "capture.aac", "capture.aac", 0, unusable, {} },
        { "one byte more than the file", "capture.aac", "capture.aac", 101, unusable, {} },
        { "one byte less than the file", "capture.aac", "capture.aac", 99, unusable, {} },
        { "a file the recorder did not write", "other.aac", "capture.aac", 5, foreignResult, {} },
        { "another capture path", "capture.aac", "other.aac", 100, wrongPath, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MediaAssetEntity asset = store.createRecordingAsset(owner);
        const QString folder = QFileInfo(asset.localPath.value()).path() + QLatin1Char('/');
        writeFile(folder + QStringLiteral("capture.aac"), QByteArray(100, 'a'));
        writeFile(folder + QStringLiteral("capture.aac.recovered.aac"), QByteArray(50, 'r'));
        writeFile(folder + QStringLiteral("other.aac"), QByteArray(5, 'o'));
        db::Database &database = LocalDatabase::instance();
        QString failure;
        QString accepted;
        try {
            // The transaction hands back what the callback returns, here the path of the accepted
            // file. On a refusal the exception leaves the transaction and accepted stays empty.
            accepted = database.writeTxn([&](db::WriteTxn &txn) {
                return store.acceptRecordingResultInTxn(
                    txn, asset.assetId, owner, folder + c.result, folder + c.file, c.bytes);
            });
        } catch (const MediaAssetStateError &error) {
            failure = error.message();
        }
        EXPECT_EQ(failure, c.failure);
        const MediaAssetEntity after = *storedAsset(asset.assetId);
        if (c.failure.isEmpty()) {
            EXPECT_EQ(accepted, folder + c.accepted);
            EXPECT_FALSE(after.captureActive);
            // A new asset starts at revision 0, and accepting the result counts as one change.
            EXPECT_EQ(after.revision, 1);
            EXPECT_EQ(store.fileForAsset(asset.assetId, owner), folder + c.accepted);
            // Accepting the salvaged copy changes what fileForAsset returns, but the capture file
            // is still found under its own path.
            EXPECT_EQ(store.captureFileForAsset(asset.assetId, owner), folder + QStringLiteral("capture.aac"));
        } else {
            EXPECT_TRUE(after.captureActive);
            // A refusal leaves the recording open, with capture still active and no salvaged copy
            // noted.
            EXPECT_EQ(after.revision, 0);
            EXPECT_EQ(after.recoveredRelativePath, std::nullopt);
        }
    }
}

// A job or lecture stays with the asset it was first bound to. Binding it again to the same asset
// changes nothing, and binding it to another one is refused.
TEST_F(AssetStoreTest, ALinkBindsOneUseToOneAssetForGood)
{
    const MediaAssetEntity first = finishedRecording(store, owner);
    const MediaAssetEntity second = finishedRecording(store, owner);
    db::Database &database = LocalDatabase::instance();
    // The job id is fixed, so calls with different assets compete for the same use.
    const auto pin = [&](const QString &assetId) {
        database.writeTxn([&](db::WriteTxn &txn) { store.pinForJobInTxn(txn, assetId, QStringLiteral("j1"), owner); });
    };
    pin(first.assetId);
    pin(first.assetId);
    // Two pins, but one step: the second finds the link already there and must not touch the row.
    EXPECT_EQ(storedAsset(first.assetId)->revision, first.revision + 1);
    EXPECT_EQ(failureOf<MediaAssetStateError>([&] { pin(second.assetId); }),
        QStringLiteral("같은 사용 관계의 원본을 조용히 바꿀 수 없습니다."));
    EXPECT_EQ(database.collection<MediaAssetLinkEntity>().count(), 1);
    EXPECT_EQ(storedAsset(second.assetId)->revision, second.revision);

    // Another account's asset and an asset being deleted take no new use.
    EXPECT_EQ(failureOf<MediaAssetStateError>([&] { store.linkLecture(first.assetId, QStringLiteral("u2"), "t"); }),
        QStringLiteral("원본 소유 계정이 다릅니다."));
    // Nothing uses the second asset, as its pin was refused, so the collection can take it and the
    // link below meets an asset that is no longer available.
    requestDeletion(second.assetId);
    store.collectRequested(owner);
    EXPECT_EQ(failureOf<MediaAssetStateError>([&] { store.linkLecture(second.assetId, owner, "t"); }),
        QStringLiteral("삭제 중이거나 기기에 없는 원본은 새로 사용할 수 없습니다."));
    EXPECT_EQ(failureOf<MediaAssetStateError>([&] { store.linkLecture(QStringLiteral("nope"), owner, "t"); }),
        QStringLiteral("원본 소유 기록이 없습니다."));

    // Releasing another account's asset, or a job that pins another asset, changes nothing.
    database.writeTxn([&](db::WriteTxn &txn) {
        store.releaseForJobInTxn(txn, first.assetId, QStringLiteral("j1"), QStringLiteral("u2"), true);
        store.releaseForJobInTxn(txn, second.assetId, QStringLiteral("j1"), owner);
    });
    EXPECT_EQ(database.collection<MediaAssetLinkEntity>().count(), 1);
    EXPECT_FALSE(storedAsset(first.assetId)->deleteRequested);
}

// The set covers the capture and the accepted salvaged copy of one asset, another account's
// capture, and even the path of an asset already deleted.
TEST_F(AssetStoreTest, ProtectsTheFilesOfEveryAssetOfEveryAccountAndState)
{
    const MediaAssetEntity salvaged = store.createRecordingAsset(owner);
    const QString capture = salvaged.localPath.value();
    writeFile(capture, QByteArray(10, 'a'));
    writeFile(capture + QStringLiteral(".recovered.aac"), QByteArray(5, 'r'));
    LocalDatabase::instance().writeTxn([&](db::WriteTxn &txn) {
        store.acceptRecordingResultInTxn(
            txn, salvaged.assetId, owner, capture + QStringLiteral(".recovered.aac"), capture, 5);
    });
    const MediaAssetEntity foreign = finishedRecording(store, QStringLiteral("u2"));
    const MediaAssetEntity gone = finishedRecording(store, owner);
    requestDeletion(gone.assetId);
    store.collectRequested(owner);

    const QSet<QString> expected { capture, capture + QStringLiteral(".recovered.aac"), foreign.localPath.value(),
        gone.localPath.value() };
    EXPECT_EQ(store.protectedPaths(), expected);

    // With the database replaced, the store answers that there is nothing to protect, collect or
    // resolve, and does not throw.
    LocalDatabase::replaceForTests();
    EXPECT_TRUE(store.protectedPaths().isEmpty());
    EXPECT_EQ(store.collectRequested(owner), 0);
    EXPECT_EQ(store.resolveLecture(owner, QStringLiteral("t")), std::nullopt);
}

// A path that climbs out of the root with ".." makes reading fail, both for the single file and
// for the whole protected set. A collection must not fail with it: it logs the reason, frees
// nothing and leaves the asset deleting.
TEST_F(AssetStoreTest, AStoredPathLeadingOutOfTheDocumentsFolderIsNeverUsed)
{
    const MediaAssetEntity asset = finishedRecording(store, owner);
    LocalDatabase::instance().writeTxn([&](db::WriteTxn &txn) {
        MediaAssetEntity escaped = asset;
        escaped.relativePath = QStringLiteral("../elsewhere/capture.aac");
        LocalDatabase::instance().collection<MediaAssetEntity>().put(txn, escaped);
    });
    const QString outside = QStringLiteral("원본 경로가 보관 영역 밖입니다.");
    EXPECT_EQ(failureOf<MediaAssetStateError>([&] { store.fileForAsset(asset.assetId, owner); }), outside);
    EXPECT_EQ(failureOf<MediaAssetStateError>([&] { store.protectedPaths(); }), outside);
    requestDeletion(asset.assetId);
    QStringList lines;
    // Collects the log lines to prove that the deletion was put off with exactly one message. The
    // sink writes to a local list, so it is taken out again right after the call.
    log::setSink([&](const QString &line) { lines.append(line); });
    EXPECT_EQ(store.collectRequested(owner), 0);
    log::setSink({});
    EXPECT_EQ(lines, QStringList { QStringLiteral("[AudioAssetStore] 원본 삭제 보류: ") + outside });
    EXPECT_EQ(storedAsset(asset.assetId)->deletionState, MediaAssetDeletionState::deleting);
}

// Importing the same file twice gives the same asset, even if the path is spelled differently,
// while a second account cannot take it over.
TEST_F(AssetStoreTest, AdoptsOlderFilesOnlyInsideTheOwnedFolders)
{
    const QString older = root() + QStringLiteral("/recordings/old.m4a");
    writeFile(older, "old");
    const MediaAssetEntity adopted = store.importLegacyPath(older, owner);
    EXPECT_EQ(adopted.sourceKind.value(), QString(MediaAssetSourceKind::legacy));
    EXPECT_EQ(adopted.relativePath, QStringLiteral("recordings/old.m4a"));
    EXPECT_FALSE(adopted.captureActive);
    // The detour through ".." leads to the same file, so the path has to be normalised before it
    // is looked up.
    EXPECT_EQ(
        store.importLegacyPath(root() + QStringLiteral("/recordings/../recordings/old.m4a"), owner).id, adopted.id);
    EXPECT_EQ(failureOf<MediaAssetStateError>([&] { store.importLegacyPath(older, QStringLiteral("u2")); }),
        QStringLiteral("원본 소유 계정이 다릅니다."));

    QTemporaryDir elsewhere;
    writeFile(elsewhere.filePath(QStringLiteral("x.m4a")), "x");
    QDir().mkpath(root() + QStringLiteral("/media_inbox"));
    // The link lies in an owned folder but its target does not, so looking at the path alone would
    // not be enough.
    QFile::link(elsewhere.filePath(QStringLiteral("x.m4a")), root() + QStringLiteral("/media_inbox/x.m4a"));
    // The last path lies below the root but in none of the owned folders, so being inside the root
    // does not suffice either.
    for (const QString &path : { elsewhere.filePath(QStringLiteral("x.m4a")),
             root() + QStringLiteral("/media_inbox/x.m4a"), root() + QStringLiteral("/default.sqlite3") }) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(failureOf<std::invalid_argument>([&] { store.importLegacyPath(path, owner); }),
            QStringLiteral("앱 보관 영역 밖의 파일은 원본 소유권으로 등록할 수 없습니다."));
    }
    EXPECT_EQ(LocalDatabase::instance().collection<MediaAssetEntity>().count(), 1);
}

// A file in the asset folders must belong to a known asset of the given account, and anything else
// there is an error. A path in media_inbox that no asset claims is simply no asset, so the result
// is empty.
TEST_F(AssetStoreTest, FindsTheAssetOfAFileAndRefusesUnknownFilesOfTheAssetFolders)
{
    const MediaAssetEntity asset = finishedRecording(store, owner);
    const QString capture = asset.localPath.value();
    EXPECT_EQ(store.assetForUseAtPath(capture, owner)->id, asset.id);
    EXPECT_EQ(failureOf<MediaAssetStateError>([&] { store.assetForUseAtPath(capture, std::nullopt); }),
        QStringLiteral("원본 소유 계정을 확인할 수 없습니다."));
    EXPECT_EQ(failureOf<MediaAssetStateError>([&] { store.assetForUseAtPath(capture, QStringLiteral("u2")); }),
        QStringLiteral("원본 소유 계정이 다릅니다."));
    const QString stray = root() + QStringLiteral("/audio_assets/stray/capture.aac");
    writeFile(stray, "s");
    EXPECT_EQ(failureOf<MediaAssetStateError>([&] { store.assetForUseAtPath(stray, owner); }),
        QStringLiteral("등록되지 않은 원본 보관소 파일입니다."));
    EXPECT_EQ(store.assetForUseAtPath(root() + QStringLiteral("/media_inbox/none.m4a"), owner), std::nullopt);

    LocalDatabase::replaceForTests();
    // Without the database the store cannot tell whose file this is, so it refuses it with a
    // message of its own. The path in media_inbox still gives an empty result, as before.
    EXPECT_EQ(failureOf<MediaAssetStateError>([&] { store.assetForUseAtPath(capture, owner); }),
        QStringLiteral("원본 소유 저장소를 확인할 수 없습니다."));
    EXPECT_EQ(store.assetForUseAtPath(root() + QStringLiteral("/media_inbox/none.m4a"), owner), std::nullopt);
}

} // namespace
} // namespace tavoni::test
