/*
 * Checks how the ADTS scanner divides a byte sequence into runs of frames worth keeping and bytes
 * to leave out. The helpers build frames with valid headers and zero payloads, and variants with
 * one header field changed; the tests join these with garbage, scan them from memory and compare
 * counts, kept bytes or the error message. Together they pin down three outcomes: a cut-off end
 * costs only the cut frame, damage also costs the frame before it, and data with nothing to keep
 * throws.
 */
#include "host/recording/adts_frames.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

using namespace tavoni;

/// A frame with a valid header and `payload` zero bytes.
QByteArray frame(std::size_t payload = 100)
{
    // The header takes 7 bytes, so the default frame is 107 bytes long and its length field counts
    // all of them.
    QByteArray bytes(qsizetype(kAdtsHeaderSize + payload), '\0');
    EXPECT_TRUE(writeAdtsHeader(reinterpret_cast<std::uint8_t *>(bytes.data()), payload));
    return bytes;
}

// Each frame is one byte longer than the one before, 107, 108, 109 and so on, so keeping the wrong
// frame changes the bytes compared. A shorter sequence is also a prefix of a longer one, which the
// expected salvages rely on.
QByteArray frames(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += frame(100 + std::size_t(i));
    return bytes;
}

/// A frame whose header is changed by `change` (bytes h0 to h6).
QByteArray alteredFrame(const std::function<void(QByteArray &)> &change)
{
    QByteArray bytes = frame();
    change(bytes);
    return bytes;
}

// The callback returns how many bytes it delivered: fewer than asked near the end of the data and
// 0 at or past it. A negative count would mean a read error.
AdtsScan scan(const QByteArray &bytes)
{
    return scanAdtsFrames([&](std::uint64_t offset, std::uint8_t *out, std::size_t size) {
        const qsizetype at = std::min<qsizetype>(qsizetype(offset), bytes.size());
        const qsizetype take = std::min<qsizetype>(qsizetype(size), bytes.size() - at);
        std::copy_n(bytes.constData() + at, take, reinterpret_cast<char *>(out));
        return static_cast<long long>(take);
    });
}

// An empty result means the scan succeeded; otherwise it is the message of the exception.
std::string failureOf(const QByteArray &bytes)
{
    try {
        scan(bytes);
    } catch (const std::exception &error) {
        return error.what();
    }
    return {};
}

/// The bytes a scan keeps, run after run: what a salvage holds.
QByteArray kept(const QByteArray &bytes, const AdtsScan &result)
{
    QByteArray salvage;
    // Runs are joined in the order the scan lists them, so a run out of place fails the comparison
    // too.
    for (const AdtsRun &run : result.runs)
        salvage += bytes.mid(qsizetype(run.offset), qsizetype(run.bytes));
    return salvage;
}

// The MPEG version bit is set and the low bit still says that no CRC follows. This is the one
// variant here that the scan accepts.
const QByteArray mpeg2 = alteredFrame([](QByteArray &b) { b[1] = char(0xF9); });
// The mask clears the four bits of the sampling rate index, and index 3 stands for 48 kHz.
const QByteArray at48k = alteredFrame([](QByteArray &b) { b[2] = char((b[2] & ~0x3C) | (3 << 2)); });
// The top two bits of this byte are the low bits of the channel configuration; binary 10 makes it
// 2 channels.
const QByteArray stereo = alteredFrame([](QByteArray &b) { b[3] = char((b[3] & 0x3F) | 0x80); });
// A cleared low bit announces a CRC after the header.
const QByteArray withCrc = alteredFrame([](QByteArray &b) { b[1] = char(0xF0); });
// Clearing the top two bits selects profile 0, the Main profile.
const QByteArray mainProfile = alteredFrame([](QByteArray &b) { b[2] = char(b[2] & 0x3F); });
// The low two bits hold the number of raw data blocks minus one, so 1 means two blocks.
const QByteArray twoBlocks = alteredFrame([](QByteArray &b) { b[6] = char(b[6] | 0x01); });
// With no payload the length field holds 7, the size of the header alone.
const QByteArray lengthSeven = frame(0);
/// A valid header whose length field was hit: it points 40 bytes past the frame's end.
const QByteArray wrongLength = [] {
    QByteArray bytes = frame(100);
    writeAdtsHeader(reinterpret_cast<std::uint8_t *>(bytes.data()), 140);
    return bytes;
}();

