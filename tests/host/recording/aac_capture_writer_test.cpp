#include "host/recording/aac_capture_writer.h"

#include "host/recording/adts_frames.h"
#include "host/recording/audio_error.h"
#include "tests/host/recording/capture_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

using namespace tavoni;
using namespace tavoni::testing;

AdtsScan scanBytes(const QByteArray &bytes)
{
    qsizetype at = 0;
    return scanAdtsFrames([&](std::uint8_t *out, std::size_t size) {
        const qsizetype take = std::min<qsizetype>(qsizetype(size), bytes.size() - at);
        std::copy_n(bytes.constData() + at, take, reinterpret_cast<char *>(out));
        at += take;
        return static_cast<long long>(take);
    });
}

class AacCaptureWriterTest : public ::testing::Test
{
protected:
    std::filesystem::path path(const char *name) const
    {
        return std::filesystem::path(m_dir.path().toStdString()) / name;
    }

    /// Writes `samples` in chunks of `chunk` and finalizes.
    void encode(const std::filesystem::path &target, const std::vector<std::int16_t> &samples, std::size_t chunk)
    {
        AacCaptureWriter writer;
        writer.open(target);
        for (std::size_t at = 0; at < samples.size(); at += chunk)
            writer.writeSamples(std::span(samples).subspan(at, std::min(chunk, samples.size() - at)));
        EXPECT_EQ(writer.samplesWritten(), samples.size());
        writer.finalize();
    }

    QTemporaryDir m_dir;
};

TEST_F(AacCaptureWriterTest, WritesOnlyWholeFramesWithOneFrameOfEncoderPriming)
{
    for (const std::size_t count : { 1, 1024, 1025, 44'100 }) {
        const std::filesystem::path target = path(("n" + std::to_string(count) + ".aac").c_str());
        encode(target, toneSamples(count), 441);

        const QByteArray bytes = readBytes(target);
        const AdtsScan scan = scanBytes(bytes);
        const std::uint64_t frames = (count + 1023) / 1024 + 1;
        EXPECT_EQ(scan.frames, frames) << count;
        EXPECT_EQ(scan.validBytes, std::uint64_t(bytes.size())) << count;
        EXPECT_FALSE(scan.damagedAt) << count;

        const DecodedCapture decoded = decodeCapture(target);
        EXPECT_EQ(decoded.packets, std::int64_t(frames)) << count;
        EXPECT_EQ(decoded.failedPackets, 0) << count;
    }
}

TEST_F(AacCaptureWriterTest, TheFileDoesNotDependOnHowTheSamplesWereChunked)
{
    const std::vector<std::int16_t> samples = toneSamples(20'000);
    encode(path("whole.aac"), samples, samples.size());
    const QByteArray whole = readBytes(path("whole.aac"));
    ASSERT_FALSE(whole.isEmpty());
    for (const std::size_t chunk : { 1, 441, 1000, 1024, 4096 }) {
        const std::filesystem::path target = path(("chunk" + std::to_string(chunk) + ".aac").c_str());
        encode(target, samples, chunk);
        EXPECT_EQ(readBytes(target), whole) << chunk;
    }
}

TEST_F(AacCaptureWriterTest, CreatesANewPrivateFileAndNeverOverwritesOrFollowsALink)
{
    encode(path("capture.aac"), toneSamples(100), 100);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(path("capture.aac").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    writeBytes(path("existing.aac"), "earlier recording");
    std::filesystem::create_symlink(path("target.txt"), path("link.aac"));
    writeBytes(path("target.txt"), "someone else's file");
    for (const char *name : { "existing.aac", "link.aac" }) {
        AacCaptureWriter writer;
        try {
            writer.open(path(name));
            ADD_FAILURE() << name << " was opened";
        } catch (const AudioError &error) {
            EXPECT_STREQ(error.what(), "녹음 원본 생성 실패 (0x11)") << name;
            EXPECT_EQ(error.code(), AudioErrorCode::IoError);
        }
    }
    EXPECT_EQ(readBytes(path("existing.aac")), "earlier recording");
    EXPECT_EQ(readBytes(path("target.txt")), "someone else's file");
}

TEST_F(AacCaptureWriterTest, ACheckpointHandsEverythingButTheEncodersLookAheadToTheFile)
{
    AacCaptureWriter writer;
    writer.open(path("capture.aac"));
    std::uint64_t fed = 0;
    for (const std::size_t chunk : { 441, 5000, 44'100, 3 }) {
        writer.writeSamples(toneSamples(chunk));
        fed += chunk;
        writer.checkpoint();
        // Another reader sees the frames now, as a restart after a crash of the program would.
        const QByteArray bytes = readBytes(path("capture.aac"));
        const std::uint64_t frames = bytes.isEmpty() ? 0 : scanBytes(bytes).frames;
        EXPECT_GE(frames * kSamplesPerAdtsFrame + 2048, fed) << fed;
    }
}

TEST_F(AacCaptureWriterTest, FinishingTwiceOrCheckpointingAfterwardsChangesNothing)
{
    AacCaptureWriter writer;
    writer.checkpoint();
    writer.open(path("capture.aac"));
    writer.writeSamples(toneSamples(3000));
    writer.writeSamples({});
    writer.finalize();
    const QByteArray finished = readBytes(path("capture.aac"));
    writer.finalize();
    writer.checkpoint();
    writer.abandon();
    EXPECT_EQ(readBytes(path("capture.aac")), finished);
    EXPECT_EQ(scanBytes(finished).frames, 4u);
}

} // namespace
