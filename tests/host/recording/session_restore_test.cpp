/*
 * Runs restoreCapture against a real capture that was checkpointed but not finalized, and checks
 * what it returns, what it writes back to the manifest and when it refuses. The fixture lays down
 * the AAC file; a test then writes a manifest for it, changed as the case needs, and calls the
 * restore with arguments() naming the same owner, session, asset and path. A restore rewrites the
 * manifest, so a later call in the same test starts from the earlier result unless a fresh
 * manifest is written first.
 */
#include "host/recording/session_restore.h"

#include "host/recording/aac_capture_writer.h"
#include "host/recording/capture_folder.h"
#include "host/recording/capture_manifest.h"
#include "host/recording/encodable_json.h"
#include "tests/host/recording/capture_test_support.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

using namespace tavoni;
using namespace tavoni::testing;
using channels::EncodableMap;
using channels::EncodableValue;

// Serves as asset id, session id and folder name alike, so the capture path, the manifest and the
// arguments agree by default.
const QString kRestoredAsset = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kOwner = QStringLiteral("user-7");

class SessionRestore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = std::filesystem::path(m_dir.path().toStdString()) / "Documents";
        qputenv("TAVONI_DATA_DIR", QByteArray::fromStdString(m_root.string()));
        m_capture = m_root / "audio_assets" / kRestoredAsset.toStdString() / "capture.aac";
        std::filesystem::create_directories(m_capture.parent_path());
        AacCaptureWriter writer;
        writer.open(m_capture);
        // One second of sound at 44,100 Hz, a little over 43 AAC frames of 1024 samples.
        writer.writeSamples(toneSamples(44'100));
        writer.checkpoint();
        // Left as a crash leaves it: no finalize.
    }
    // The variable belongs to the whole process: left set, it would name a deleted folder for the
    // tests that run after this one.
    void TearDown() override { qunsetenv("TAVONI_DATA_DIR"); }

    // Agrees with arguments() in owner, session, asset and path, so it restores unless a test
    // changes a field. stoppedAt and error are null, as in a session that was never stopped, and
    // the expected revisions 5 and 6 count up from the 4 set here.
    EncodableMap manifest(const QString &state) const
    {
        EncodableMap input;
        input[EncodableValue("kind")] = EncodableValue("microphone");
        EncodableMap map;
        map[EncodableValue("sessionId")] = EncodableValue(kRestoredAsset);
        map[EncodableValue("assetId")] = EncodableValue(kRestoredAsset);
        map[EncodableValue("ownerUserId")] = EncodableValue(kOwner);
        map[EncodableValue("filePath")] = EncodableValue(QString::fromStdString(m_capture.string()));
        map[EncodableValue("state")] = EncodableValue(state);
        map[EncodableValue("revision")] = EncodableValue(4);
        map[EncodableValue("startedAt")] = EncodableValue("2025-03-04T01:02:03.045Z");
        map[EncodableValue("stoppedAt")] = EncodableValue();
        map[EncodableValue("error")] = EncodableValue();
        map[EncodableValue("input")] = EncodableValue(input);
        map[EncodableValue("sourceLocation")] = EncodableValue(makeSourceLocation(m_capture));
        return map;
    }

    // Owner and session can be swapped to play a wrong caller. Asset and path stay those of the
    // fixture, so a refusal comes from the one value changed.
    EncodableValue arguments(const QString &owner = kOwner, const QString &session = kRestoredAsset) const
    {
        EncodableMap map;
        map[EncodableValue("ownerUserId")] = EncodableValue(owner);
        map[EncodableValue("sessionId")] = EncodableValue(session);
        map[EncodableValue("assetId")] = EncodableValue(kRestoredAsset);
        map[EncodableValue("filePath")] = EncodableValue(QString::fromStdString(m_capture.string()));
        return EncodableValue(map);
    }

    QTemporaryDir m_dir;
    std::filesystem::path m_root;
    std::filesystem::path m_capture;
};

