#include "host/recording/capture_recovery.h"

#include "host/recording/aac_capture_writer.h"
#include "host/recording/adts_frames.h"
#include "host/recording/audio_error.h"
#include "host/recording/capture_folder.h"
#include "host/recording/durable_file.h"
#include "platform/log/log.h"
#include "tests/host/recording/capture_test_support.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <future>
#include <sys/stat.h>

namespace {

using namespace tavoni;
using namespace tavoni::testing;
using channels::EncodableMap;
using channels::EncodableValue;

/// Byte offsets of each frame in a well-formed capture, and the end.
std::vector<qsizetype> frameOffsets(const QByteArray &bytes)
{
    std::vector<qsizetype> offsets;
    for (qsizetype at = 0; at + 6 < bytes.size();) {
        offsets.push_back(at);
        const auto *h = reinterpret_cast<const std::uint8_t *>(bytes.constData() + at);
        at += (h[3] & 0x03) * 2048 + h[4] * 8 + h[5] / 32;
    }
    offsets.push_back(bytes.size());
    return offsets;
}

class CaptureRecoveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One real capture, made once: 21 frames of a tone.
        const std::filesystem::path source = dir() / "source.aac";
        AacCaptureWriter writer;
        writer.open(source);
        writer.writeSamples(toneSamples(20'000));
        writer.finalize();
        m_encoded = readBytes(source);
        m_offsets = frameOffsets(m_encoded);
        ASSERT_EQ(m_offsets.size(), 22u);
    }

    std::filesystem::path dir() const { return std::filesystem::path(m_dir.path().toStdString()); }
    std::filesystem::path capture() const { return dir() / "capture.aac"; }
    QByteArray firstFrames(int count) const { return m_encoded.left(m_offsets[std::size_t(count)]); }

    std::string failureOf() const
    {
        try {
            recoverCapture(capture());
        } catch (const std::exception &error) {
            return error.what();
        }
        return {};
    }

    QTemporaryDir m_dir;
    QByteArray m_encoded;
    std::vector<qsizetype> m_offsets;
};

TEST_F(CaptureRecoveryTest, SalvagesTheCompleteFramesOfACaptureCutShort)
{
    const QByteArray cut = firstFrames(10) + m_encoded.mid(m_offsets[10], 3);
    writeBytes(capture(), cut);

    const CaptureRecovery recovery = recoverCapture(capture());
    EXPECT_EQ(recovery.frames, 10u);
    EXPECT_EQ(recovery.validBytes, std::uint64_t(m_offsets[10]));
    EXPECT_EQ(recovery.durationMs, 232u);
    EXPECT_EQ(recovery.leftOutBytes, 3u);
    EXPECT_EQ(recovery.recoveredPath, recoveredPathOf(capture()));
    EXPECT_EQ(readBytes(recovery.recoveredPath), firstFrames(10));
    EXPECT_EQ(readBytes(capture()), cut);
    EXPECT_FALSE(std::filesystem::exists(recoveredPartPathOf(capture())));
    const DecodedCapture decoded = decodeCapture(recovery.recoveredPath);
    EXPECT_EQ(decoded.packets, 10);
    EXPECT_EQ(decoded.failedPackets, 0);

    // Recovering again finds the same copy and gives the same answer.
    const auto inode = std::filesystem::last_write_time(recovery.recoveredPath);
    const CaptureRecovery again = recoverCapture(capture());
    EXPECT_EQ(again.validBytes, recovery.validBytes);
    EXPECT_EQ(again.frames, recovery.frames);
    EXPECT_EQ(std::filesystem::last_write_time(recovery.recoveredPath), inode);
}

// A capture finished normally is whole frames that play: it is reported as it is, and the recording is not kept
// twice. A salvage an earlier recovery left beside it is still the answer, so a file the app may hold stays valid.
TEST_F(CaptureRecoveryTest, AWholeCaptureIsItsOwnRecordingWithoutACopy)
{
    writeBytes(capture(), m_encoded);

    const CaptureRecovery recovery = recoverCapture(capture());
    EXPECT_TRUE(recovery.recoveredPath.empty());
    EXPECT_EQ(recovery.frames, 21u);
    EXPECT_EQ(recovery.validBytes, std::uint64_t(m_encoded.size()));
    EXPECT_EQ(recovery.durationMs, 487u);
    EXPECT_EQ(recovery.leftOutBytes, 0u);
    EXPECT_FALSE(std::filesystem::exists(recoveredPathOf(capture())));
    EXPECT_FALSE(std::filesystem::exists(recoveredPartPathOf(capture())));
    EncodableMap snapshot;
    putRecovery(snapshot, recovery);
    EXPECT_TRUE(EncodableValue(snapshot)[u"recoveryPath"].isNull());
    EXPECT_EQ(EncodableValue(snapshot).intAt(u"validBytes"), std::int64_t(m_encoded.size()));

    writeBytes(recoveredPathOf(capture()), m_encoded);
    const CaptureRecovery earlier = recoverCapture(capture());
    EXPECT_EQ(earlier.recoveredPath, recoveredPathOf(capture()));
    EXPECT_EQ(earlier.validBytes, recovery.validBytes);
}

TEST_F(CaptureRecoveryTest, LogsWhatItLeftOut)
{
    QByteArray middle = m_encoded;
    middle[m_offsets[15]] = 0;
    QStringList lines;
    log::setSink([&](const QString &line) { lines << line; });
    for (const QByteArray &bytes : { m_encoded, middle }) {
        std::filesystem::remove(recoveredPathOf(capture()));
        std::filesystem::remove(capture());
        writeBytes(capture(), bytes);
        lines.clear();
        const CaptureRecovery recovery = recoverCapture(capture());
        const bool damaged = bytes != m_encoded;
        EXPECT_EQ(recovery.leftOutBytes, damaged ? std::uint64_t(m_offsets[16] - m_offsets[14]) : 0u);
        EXPECT_EQ(lines.size() == 1 && lines[0].startsWith(u"[CaptureRecovery] "), damaged);
    }
    log::setSink({});
}

TEST_F(CaptureRecoveryTest, RefusesCapturesWithNothingToSalvage)
{
    const std::string none = "온전한 녹음 프레임이 없습니다.";
    const std::string damaged = "녹음 중간에 손상되거나 지원하지 않는 ADTS 프레임이 있습니다.";
    const struct
    {
        const char *name;
        QByteArray bytes;
        std::string failure;
    } cases[] = {
        { "an empty capture", QByteArray(), none },
        { "a partial first frame", m_encoded.left(m_offsets[1] - 1), none },
        { "zeroes only", QByteArray(4096, '\0'), damaged },
        { "a text file", QByteArray("no audio here\n"), damaged },
    };
    for (const auto &c : cases) {
        std::filesystem::remove(capture());
        writeBytes(capture(), c.bytes);
        EXPECT_EQ(failureOf(), c.failure) << c.name;
        EXPECT_FALSE(std::filesystem::exists(recoveredPathOf(capture()))) << c.name;
        EXPECT_FALSE(std::filesystem::exists(recoveredPartPathOf(capture()))) << c.name;
    }

    std::filesystem::remove(capture());
    EXPECT_EQ(failureOf(), "녹음 원본을 열 수 없습니다.");
    writeBytes(dir() / "other.aac", m_encoded);
    std::filesystem::create_symlink(dir() / "other.aac", capture());
    EXPECT_EQ(failureOf(), "녹음 원본을 열 수 없습니다.");
}

TEST_F(CaptureRecoveryTest, RefusesACapturePathThatIsNoRegularFileWithoutWaiting)
{
    const struct
    {
        const char *name;
        std::function<void(const std::filesystem::path &)> make;
    } cases[] = {
        // Opened for reading, a FIFO would wait for a writer that never comes.
        { "a FIFO", [](const std::filesystem::path &path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); } },
        { "a folder", [](const std::filesystem::path &path) { std::filesystem::create_directory(path); } },
    };
    for (const auto &c : cases) {
        std::filesystem::remove_all(capture());
        c.make(capture());
        auto failure = std::async(std::launch::async, [this] { return failureOf(); });
        if (failure.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << c.name << ": the recovery waits";
            // Lets the waiting open return, so the test ends.
            UniqueFd writer(::open(capture().c_str(), O_WRONLY | O_NONBLOCK));
        }
        EXPECT_EQ(failure.get(), "녹음 원본을 열 수 없습니다.") << c.name;
        EXPECT_FALSE(std::filesystem::exists(recoveredPathOf(capture()))) << c.name;
    }
}

