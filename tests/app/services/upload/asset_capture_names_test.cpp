// The recorder (host) and the asset store (app) derive the same folder and file names on their own; they must agree,
// or a recording would be written where the store never looks, and its salvaged copy survive the asset's deletion.

#include "host/recording/capture_folder.h"
#include "tests/app/services/upload/asset_store_fixture.h"

namespace tavoni::test {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;

QString text(const std::filesystem::path &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

class AssetCaptureNamesTest : public AssetStoreTest
{
protected:
    void SetUp() override
    {
        AssetStoreTest::SetUp();
        qputenv("TAVONI_DATA_DIR", root().toUtf8());
    }
    void TearDown() override
    {
        qunsetenv("TAVONI_DATA_DIR");
        AssetStoreTest::TearDown();
    }
};

TEST_F(AssetCaptureNamesTest, TheRecorderWritesWhereTheStoreLooksAndTheStoreDeletesWhatTheRecorderWrote)
{
    const MediaAssetEntity asset = store.createRecordingAsset(owner);
    const QString capture = store.captureFileForAsset(asset.assetId, owner);
    EXPECT_EQ(text(recordingRootFolder()), store.documentsRoot());

    EncodableMap arguments;
    arguments[EncodableValue("assetId")] = EncodableValue(asset.assetId);
    arguments[EncodableValue("sessionId")] = EncodableValue(QStringLiteral("s1"));
    arguments[EncodableValue("ownerUserId")] = EncodableValue(owner);
    arguments[EncodableValue("filePath")] = EncodableValue(capture);
    const std::filesystem::path recorderCapture = resolveCapturePath(EncodableValue(arguments));
    EXPECT_EQ(text(recorderCapture), capture);
    EXPECT_EQ(
        EncodableValue(makeSourceLocation(recorderCapture))[u"relativePath"], EncodableValue(*asset.relativePath));

    const QStringList deletion = store.deletionPaths(*storedAsset(asset.assetId));
    for (const std::filesystem::path &written :
        { recorderCapture, manifestPathOf(recorderCapture), pendingManifestPathOf(recorderCapture),
            recoveredPathOf(recorderCapture), recoveredPartPathOf(recorderCapture) }) {
        SCOPED_TRACE(written.string());
        EXPECT_TRUE(deletion.contains(text(written)));
    }

    // The recorder's salvaged copy is the one file besides the capture that the store takes over.
    writeFile(capture, QByteArray(8, 'a'));
    writeFile(text(recoveredPathOf(recorderCapture)), QByteArray(4, 'r'));
    const QString accepted = LocalDatabase::instance().writeTxn([&](db::WriteTxn &txn) {
        return store.acceptRecordingResultInTxn(
            txn, asset.assetId, owner, text(recoveredPathOf(recorderCapture)), capture, 4);
    });
    EXPECT_EQ(accepted, text(recoveredPathOf(recorderCapture)));
}

} // namespace
} // namespace tavoni::test