TEST_F(SessionRestore, RebuildsTheSessionFromItsManifestAndSalvagesTheCapture)
{
    writeCaptureManifest(m_capture, manifest(QStringLiteral("recording")));
    // Lies 456,789 microseconds past the second, so the expected .456 shows that the restore cuts
    // to milliseconds; rounding would give .457.
    const auto now = time::Instant::fromMicros(1'741'050'123'456'789);

    const RestoredCapture restored = restoreCapture(arguments(), now);
    EXPECT_EQ(restored.filePath, m_capture);
    EXPECT_EQ(restored.ownerUserId, kOwner);
    EXPECT_EQ(restored.sessionId, kRestoredAsset);
    EXPECT_EQ(restored.assetId, kRestoredAsset);
    EXPECT_EQ(restored.startedAt, "2025-03-04T01:02:03.045Z");
    // The manifest's stoppedAt is null, so the time passed to the restore is used.
    EXPECT_EQ(restored.stoppedAt, "2025-03-04T01:02:03.456Z");
    EXPECT_EQ(restored.error, "");
    EXPECT_EQ(restored.revision, 5);
    EXPECT_EQ(EncodableValue(restored.input)[u"kind"], EncodableValue("microphone"));
    EXPECT_EQ(restored.state, "recovered");
    // 44,100 samples fed and checkpointed: all but the encoder's look-ahead are in the file.
    EXPECT_GE(restored.recovery.frames * 1024 + 2048, 44'100u);
    // The multiplication comes before the integer division. 42 frames, the fewest the check above
    // lets pass, give 43,008,000 / 44,100 = 975 ms.
    EXPECT_EQ(restored.recovery.durationMs, restored.recovery.frames * 1'024'000 / 44'100);
    // A checkpoint leaves whole frames only: the capture is its own recording, with no copy beside it.
    EXPECT_TRUE(restored.recovery.recoveredPath.empty());
    EXPECT_FALSE(std::filesystem::exists(recoveredPathOf(m_capture)));
    EXPECT_EQ(readBytes(m_capture).size(), qsizetype(restored.recovery.validBytes));

    // The restore is published to the manifest before anyone hears of it: the snapshot of a session that no
    // longer runs, with its salvage.
    const EncodableValue snapshot(restored.snapshot);
    // The manifest on disk equals the returned snapshot, so the checks on the snapshot below hold
    // for both.
    EXPECT_EQ(EncodableValue(readCaptureManifest(m_capture)), snapshot);
    EXPECT_EQ(snapshot.intAt(u"revision"), 5);
    EXPECT_EQ(snapshot[u"state"], EncodableValue("recovered"));
    EXPECT_EQ(snapshot[u"stoppedAt"], EncodableValue("2025-03-04T01:02:03.456Z"));
    EXPECT_EQ(snapshot[u"userPaused"], EncodableValue(false));
    EXPECT_EQ(snapshot[u"error"], EncodableValue());
    EXPECT_EQ(snapshot[u"interruptionReason"], EncodableValue());
    EXPECT_EQ(snapshot[u"format"], EncodableValue("aac"));
    EXPECT_EQ(snapshot[u"filePath"], EncodableValue(QString::fromStdString(m_capture.string())));
    EXPECT_TRUE(snapshot[u"recoveryPath"].isNull());
    EXPECT_EQ(snapshot.intAt(u"validBytes"), std::int64_t(restored.recovery.validBytes));
    // Whole seconds, cut off: 975 ms would be reported as 0.
    EXPECT_EQ(snapshot.intAt(u"durationSeconds"), std::int64_t(restored.recovery.durationMs / 1000));
    EXPECT_EQ(snapshot.intAt(u"leftOutBytes"), 0);
    EXPECT_EQ(snapshot.intAt(u"leftOutMs"), 0);
    EncodableMap inputStatus;
    // No stream is open after a restore, so the input named in the manifest is reported as
    // unavailable.
    inputStatus[EncodableValue("microphone")] = EncodableValue("unavailable");
    EXPECT_EQ(snapshot[u"inputStatus"], EncodableValue(inputStatus));
    EXPECT_EQ(snapshot[u"sourceLocation"], EncodableValue(makeSourceLocation(m_capture)));

    // A second restore gives the same answer and publishes once more.
    const RestoredCapture again = restoreCapture(arguments(), now);
    EXPECT_EQ(again.recovery.validBytes, restored.recovery.validBytes);
    // The second call read the 5 published by the first and added one.
    EXPECT_EQ(again.revision, 6);
}

TEST_F(SessionRestore, KeepsOnlyACompletedStateAndFillsWhatTheManifestLacks)
{
    for (const char *state : { "completed", "failed", "recording", "paused", "" }) {
        // Written anew on each pass, because the restore of the pass before left its own state and
        // revision in the file.
        writeCaptureManifest(m_capture, manifest(QString::fromUtf8(state)));
        EXPECT_EQ(
            restoreCapture(arguments(), {}).state, QString::fromUtf8(state) == u"completed" ? "completed" : "recovered")
            << state;
    }

    EncodableMap sparse = manifest(QStringLiteral("failed"));
    // Each gap has its own fallback: no startedAt gives an empty string, no revision counts as 0
    // and so becomes 1, and an input that is not a map gives an empty one.
    sparse.erase(EncodableValue("startedAt"));
    sparse.erase(EncodableValue("revision"));
    sparse[EncodableValue("input")] = EncodableValue("not a map");
    sparse[EncodableValue("error")] = EncodableValue("선택한 입력에서 음성 프레임이 들어오지 않습니다.");
    writeCaptureManifest(m_capture, sparse);
    const RestoredCapture restored = restoreCapture(arguments(), {});
    EXPECT_EQ(restored.startedAt, "");
    EXPECT_EQ(restored.revision, 1);
    EXPECT_TRUE(restored.input.empty());
    EXPECT_EQ(restored.error, "선택한 입력에서 음성 프레임이 들어오지 않습니다.");
    // The manifest holds only the error text, so the restore has to derive the reason. With the
    // null error of the first test it stayed null.
    EXPECT_EQ(EncodableValue(restored.snapshot)[u"interruptionReason"], EncodableValue("input_unavailable"));

    // A manifest written by someone else may hold a fraction: it is cut off.
    QJsonObject fractional = encodableToJson(EncodableValue(manifest(QStringLiteral("failed")))).toObject();
    // 3.7 is cut to 3 and raised by one to 4; rounding first would give 5.
    fractional.insert(QStringLiteral("revision"), 3.7);
    writeBytes(manifestPathOf(m_capture), QJsonDocument(fractional).toJson());
    EXPECT_EQ(restoreCapture(arguments(), {}).revision, 4);
}

// The first two cases change the caller and the other three change the manifest. All must end in
// the same message, whichever part failed to match.
TEST_F(SessionRestore, RefusesACallerWhoseSessionItIsNot)
{
    const std::string refused = "녹음 소유자·세션·원본 경로가 일치하지 않습니다.";
    const struct
    {
        const char *name;
        // Alters a valid manifest in place; it does nothing where the mismatch lies in the
        // arguments.
        std::function<void(EncodableMap &)> change;
        EncodableValue args;
    } cases[] = {
        { "another owner", [](EncodableMap &) {}, arguments(QStringLiteral("user-8")) },
        { "another session", [](EncodableMap &) {}, arguments(kOwner, QStringLiteral("other")) },
        { "a manifest without owner", [](EncodableMap &m) { m.erase(EncodableValue("ownerUserId")); }, arguments() },
        { "a manifest of another asset",
            [](EncodableMap &m) { m[EncodableValue("assetId")] = EncodableValue("fedcba9876543210fedcba9876543210"); },
            arguments() },
        { "a manifest naming another place",
            [](EncodableMap &m) {
                // A well-formed location that leads to another asset's folder. filePath still
                // matches the arguments, so this case passes only if the location is compared as
                // well.
                EncodableMap location;
                location[EncodableValue("root")] = EncodableValue("documents");
                location[EncodableValue("relativePath")] = EncodableValue("audio_assets/x/capture.aac");
                m[EncodableValue("sourceLocation")] = EncodableValue(location);
            },
            arguments() },
    };
    for (const auto &c : cases) {
        EncodableMap map = manifest(QStringLiteral("completed"));
        c.change(map);
        writeCaptureManifest(m_capture, map);
        try {
            restoreCapture(c.args, {});
            // Does not end the test, so the remaining cases still run.
            ADD_FAILURE() << c.name << " was restored";
        } catch (const std::runtime_error &error) {
            // One side is a std::string, so this compares the text and not two pointers.
            EXPECT_EQ(error.what(), refused) << c.name;
        }
        EXPECT_FALSE(std::filesystem::exists(recoveredPathOf(m_capture))) << c.name;
    }
}

} // namespace