// Data that simply ends inside a frame is no damage: the tenth frame stays, although what follows
// it is incomplete.
TEST(AdtsScan, CountsCompleteFramesAndLeavesACutOffLastFrameOut)
{
    const qsizetype tenFrames = frames(10).size();
    const struct
    {
        const char *name;
        QByteArray bytes;
        std::uint64_t frames;
        std::uint64_t validBytes;
    } cases[] = {
        { "ten whole frames", frames(10), 10, std::uint64_t(tenFrames) },
        { "three bytes of an eleventh header", frames(10) + frame().left(3), 10, std::uint64_t(tenFrames) },
        { "an eleventh header with a cut payload", frames(10) + frame().left(50), 10, std::uint64_t(tenFrames) },
        { "an eleventh frame one byte short", frames(10) + frame().chopped(1), 10, std::uint64_t(tenFrames) },
        { "either MPEG version", frame() + mpeg2, 2, std::uint64_t(frame().size() * 2) },
    };
    for (const auto &c : cases) {
        const AdtsScan result = scan(c.bytes);
        EXPECT_EQ(result.frames, c.frames) << c.name;
        EXPECT_EQ(result.validBytes, c.validBytes) << c.name;
        // One run from offset 0 is expected, as a cut-off tail must neither split the run nor
        // start another.
        EXPECT_EQ(result.runs, (std::vector<AdtsRun> { { 0, c.validBytes, c.frames } })) << c.name;
        EXPECT_EQ(result.dataBytes, std::uint64_t(c.bytes.size())) << c.name;
        // Ten frames take 1'115 bytes; with 50 bytes of an eleventh the data is 1'165 long and 50
        // are left out.
        EXPECT_EQ(result.leftOutBytes(), std::uint64_t(c.bytes.size()) - c.validBytes) << c.name;
    }
    // Ten frames are 10'240 samples, which last 232.2 ms at 44.1 kHz.
    EXPECT_EQ(adtsDurationMs(10), 232u);
}

TEST(AdtsScan, LeavesOutDamageAndTheFrameBeforeItAndResumesAtThreeValidHeadersInARow)
{
    const QByteArray good = frames(4);
    // The four frames take 107 + 108 + 109 + 110 = 434 bytes, and the first three 324. The fourth
    // is lost wherever the bytes after it are not a valid header. In the case of the wrong length
    // it stays, because a valid header does follow it.
    const QByteArray kept3 = good.left(frames(3).size());
    const QByteArray after = frames(5);
    const struct
    {
        const char *name;
        QByteArray bytes;
        QByteArray salvage;
    } cases[] = {
        // The frame before damage may carry the damage in its own length field, so it goes too.
        { "zeroes after a power cut", good + QByteArray(4096, '\0'), kept3 },
        { "one stray byte", good + QByteArray(1, 'x'), kept3 },
        { "a frame at 48 kHz", good + at48k, kept3 },
        { "a stereo frame", good + stereo, kept3 },
        { "a frame with a CRC", good + withCrc, kept3 },
        { "another profile", good + mainProfile, kept3 },
        { "two raw blocks in a frame", good + twoBlocks, kept3 },
        { "a frame length of 7", good + lengthSeven, kept3 },
        { "garbage in the middle", good + QByteArray(3072, '\x5a') + after, kept3 + after },
        { "zeroes in the middle", good + QByteArray(9, '\0') + after, kept3 + after },
        { "a header whose length was hit", good + wrongLength + after, good + after },
        { "a damaged first header", QByteArray(1, '\x7f') + frame().mid(1) + after, after },
        { "garbage at the start", QByteArray(500, '\x33') + after, after },
        // One header made by chance out of garbage, or two good frames, are not enough to trust.
        { "a lone valid header in garbage", good + QByteArray(50, '\x11') + frame() + QByteArray(50, '\x11'), kept3 },
        { "two good frames after damage", good + QByteArray(9, '\x11') + frames(2), kept3 },
        { "three good frames after damage", good + QByteArray(9, '\x11') + frames(3), kept3 + frames(3) },
    };
    for (const auto &c : cases) {
        const AdtsScan result = scan(c.bytes);
        EXPECT_EQ(kept(c.bytes, result), c.salvage) << c.name;
        EXPECT_EQ(result.validBytes, std::uint64_t(c.salvage.size())) << c.name;
        EXPECT_EQ(result.leftOutBytes(), std::uint64_t(c.bytes.size() - c.salvage.size())) << c.name;
        // Every kept run is whole frames: scanned alone, it keeps all of itself.
        const QByteArray salvage = kept(c.bytes, result);
        EXPECT_EQ(scan(salvage).validBytes, std::uint64_t(salvage.size())) << c.name;
        // Joining the runs must not create or hide a frame at the seams.
        EXPECT_EQ(scan(salvage).frames, result.frames) << c.name;
    }
}

