// Salvage of damaged captures from end to end: the capture is restored from its manifest, and the salvage and
// what it left out must both be on the disk afterwards.

#include "host/recording/aac_capture_writer.h"
#include "host/recording/adts_frames.h"
#include "host/recording/capture_folder.h"
#include "host/recording/capture_manifest.h"
#include "host/recording/session_restore.h"
#include "tests/host/recording/capture_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using namespace tavoni;
using namespace tavoni::testing;
using channels::EncodableMap;
using channels::EncodableValue;

// Serves as session id, asset id and the name of the asset's folder, so the path and the manifest
// agree on one capture.
const QString kAsset = QStringLiteral("5a1e5a1e5a1e5a1e5a1e5a1e5a1e5a1e");
const QString kOwner = QStringLiteral("user-3");
// One AAC frame holds 1,024 samples, which at 44,100 Hz is 23.2 ms; integer division leaves 23.
constexpr std::int64_t kFrameMs = 1'024'000 / 44'100;

// Encodes one good capture for each test and remembers where its frames start, so a test can
// damage a chosen frame and work out the exact bytes that must survive. givenCapture puts the
// damaged bytes and a manifest on the disk, and arguments names that same capture to
// restoreCapture.
class CaptureSalvage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = std::filesystem::path(m_dir.path().toStdString()) / "Documents";
        qputenv("TAVONI_DATA_DIR", QByteArray::fromStdString(m_root.string()));
        m_capture = m_root / "audio_assets" / kAsset.toStdString() / "capture.aac";
        // This also creates m_root, where the source file is written next; writeBytes opens files
        // but makes no folders.
        std::filesystem::create_directories(m_capture.parent_path());

        // Three seconds of a tone as the recorder writes it: 131 frames.
        const std::filesystem::path source = m_root / "source.aac";
        AacCaptureWriter writer;
        writer.open(source);
        writer.writeSamples(toneSamples(3 * 44'100));
        writer.finalize();
        m_encoded = readBytes(source);
        for (qsizetype at = 0; at < m_encoded.size();) {
            m_offsets.push_back(at);
            const auto *h = reinterpret_cast<const std::uint8_t *>(m_encoded.constData() + at);
            // The ADTS frame length has 13 bits: the low two of byte 3, all of byte 4 and the top
            // three of byte 5. It counts the header too, so adding it lands on the next header.
            // With 0, 46 and 95 in those places it is 0 + 368 + 2 = 370 bytes.
            at += (h[3] & 0x03) * 2048 + h[4] * 8 + h[5] / 32;
        }
        // The end of the data closes the list, so offset(frameCount()) is valid and the last frame
        // has an end like the others.
        m_offsets.push_back(m_encoded.size());
        // 132,300 samples fill 129.2 frames of 1,024, so 130 would hold them; the encoder writes
        // one more.
        ASSERT_EQ(frameCount(), 131);
    }
    void TearDown() override { qunsetenv("TAVONI_DATA_DIR"); }

    int frameCount() const { return int(m_offsets.size()) - 1; }
    qsizetype offset(int frame) const { return m_offsets[std::size_t(frame)]; }
    // The range is half open: frames(0, 40) ends just before the header of frame 40.
    QByteArray frames(int from, int to) const { return m_encoded.mid(offset(from), offset(to) - offset(from)); }
    /// The first frame that starts at or after `at`.
    int frameFrom(qsizetype at) const
    {
        // The offsets ascend, so a binary search works. A position inside the last frame gives
        // frameCount(), the index of the closing entry.
        return int(std::lower_bound(m_offsets.begin(), m_offsets.end(), at) - m_offsets.begin());
    }

    /// A capture left by a crash, with the manifest of its last publication.
    void givenCapture(const QByteArray &bytes)
    {
        // The cases of a test share one path, so a salvage or manifest left by the case before
        // would be taken for this one's. Removing a path that does not exist is no error.
        for (const auto &path : { m_capture, recoveredPathOf(m_capture), manifestPathOf(m_capture) })
            std::filesystem::remove(path);
        writeBytes(m_capture, bytes);
        EncodableMap manifest;
        manifest[EncodableValue("sessionId")] = EncodableValue(kAsset);
        manifest[EncodableValue("assetId")] = EncodableValue(kAsset);
        manifest[EncodableValue("ownerUserId")] = EncodableValue(kOwner);
        manifest[EncodableValue("state")] = EncodableValue("recording");
        // The restore must publish exactly one newer version, so the salvage test expects 8
        // afterwards.
        manifest[EncodableValue("revision")] = EncodableValue(std::int64_t(7));
        manifest[EncodableValue("sourceLocation")] = EncodableValue(makeSourceLocation(m_capture));
        writeCaptureManifest(m_capture, manifest);
    }

    EncodableValue arguments() const
    {
        EncodableMap map;
        map[EncodableValue("ownerUserId")] = EncodableValue(kOwner);
        map[EncodableValue("sessionId")] = EncodableValue(kAsset);
        map[EncodableValue("assetId")] = EncodableValue(kAsset);
        map[EncodableValue("filePath")] = EncodableValue(QString::fromStdString(m_capture.string()));
        return EncodableValue(map);
    }

    /// Zeroes the payload of `frame`: its header stays valid, and a decoder refuses it.
    void refuse(QByteArray &bytes, int frame) const
    {
        // Only bytes after the header change and the length stays the same, so m_offsets still
        // fits the damaged copy.
        const qsizetype payload = offset(frame) + qsizetype(kAdtsHeaderSize);
        bytes.replace(payload, offset(frame + 1) - payload, QByteArray(offset(frame + 1) - payload, '\0'));
    }

    QTemporaryDir m_dir;
    std::filesystem::path m_root;
    std::filesystem::path m_capture;
    QByteArray m_encoded;
    std::vector<qsizetype> m_offsets;
};

