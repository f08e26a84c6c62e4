/*
 * Drives the AAC capture writer against real files in a temporary directory and checks the bytes
 * that reach the disk. The tests feed a generated tone through open, writeSamples and finalize or
 * checkpoint, then read the file back to count its ADTS frames or to compare it with a file
 * written without trouble. That comparison relies on the encoder giving the same bytes for the
 * same samples. Other tests take the failure paths: names already in use, an encoder that cannot
 * be created, and writes cut short by a file size limit on the process.
 */
#include "host/recording/aac_capture_writer.h"

#include "host/recording/adts_frames.h"
#include "host/recording/audio_error.h"
#include "tests/host/recording/capture_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace tavoni;
using namespace tavoni::testing;

// Lets the scanner read from memory through its callback. An offset past the end is clamped to the
// size, so that read returns 0, and one near the end returns what is left: 100 bytes asked for at
// offset 950 of 1'000 give 50.
AdtsScan scanBytes(const QByteArray &bytes)
{
    return scanAdtsFrames([&](std::uint64_t offset, std::uint8_t *out, std::size_t size) {
        const qsizetype at = std::min<qsizetype>(qsizetype(offset), bytes.size());
        const qsizetype take = std::min<qsizetype>(qsizetype(size), bytes.size() - at);
        std::copy_n(bytes.constData() + at, take, reinterpret_cast<char *>(out));
        return static_cast<long long>(take);
    });
}

/// Lets files of this process grow to `bytes` only, while it lives: a write across the limit is cut short, the
/// next one fails with EFBIG.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // SIGXFSZ ends the process by default. It is ignored before the limit goes down, so that a
        // write past the limit returns an error instead.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Only the soft limit is lowered: an unprivileged process could not raise a lowered hard
        // limit again in the destructor.
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // The limit is restored before the signal handler, so no write meets the lowered limit with
    // the default action back in place.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_signal);
    }
    // A copy would lift the limit when it is destroyed, while the original still counts on it.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // Tests assert this first, since without the limit the write they expect to fail would
    // succeed.
    bool set() const { return m_set; }

private:
    rlimit m_saved {};
    void (*m_signal)(int) = nullptr;
    bool m_set = false;
};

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
        // A chunk of 0 would never advance. The last chunk is what remains: 1'025 samples in
        // chunks of 441 go in as 441, 441 and 143.
        for (std::size_t at = 0; at < samples.size(); at += chunk)
            writer.writeSamples(std::span(samples).subspan(at, std::min(chunk, samples.size() - at)));
        EXPECT_EQ(writer.samplesWritten(), samples.size());
        writer.finalize();
    }

    // Each test runs in its own fixture and so in its own directory, which is why several can use
    // the name capture.aac.
    QTemporaryDir m_dir;
};

