#include "host/recording/adts_frames.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

using namespace tavoni;

/// A frame with a valid header and `payload` zero bytes.
QByteArray frame(std::size_t payload = 100)
{
    QByteArray bytes(qsizetype(kAdtsHeaderSize + payload), '\0');
    EXPECT_TRUE(writeAdtsHeader(reinterpret_cast<std::uint8_t *>(bytes.data()), payload));
    return bytes;
}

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

AdtsScan scan(const QByteArray &bytes)
{
    qsizetype at = 0;
    return scanAdtsFrames([&](std::uint8_t *out, std::size_t size) {
        const qsizetype take = std::min<qsizetype>(qsizetype(size), bytes.size() - at);
        std::copy_n(bytes.constData() + at, take, reinterpret_cast<char *>(out));
        at += take;
        return static_cast<long long>(take);
    });
}

std::string failureOf(const QByteArray &bytes)
{
    try {
        scan(bytes);
    } catch (const std::exception &error) {
        return error.what();
    }
    return {};
}

const QByteArray mpeg2 = alteredFrame([](QByteArray &b) { b[1] = char(0xF9); });
const QByteArray at48k = alteredFrame([](QByteArray &b) { b[2] = char((b[2] & ~0x3C) | (3 << 2)); });
const QByteArray stereo = alteredFrame([](QByteArray &b) { b[3] = char((b[3] & 0x3F) | 0x80); });
const QByteArray withCrc = alteredFrame([](QByteArray &b) { b[1] = char(0xF0); });
const QByteArray mainProfile = alteredFrame([](QByteArray &b) { b[2] = char(b[2] & 0x3F); });
const QByteArray twoBlocks = alteredFrame([](QByteArray &b) { b[6] = char(b[6] | 0x01); });
const QByteArray lengthSeven = [] {
    QByteArray b = frame(0);
    return b;
}();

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
        EXPECT_FALSE(result.damagedAt) << c.name;
    }
    EXPECT_EQ(adtsDurationMs(10), 232u);
}

TEST(AdtsScan, KeepsTheValidFramesBeforeDamageAndSaysWhereItStopped)
{
    const QByteArray good = frames(3);
    const struct
    {
        const char *name;
        QByteArray tail;
    } cases[] = {
        { "zeroes after a power cut", QByteArray(4096, '\0') },
        { "one stray byte", QByteArray(1, 'x') },
        { "garbage", QByteArray("this is not audio at all") },
        { "a frame at 48 kHz", at48k },
        { "a stereo frame", stereo },
        { "a frame with a CRC", withCrc },
        { "another profile", mainProfile },
        { "two raw blocks in a frame", twoBlocks },
        { "a frame length of 7", lengthSeven },
        { "damage followed by good frames", QByteArray(9, '\x11') + frames(5) },
    };
    for (const auto &c : cases) {
        const AdtsScan result = scan(good + c.tail);
        EXPECT_EQ(result.frames, 3u) << c.name;
        EXPECT_EQ(result.validBytes, std::uint64_t(good.size())) << c.name;
        EXPECT_EQ(result.damagedAt, std::optional<std::uint64_t>(good.size())) << c.name;
    }
}

TEST(AdtsScan, RefusesACaptureThatDoesNotStartWithAValidFrame)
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
        { "a first frame cut in its payload", frame().left(50), none },
        { "a first frame at 48 kHz", at48k + frames(2), damaged },
        { "a first stereo frame", stereo, damaged },
        { "a first frame with a CRC", withCrc, damaged },
        { "a first frame length of 7", lengthSeven + frames(2), "ADTS 프레임 길이가 올바르지 않습니다." },
        { "a wave file", QByteArray("RIFF\x24\x08\x00\x00WAVEfmt ", 16), damaged },
        { "a single stray byte", QByteArray(1, 'x'), damaged },
    };
    for (const auto &c : cases)
        EXPECT_EQ(failureOf(c.bytes), c.failure) << c.name;

    const auto failingRead = [](std::uint8_t *, std::size_t) { return -1LL; };
    try {
        scanAdtsFrames(failingRead);
        ADD_FAILURE() << "a read error was ignored";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "녹음 파일 읽기에 실패했습니다.");
    }
}

} // namespace