TEST_F(CaptureRecoveryTest, StepsBackToTheFramesThatPlayWhenTheCopyDoesNot)
{
    // Valid frame headers around zeroed payloads: the scan keeps them, a decoder refuses them.
    const auto refusing = [this](std::initializer_list<std::pair<std::size_t, std::size_t>> ranges) {
        QByteArray bytes = m_encoded;
        for (const auto &[from, to] : ranges) {
            for (std::size_t i = from; i < to; ++i) {
                const qsizetype payload = m_offsets[i] + qsizetype(kAdtsHeaderSize);
                bytes.replace(payload, m_offsets[i + 1] - payload, QByteArray(m_offsets[i + 1] - payload, '\0'));
            }
        }
        return bytes;
    };
    const auto frames = [this](std::size_t from, std::size_t to) {
        return m_encoded.mid(m_offsets[from], m_offsets[to] - m_offsets[from]);
    };
    // 21 frames last 487 ms; their end is checked from 337 ms on, frame 14 to the last.
    const struct
    {
        const char *name;
        QByteArray bytes;
        QByteArray salvage;
    } cases[] = {
        { "frames refused from the end position on", refusing({ { 14, 21 } }), frames(0, 14) },
        { "frames refused after the end position", refusing({ { 15, 21 } }), frames(0, 15) },
        { "one frame refused near the end", refusing({ { 19, 20 } }), frames(0, 19) },
        { "a refused first frame", refusing({ { 0, 1 } }), frames(1, 21) },
        // A player skips it; cutting there would lose everything after it.
        { "one frame refused in the middle", refusing({ { 8, 9 } }), refusing({ { 8, 9 } }) },
        { "every frame refused", refusing({ { 0, 21 } }), QByteArray() },
    };
    for (const auto &c : cases) {
        std::filesystem::remove(recoveredPathOf(capture()));
        std::filesystem::remove(capture());
        writeBytes(capture(), c.bytes);
        const std::string failure = failureOf();
        if (c.salvage.isEmpty()) {
            EXPECT_TRUE(failure.rfind("회수 음성 디코딩 실패 (0x", 0) == 0) << c.name << ": " << failure;
            EXPECT_FALSE(std::filesystem::exists(recoveredPathOf(capture()))) << c.name;
            continue;
        }
        EXPECT_EQ(failure, "") << c.name;
        if (c.salvage == c.bytes) {
            EXPECT_FALSE(std::filesystem::exists(recoveredPathOf(capture()))) << c.name << ": it plays as it is";
            continue;
        }
        EXPECT_EQ(readBytes(recoveredPathOf(capture())), c.salvage) << c.name;
        // The same answer again from the salvage now on the disk.
        const CaptureRecovery again = recoverCapture(capture());
        EXPECT_EQ(again.validBytes, std::uint64_t(c.salvage.size())) << c.name;
        EXPECT_EQ(again.leftOutBytes, std::uint64_t(c.bytes.size() - c.salvage.size())) << c.name;
    }
}

