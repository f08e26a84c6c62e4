#include "host/recording/adts_frames.h"

#include <stdexcept>

namespace tavoni {

namespace {

constexpr std::size_t kLargestFrame = 0x1FFF;

/// The outcome of checking a header of which `available` bytes (1 to 7) could be read.
enum class HeaderCheck {
    Valid,
    /// Too few bytes to judge: the data ended inside the header.
    Incomplete,
    BadHeader,
    BadLength,
};

HeaderCheck checkHeader(const std::uint8_t *h, std::size_t available, std::size_t *frameLength)
{
    if (h[0] != 0xFF)
        return HeaderCheck::BadHeader;
    if (available < 2)
        return HeaderCheck::Incomplete;
    // Either MPEG version bit is fine; layer 0 and no CRC are required.
    if ((h[1] & 0xF7) != 0xF1)
        return HeaderCheck::BadHeader;
    if (available < 3)
        return HeaderCheck::Incomplete;
    if ((h[2] & 0xC0) != 0x40 || (h[2] & 0x3C) != 0x10 || (h[2] & 0x01) != 0)
        return HeaderCheck::BadHeader;
    if (available < 4)
        return HeaderCheck::Incomplete;
    if ((h[3] & 0xC0) != 0x40)
        return HeaderCheck::BadHeader;
    if (available < kAdtsHeaderSize)
        return HeaderCheck::Incomplete;
    if ((h[6] & 0x03) != 0)
        return HeaderCheck::BadHeader;
    const std::size_t length = std::size_t(h[3] & 0x03) * 2048 + std::size_t(h[4]) * 8 + std::size_t(h[5]) / 32;
    if (length <= kAdtsHeaderSize)
        return HeaderCheck::BadLength;
    *frameLength = length;
    return HeaderCheck::Valid;
}

long long checkedRead(const AdtsRead &read, std::uint8_t *buffer, std::size_t size)
{
    const long long got = read(buffer, size);
    if (got < 0)
        throw std::runtime_error("녹음 파일 읽기에 실패했습니다.");
    return got;
}

} // namespace

bool writeAdtsHeader(std::uint8_t *header, std::size_t payloadSize)
{
    const std::size_t length = payloadSize + kAdtsHeaderSize;
    if (length > kLargestFrame)
        return false;
    header[0] = 0xFF;
    // Sync, MPEG-4, layer 0, no CRC.
    header[1] = 0xF1;
    // AAC LC (object type 2, stored as 1), sampling-frequency index 4 (44,100 Hz), channel configuration 1.
    header[2] = (1 << 6) | (4 << 2) | 0;
    header[3] = std::uint8_t((1 << 6) | (length >> 11));
    header[4] = std::uint8_t((length >> 3) & 0xFF);
    // Buffer fullness 0x7FF: variable bit rate.
    header[5] = std::uint8_t(((length & 0x07) << 5) | 0x1F);
    header[6] = 0xFC;
    return true;
}

AdtsScan scanAdtsFrames(const AdtsRead &read)
{
    AdtsScan scan;
    std::uint8_t header[kAdtsHeaderSize];
    std::uint8_t payload[4096];
    for (;;) {
        const long long got = checkedRead(read, header, kAdtsHeaderSize);
        if (got == 0)
            break;
        std::size_t frameLength = 0;
        const HeaderCheck check = checkHeader(header, std::size_t(got), &frameLength);
        if (check == HeaderCheck::Incomplete)
            break;
        if (check != HeaderCheck::Valid) {
            // A crash leaves zeroes or garbage after the last good frame, and damage in the middle cuts the
            // recording there: what came before is still the user's lecture and is kept. Only a capture that
            // does not even start as one is refused.
            if (scan.frames == 0) {
                if (check == HeaderCheck::BadLength)
                    throw std::runtime_error("ADTS 프레임 길이가 올바르지 않습니다.");
                throw std::runtime_error("녹음 중간에 손상되거나 지원하지 않는 ADTS 프레임이 있습니다.");
            }
            scan.damagedAt = scan.validBytes;
            break;
        }
        std::size_t remaining = frameLength - kAdtsHeaderSize;
        while (remaining > 0) {
            const std::size_t want = remaining < sizeof payload ? remaining : sizeof payload;
            const long long part = checkedRead(read, payload, want);
            remaining -= std::size_t(part);
            if (std::size_t(part) < want)
                break;
        }
        // A frame cut off by the end of the data is not counted.
        if (remaining > 0)
            break;
        scan.validBytes += frameLength;
        ++scan.frames;
    }
    if (scan.frames == 0)
        throw std::runtime_error("온전한 녹음 프레임이 없습니다.");
    return scan;
}

} // namespace tavoni