// A whole capture is the recording itself; any other is copied without what it cannot keep. Either way the
// recording is on the disk once more at most, and only where a copy was needed.
TEST_F(CaptureSalvage, EveryCaptureWithPlayableAudioIsSalvagedAndTheManifestSaysWhatWasLeftOut)
{
    const int n = frameCount();
    QByteArray zeroTail = m_encoded;
    // Zeroes run from byte 20 of frame 120 to the end; the size of the file does not change.
    zeroTail.replace(
        offset(120) + 20, zeroTail.size() - offset(120) - 20, QByteArray(zeroTail.size() - offset(120) - 20, '\0'));
    const qsizetype garbageAt = offset(40) + 50;
    QByteArray garbage = m_encoded;
    std::uint32_t seed = 99;
    for (qsizetype at = garbageAt; at < garbageAt + 3072; ++at) {
        // A generator with a fixed seed makes the same garbage on every run. Unsigned overflow
        // wraps by definition, and the top byte is taken because the low bits of such a generator
        // repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        garbage[at] = char(seed >> 24);
    }
    // A frame the garbage only partly overwrote starts before this point, so the second half
    // begins with the first untouched header.
    const int afterGarbage = frameFrom(garbageAt + 3072);
    QByteArray refusedNearEnd = m_encoded;
    refuse(refusedNearEnd, n - 3);
    writeBytes(m_root / "refused.aac", refusedNearEnd);
    // Proves that the decoder refuses exactly the one zeroed frame; otherwise the case below would
    // not test a refusal.
    ASSERT_EQ(decodeCapture(m_root / "refused.aac").failedPackets, 1);

    const struct
    {
        const char *name;
        QByteArray bytes;
        // The exact bytes that must remain playable. For the refusal near the end, frame 128 of
        // 131 is refused and the two good frames after it go as well, so three are lost.
        QByteArray salvage;
        /// Frames of audio the damage cost.
        int lostFrames;
    } cases[] = {
        { "a whole capture", m_encoded, m_encoded, 0 },
        { "cut mid-frame", frames(0, 100) + m_encoded.mid(offset(100), 150), frames(0, 100), 1 },
        // Zeroes from inside frame 120 on: frame 120's header survived, its neighbour did not.
        { "a zero tail", zeroTail, frames(0, 120), n - 120 },
        // Both halves are kept, minus the frames the garbage hit and the frame before it.
        { "3 KB of garbage in the middle", garbage, frames(0, 40) + frames(afterGarbage, n), afterGarbage - 40 },
        { "a frame the decoder refuses near the end", refusedNearEnd, frames(0, n - 3), 3 },
        { "a damaged first header", QByteArray(1, '\x7f') + m_encoded.mid(1), frames(1, n), 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        givenCapture(c.bytes);
        const RestoredCapture restored = restoreCapture(arguments(), {});
        const CaptureRecovery &recovery = restored.recovery;

        // Equal bytes mean nothing was left out, and then no second file may appear and no
        // recovery path may be reported.
        const bool whole = c.salvage == c.bytes;
        EXPECT_EQ(std::filesystem::exists(recoveredPathOf(m_capture)), !whole);
        EXPECT_EQ(recovery.recoveredPath.empty(), whole);
        EXPECT_EQ(EncodableValue(restored.snapshot)[u"recoveryPath"].isNull(), whole);
        // For a whole capture recoveredPath is empty, so the capture itself is what gets read and
        // decoded.
        const std::filesystem::path kept = whole ? m_capture : recovery.recoveredPath;
        ASSERT_EQ(readBytes(kept), c.salvage);
        const DecodedCapture decoded = decodeCapture(kept);
        EXPECT_EQ(decoded.failedPackets, 0);
        EXPECT_EQ(decoded.packets, std::int64_t(recovery.frames));
        EXPECT_EQ(recovery.validBytes, std::uint64_t(c.salvage.size()));
        // The two sizes must add up to the damaged file: the cut capture keeps 100 frames and
        // leaves out the 150 stray bytes.
        EXPECT_EQ(recovery.leftOutBytes, std::uint64_t(c.bytes.size() - c.salvage.size()));
        // Milliseconds are an estimate from the bytes; they must land within a frame of what was lost.
        EXPECT_NEAR(double(recovery.leftOutMs), double(c.lostFrames * kFrameMs), double(kFrameMs));

        // Read back from the disk, so the checks below cover what was published and not only what
        // restoreCapture returned.
        const EncodableValue manifest(readCaptureManifest(m_capture));
        EXPECT_EQ(manifest.intAt(u"leftOutBytes"), std::int64_t(recovery.leftOutBytes));
        EXPECT_EQ(manifest.intAt(u"leftOutMs"), std::int64_t(recovery.leftOutMs));
        EXPECT_EQ(manifest.intAt(u"validBytes"), std::int64_t(recovery.validBytes));
        EXPECT_EQ(manifest.intAt(u"durationMs"), std::int64_t(recovery.durationMs));
        EXPECT_EQ(manifest.intAt(u"revision"), 8);
        EXPECT_EQ(manifest, EncodableValue(restored.snapshot));
        // The salvage is a copy, so the damaged original must keep its bytes.
        EXPECT_EQ(readBytes(m_capture), c.bytes);
    }
}

TEST_F(CaptureSalvage, AFileWithoutPlayableAudioIsRefusedAndItsManifestLeftAlone)
{
    const std::string damaged = "녹음 중간에 손상되거나 지원하지 않는 ADTS 프레임이 있습니다.";
    const std::string none = "온전한 녹음 프레임이 없습니다.";
    const QByteArray wave
        = runTool("sox", { "-n", "-r", "44100", "-c", "1", "-b", "16", "-t", "wav", "-", "synth", "1", "sine", "440" });
    // runTool returns whatever it got even when the tool failed, so this stops the test before it
    // uses a broken fixture.
    ASSERT_TRUE(wave.startsWith("RIFF"));
    QByteArray everyFrameRefused = m_encoded;
    for (int i = 0; i < frameCount(); ++i)
        refuse(everyFrameRefused, i);
    const struct
    {
        const char *name;
        QByteArray bytes;
        // An empty text means that only the beginning of the message is compared, because a code
        // follows it.
        std::string failure;
    } cases[] = {
        { "header only", m_encoded.left(7), none },
        { "empty", QByteArray(), none },
        { "not AAC", wave, damaged },
        { "zeroes only", QByteArray(64 * 1024, '\0'), damaged },
        { "frames no decoder takes", everyFrameRefused, "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        givenCapture(c.bytes);
        // Taken before the restore, to show afterwards that a refused capture leaves its manifest
        // unchanged byte for byte.
        const QByteArray manifest = readBytes(manifestPathOf(m_capture));
        // Stays in place if nothing is thrown, and then matches neither expectation below, so an
        // unexpected success fails the case.
        std::string failure = "restored";
        try {
            restoreCapture(arguments(), {});
        } catch (const std::exception &error) {
            failure = error.what();
        }
        if (c.failure.empty())
            EXPECT_TRUE(failure.rfind("회수 음성 디코딩 실패 (0x", 0) == 0) << failure;
        else
            EXPECT_EQ(failure, c.failure);
        EXPECT_FALSE(std::filesystem::exists(recoveredPathOf(m_capture)));
        EXPECT_EQ(readBytes(manifestPathOf(m_capture)), manifest);
    }
}

} // namespace