// The two main messages differ in what the first bytes show. A correct beginning that ends too
// early has no whole frame, while a wrong beginning counts as damaged, even when it is a single
// byte. Two good frames after a bad first one do not rescue the data, since resuming takes three.
TEST(AdtsScan, RefusesDataWithNoFrameWorthKeeping)
{
    const std::string damaged = "녹음 중간에 손상되거나 지원하지 않는 ADTS 프레임이 있습니다.";
    const std::string none = "온전한 녹음 프레임이 없습니다.";
    const struct
    {
        const char *name;
        QByteArray bytes;
        std::string failure;
    } cases[] = {
        { "an empty file", QByteArray(), none },
        { "a partial first header", frame().left(5), none },
        { "a header only", frame().left(7), none },
        { "a first frame cut in its payload", frame().left(50), none },
        { "a first frame at 48 kHz", at48k + frames(2), damaged },
        { "a first stereo frame", stereo, damaged },
        { "a first frame with a CRC", withCrc, damaged },
        { "a first frame length of 7", lengthSeven + frames(2), "ADTS 프레임 길이가 올바르지 않습니다." },
        { "a wave file", QByteArray("RIFF\x24\x08\x00\x00WAVEfmt ", 16), damaged },
        { "a single stray byte", QByteArray(1, 'x'), damaged },
        { "zeroes only", QByteArray(300'000, '\0'), damaged },
    };
    for (const auto &c : cases)
        EXPECT_EQ(failureOf(c.bytes), c.failure) << c.name;

    // A negative count must end the scan with an error of its own, not pass for the end of the
    // data.
    const auto failingRead = [](std::uint64_t, std::uint8_t *, std::size_t) { return -1LL; };
    try {
        scanAdtsFrames(failingRead);
        ADD_FAILURE() << "a read error was ignored";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "녹음 파일 읽기에 실패했습니다.");
    }
}

TEST(AdtsScan, ResyncsAcrossTheBoundaryOfItsReadWindow)
{
    // Damage that ends just before the scan's read window does, with the frames after it spanning the edge.
    for (const qsizetype garbage : { 262'100, 262'144, 262'150, 262'400 }) {
        // The filler is shortened by the 434 bytes of the good frames, so the next frame starts
        // exactly at offset `garbage`. At 262'100 it covers bytes 262'100 to 262'206.
        const QByteArray good = frames(4);
        const QByteArray bytes = good + QByteArray(garbage - good.size(), '\x5a') + frames(6);
        const AdtsScan result = scan(bytes);
        // The fourth frame goes with the damage after it, and all six later frames must be found
        // again.
        EXPECT_EQ(result.frames, 3u + 6u) << garbage;
        EXPECT_EQ(kept(bytes, result), frames(3) + frames(6)) << garbage;
    }
}

} // namespace
