/*
 * Checks how the arguments of a recording request become a capture path, and how the data root,
 * the source location and the file names beside a capture are formed. The fixture points
 * TAVONI_DATA_DIR into a temporary directory before each test, so the calls under test work there.
 * The path tests pack ids and a path into an argument map and hand it to failureOf(), where an
 * empty string stands for acceptance. Comparing messages rather than mere failure tells a refused
 * id from a refused path.
 */
#include "host/recording/capture_folder.h"

#include "host/recording/audio_error.h"
#include "tests/host/recording/capture_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using namespace tavoni;
using channels::EncodableMap;
using channels::EncodableValue;

// Satisfies the identifier rule, so a refusal with this id in all three id fields comes from the
// path.
const QString kAsset = QStringLiteral("3f9a0c1e5b7d4e2f8a6b1c0d9e8f7a6b");

// The data root sits one level below the temporary directory, which leaves room beside it for link
// targets and for a link to the root itself.
class CaptureFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_base = std::filesystem::path(m_dir.path().toStdString());
        // Only the path is composed here. The folder stays absent until a test or the code under
        // test creates it, and two tests depend on that.
        m_root = m_base / "Documents";
        // The variable belongs to the whole process, so TearDown clears it; otherwise a later test
        // would inherit the path of a deleted directory.
        qputenv("TAVONI_DATA_DIR", QByteArray::fromStdString(m_root.string()));
    }
    void TearDown() override { qunsetenv("TAVONI_DATA_DIR"); }

    std::filesystem::path expected(const QString &asset = kAsset) const
    {
        return m_root / "audio_assets" / asset.toStdString() / "capture.aac";
    }

    // The ids are EncodableValue rather than strings so that a test can pass a number or null
    // where text is required.
    static EncodableValue arguments(const EncodableValue &asset, const EncodableValue &session,
        const EncodableValue &owner, const QString &filePath)
    {
        EncodableMap map;
        map[EncodableValue("assetId")] = asset;
        map[EncodableValue("sessionId")] = session;
        map[EncodableValue("ownerUserId")] = owner;
        map[EncodableValue("filePath")] = EncodableValue(filePath);
        return EncodableValue(map);
    }

    EncodableValue argumentsFor(const QString &filePath) const
    {
        return arguments(EncodableValue(kAsset), EncodableValue(kAsset), EncodableValue("user-1"), filePath);
    }

    // Drops the exception type and keeps the message, so callers can compare success and failure
    // in one expression.
    static std::string failureOf(const EncodableValue &args)
    {
        try {
            resolveCapturePath(args);
        } catch (const std::exception &error) {
            return error.what();
        }
        return {};
    }

    QTemporaryDir m_dir;
    std::filesystem::path m_base;
    std::filesystem::path m_root;
};

TEST_F(CaptureFolder, AcceptsOnlyShortPlainIdentifiers)
{
    // This path belongs to kAsset, so in the session and owner checks the id under test is the
    // only thing that varies.
    const QString filePath = QString::fromStdString(expected().string());
    const QString longest(128, u'a');
    const std::string refused = "녹음 계정·세션·원본 ID가 올바르지 않습니다.";
    const struct
    {
        const char *name;
        EncodableValue id;
        bool accepted;
    } cases[] = {
        { "letters, digits, hyphens and underscores", EncodableValue("Ab-_09zZ"), true },
        { "128 characters", EncodableValue(longest), true },
        { "129 characters", EncodableValue(longest + u'a'), false },
        { "a dot", EncodableValue("a.b"), false },
        { "a blank", EncodableValue("a b"), false },
        { "a slash", EncodableValue("a/b"), false },
        { "a letter outside ASCII", EncodableValue("caf\u00e9"), false },
        { "empty", EncodableValue(""), false },
        { "a number", EncodableValue(7), false },
        { "missing", EncodableValue(), false },
    };
    for (const auto &c : cases) {
        // The session and owner follow the same rule as the asset id; the asset also names the folder.
        const EncodableValue good(kAsset);
        EXPECT_EQ(failureOf(arguments(good, c.id, good, filePath)).empty(), c.accepted) << "session: " << c.name;
        EXPECT_EQ(failureOf(arguments(good, good, c.id, filePath)).empty(), c.accepted) << "owner: " << c.name;
        // An accepted asset id would still fail here, because filePath names kAsset's folder. Only
        // refusals are checked, and the exact message shows that the id was the reason.
        if (!c.accepted) {
            EXPECT_EQ(failureOf(arguments(c.id, good, good, filePath)), refused) << "asset: " << c.name;
        }
    }
    // The longest asset id needs a path of its own, which completes the upper limit of 128 for the
    // asset field.
    const QString longAssetPath = QString::fromStdString(expected(longest).string());
    EXPECT_EQ(
        failureOf(arguments(EncodableValue(longest), EncodableValue("s"), EncodableValue("o"), longAssetPath)), "");
}