TEST_F(AacCaptureWriterTest, WritesOnlyWholeFramesWithOneFrameOfEncoderPriming)
{
    for (const std::size_t count : { 1, 1024, 1025, 44'100 }) {
        const std::filesystem::path target = path(("n" + std::to_string(count) + ".aac").c_str());
        encode(target, toneSamples(count), 441);

        const QByteArray bytes = readBytes(target);
        const AdtsScan scan = scanBytes(bytes);
        // Samples rounded up to whole frames of 1024, plus one for the priming: 1 and 1024 samples
        // give 2 frames, 1025 give 3, and 44'100 give 44 + 1 = 45.
        const std::uint64_t frames = (count + 1023) / 1024 + 1;
        EXPECT_EQ(scan.frames, frames) << count;
        EXPECT_EQ(scan.validBytes, std::uint64_t(bytes.size())) << count;
        EXPECT_EQ(scan.leftOutBytes(), 0u) << count;

        const DecodedCapture decoded = decodeCapture(target);
        // The decoder checks the scanner's count independently, and must accept each packet.
        EXPECT_EQ(decoded.packets, std::int64_t(frames)) << count;
        EXPECT_EQ(decoded.failedPackets, 0) << count;
    }
}

TEST_F(AacCaptureWriterTest, TheFileDoesNotDependOnHowTheSamplesWereChunked)
{
    const std::vector<std::int16_t> samples = toneSamples(20'000);
    encode(path("whole.aac"), samples, samples.size());
    const QByteArray whole = readBytes(path("whole.aac"));
    // Empty files compare equal, so a writer that wrote nothing would otherwise pass the loop
    // below.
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
    // The mask drops the file type bits and leaves the permissions: read and write for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    writeBytes(path("existing.aac"), "earlier recording");
    // The link may be made before its target exists. The target gets its content next, so a write
    // through the link would show.
    std::filesystem::create_symlink(path("target.txt"), path("link.aac"));
    writeBytes(path("target.txt"), "someone else's file");
    // Refused at once, never opened: opening a FIFO would wait for a reader.
    ASSERT_EQ(::mkfifo(path("fifo.aac").c_str(), 0600), 0);
    for (const char *name : { "existing.aac", "link.aac", "fifo.aac" }) {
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

TEST_F(AacCaptureWriterTest, AnEncoderThatFailsLeavesNoCaptureBehind)
{
    AacCaptureWriter writer("no-such-encoder");
    try {
        writer.open(path("capture.aac"));
        ADD_FAILURE() << "a writer without an encoder was opened";
    } catch (const AudioError &error) {
        // rfind from position 0 can match only at the start, so this tests the prefix and leaves
        // the error number open.
        EXPECT_EQ(std::string(error.what()).rfind("AAC 압축기 생성 실패 (0x", 0), 0u) << error.what();
    }
    // A later start with the same asset would otherwise be refused as overwriting a recording.
    EXPECT_FALSE(std::filesystem::exists(path("capture.aac")));
}

TEST_F(AacCaptureWriterTest, BytesOfAShortWriteAreNeverWrittenAgain)
{
    const std::vector<std::int16_t> samples = toneSamples(44'100);
    encode(path("reference.aac"), samples, samples.size());
    const QByteArray reference = readBytes(path("reference.aac"));

    AacCaptureWriter writer;
    writer.open(path("capture.aac"));
    // The size check under the limit needs the writer to hold frames back here: at most 5'000
    // bytes may be in the file before the checkpoint.
    writer.writeSamples(samples);
    {
        // The disk fills up in the middle of a frame.
        const FileSizeLimit limit(5'000);
        ASSERT_TRUE(limit.set());
        try {
            writer.checkpoint();
            ADD_FAILURE() << "a write beyond the limit succeeded";
        } catch (const AudioError &error) {
            EXPECT_EQ(std::string(error.what()), "녹음 디스크 반영 실패 (0x1b)");
        }
        // The write that crosses the limit still stores the bytes that fit, so the file ends
        // exactly there.
        EXPECT_EQ(readBytes(path("capture.aac")).size(), 5'000);
    }
    // Room again: the file goes on where the short write stopped, with no frame written twice.
    writer.finalize();
    // Equality with the reference catches both a repeated byte and a lost one.
    EXPECT_EQ(readBytes(path("capture.aac")), reference);

    // The same for what an abandoned writer still hands over.
    AacCaptureWriter abandoned;
    abandoned.open(path("abandoned.aac"));
    abandoned.writeSamples(samples);
    {
        const FileSizeLimit limit(3'000);
        ASSERT_TRUE(limit.set());
        EXPECT_THROW(abandoned.checkpoint(), AudioError);
    }
    abandoned.abandon();
    const QByteArray left = readBytes(path("abandoned.aac"));
    EXPECT_GT(left.size(), 3'000);
    // Abandoning need not complete the recording, so a prefix of the reference is enough, but it
    // must have grown past the 3'000 bytes.
    EXPECT_TRUE(reference.startsWith(left));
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
        // The scanner throws on data without a whole frame, and the first checkpoint, after 441
        // samples, may leave the file empty.
        const std::uint64_t frames = bytes.isEmpty() ? 0 : scanBytes(bytes).frames;
        // At most 2'048 samples may still be inside the encoder. After the second chunk 5'441 are
        // fed, so at least 3'393 must be covered, which takes 4 frames.
        EXPECT_GE(frames * kSamplesPerAdtsFrame + 2048, fed) << fed;
    }
}

TEST_F(AacCaptureWriterTest, FinishingTwiceOrCheckpointingAfterwardsChangesNothing)
{
    AacCaptureWriter writer;
    // A checkpoint before open must do nothing rather than fail.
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
    // 3'000 samples fill 3 frames when rounded up, and priming adds the fourth; the empty write
    // adds none.
    EXPECT_EQ(scanBytes(finished).frames, 4u);
}

} // namespace