TEST_F(CaptureRecoveryTest, NeverReplacesASalvagedFileThatDiffersAndNeverWritesThroughALink)
{
    writeBytes(capture(), m_encoded);
    const std::string mismatch = "기존 회수 파일이 원본과 일치하지 않습니다.";

    // A different salvage stays as it is; so does one that ends inside a frame.
    QByteArray altered = m_encoded;
    altered[altered.size() - 1] = char(altered[altered.size() - 1] ^ 0x01);
    for (const QByteArray &existing : { altered, m_encoded.chopped(5) }) {
        writeBytes(recoveredPathOf(capture()), existing);
        EXPECT_EQ(failureOf(), mismatch);
        EXPECT_EQ(readBytes(recoveredPathOf(capture())), existing);
    }

    // The start of the same copy in whole frames, as an earlier recovery that stepped back made it, is kept and
    // reported as it is.
    writeBytes(recoveredPathOf(capture()), firstFrames(20));
    const CaptureRecovery earlier = recoverCapture(capture());
    EXPECT_EQ(earlier.frames, 20u);
    EXPECT_EQ(earlier.leftOutBytes, std::uint64_t(m_encoded.size() - firstFrames(20).size()));
    EXPECT_EQ(readBytes(recoveredPathOf(capture())), firstFrames(20));
    std::filesystem::remove(recoveredPathOf(capture()));

    // The same content, but reached through a link.
    std::filesystem::remove(recoveredPathOf(capture()));
    writeBytes(dir() / "copy.aac", m_encoded);
    std::filesystem::create_symlink(dir() / "copy.aac", recoveredPathOf(capture()));
    EXPECT_EQ(failureOf(), mismatch);
    std::filesystem::remove(recoveredPathOf(capture()));

    // A leftover of an interrupted salvage of a capture cut short is replaced; a link in its place is refused and
    // left alone.
    std::filesystem::remove(capture());
    writeBytes(capture(), firstFrames(20) + m_encoded.mid(m_offsets[20], 3));
    std::filesystem::create_symlink(dir() / "copy.aac", recoveredPartPathOf(capture()));
    EXPECT_EQ(failureOf(), "회수 임시 경로가 올바르지 않습니다.");
    EXPECT_TRUE(std::filesystem::is_symlink(recoveredPartPathOf(capture())));
    EXPECT_EQ(readBytes(dir() / "copy.aac"), m_encoded);
    std::filesystem::remove(recoveredPartPathOf(capture()));

    writeBytes(recoveredPartPathOf(capture()), "half a salvage");
    EXPECT_EQ(failureOf(), "");
    EXPECT_EQ(readBytes(recoveredPathOf(capture())), firstFrames(20));
    EXPECT_FALSE(std::filesystem::exists(recoveredPartPathOf(capture())));
}

TEST_F(CaptureRecoveryTest, AShortSalvageIsCheckedAtItsStart)
{
    // 1, 6 and 7 frames last 23, 139 and 162 ms: the first two are checked at 0 only, the last near its end.
    for (const int frames : { 1, 6, 7 }) {
        std::filesystem::remove(recoveredPathOf(capture()));
        std::filesystem::remove(capture());
        writeBytes(capture(), firstFrames(frames));
        const CaptureRecovery recovery = recoverCapture(capture());
        EXPECT_EQ(recovery.frames, std::uint64_t(frames));
    }
}

} // namespace