TEST_F(CaptureFolder, AcceptsOnlyTheAssetsOwnCapturePathAndReturnsItsOwnSpelling)
{
    const std::string root = m_root.string();
    const std::string asset = kAsset.toStdString();
    std::filesystem::create_directories(m_root / "audio_assets" / asset);
    std::filesystem::create_directories(m_base / "elsewhere");
    // One link leads out of the root from an asset's place, the other leads to the root under a
    // second name. Both must be refused, although the second reaches the right folder.
    std::filesystem::create_symlink(m_base / "elsewhere", m_root / "audio_assets" / "linked");
    std::filesystem::create_symlink(m_root, m_base / "documents-link");
    const std::string refused = "앱 원본 보관소의 녹음 경로가 아닙니다.";

    const struct
    {
        const char *name;
        std::string filePath;
        bool accepted;
    } cases[] = {
        { "the expected path", root + "/audio_assets/" + asset + "/capture.aac", true },
        { "with a step out and back in", root + "/audio_assets/other/../" + asset + "/./capture.aac", true },
        { "with doubled separators", root + "//audio_assets/" + asset + "//capture.aac", true },
        { "in another asset's folder", root + "/audio_assets/0000/capture.aac", false },
        { "another file name", root + "/audio_assets/" + asset + "/capture.m4a", false },
        { "relative", "audio_assets/" + asset + "/capture.aac", false },
        { "differing in letter case", root + "/Audio_Assets/" + asset + "/capture.aac", false },
        { "through a linked data root",
            (m_base / "documents-link").string() + "/audio_assets/" + asset + "/capture.aac", false },
        { "empty", "", false },
    };
    for (const auto &c : cases) {
        const std::string failure = failureOf(argumentsFor(QString::fromStdString(c.filePath)));
        EXPECT_EQ(failure, c.accepted ? "" : refused) << c.name;
        if (c.accepted) {
            // Path equality compares element by element, so a ".." or "." left in the result would
            // fail here. The row with "other/.." must therefore come back without those steps.
            EXPECT_EQ(resolveCapturePath(argumentsFor(QString::fromStdString(c.filePath))), expected()) << c.name;
        }
    }

    // The asset's own folder reached through a link resolves elsewhere on disk.
    const QString linkedAsset = QStringLiteral("linked");
    // The id is well formed and the path is spelled exactly as expected, so only the link on disk
    // can cause this refusal.
    EXPECT_EQ(failureOf(arguments(EncodableValue(linkedAsset), EncodableValue("s"), EncodableValue("o"),
                  QString::fromStdString(expected(linkedAsset).string()))),
        refused);
}

TEST_F(CaptureFolder, CreatesTheDataRootAndNamesTheCaptureRelativeToIt)
{
    // This has to come before recordingRootFolder(), which creates the folder as a side effect.
    EXPECT_FALSE(std::filesystem::exists(m_root));
    EXPECT_EQ(recordingRootFolder(), m_root);
    EXPECT_TRUE(std::filesystem::is_directory(m_root));

    const EncodableMap location = makeSourceLocation(expected());
    // The root is given as a fixed word and not as a folder on this machine; the temporary
    // directory appears in neither value.
    EXPECT_EQ(EncodableValue(location)[u"root"], EncodableValue("documents"));
    EXPECT_EQ(EncodableValue(location)[u"relativePath"], EncodableValue("audio_assets/" + kAsset + "/capture.aac"));
    EXPECT_EQ(location.size(), 2u);

    const std::filesystem::path capture = expected();
    // Each suffix follows the full file name, extension included: "capture.aac" gives
    // "capture.aac.capture.json", and the pending name extends that again.
    EXPECT_EQ(manifestPathOf(capture).filename(), "capture.aac.capture.json");
    EXPECT_EQ(pendingManifestPathOf(capture).filename(), "capture.aac.capture.json.pending");
    EXPECT_EQ(recoveredPathOf(capture).filename(), "capture.aac.recovered.aac");
    EXPECT_EQ(recoveredPartPathOf(capture).filename(), "capture.aac.recovered.aac.part");
}

TEST_F(CaptureFolder, ADataRootThatCannotBeMadeIsAnAudioError)
{
    // A regular file already holds the root's name, so no directory can be created there.
    tavoni::testing::writeBytes(m_root, "a file where the folder should be");
    try {
        recordingRootFolder();
        ADD_FAILURE() << "no failure";
    } catch (const AudioError &error) {
        // rfind with position 0 matches only at the start of the text, which leaves the error
        // number after "0x" open.
        EXPECT_EQ(std::string(error.what()).rfind("녹음 보관 폴더 조회 실패 (0x", 0), 0u) << error.what();
    }
}

} // namespace
