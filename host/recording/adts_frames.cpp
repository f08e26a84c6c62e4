#include "host/recording/adts_frames.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>

namespace tavoni {

namespace {

constexpr std::size_t kLargestFrame = 0x1FFF;
constexpr std::size_t kWindow = 256 * 1024;
/// How far back of the asked offset a window starts: a resync that looked two frames ahead then returns to the
/// byte after its candidate without reading again.
constexpr std::uint64_t kWindowBacklog = 2 * kLargestFrame;

/// The outcome of checking the header at an offset.
enum class HeaderCheck {
    Valid,
    /// The data ends inside the header and what is there agrees with the rules.
    Incomplete,
    /// The data ends right there.
    End,
    BadHeader,
    BadLength,
};

struct Header
{
    HeaderCheck check = HeaderCheck::End;
    std::size_t length = 0;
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

/// Serves the scan's small reads from large reads of the data. A scan moves forward but looks up to two frames
/// ahead while it resyncs, so a window keeps some bytes before the offset it was filled for.
class ByteWindow
{
public:
    explicit ByteWindow(const AdtsReadAt &read)
        : m_read(read)
        , m_buffer(kWindow)
    {
    }

    /// Up to `size` bytes at `offset` (a few, far fewer than a window); fewer only where the data ends.
    std::span<const std::uint8_t> at(std::uint64_t offset, std::size_t size)
    {
        if (offset < m_start || (!m_atEnd && offset + size > end()))
            fill(offset >= kWindowBacklog ? offset - kWindowBacklog : 0);
        if (offset >= end())
            return {};
        return { m_buffer.data() + (offset - m_start), std::size_t(std::min<std::uint64_t>(size, end() - offset)) };
    }

    /// The next byte 0xFF at or after `offset`, where every header starts; none when the data ends first.
    std::optional<std::uint64_t> nextSync(std::uint64_t offset)
    {
        for (;;) {
            if (offset < m_start || offset >= end()) {
                if (m_atEnd && offset >= m_start)
                    return std::nullopt;
                fill(offset);
            }
            const std::uint8_t *from = m_buffer.data() + (offset - m_start);
            const auto *found = static_cast<const std::uint8_t *>(std::memchr(from, 0xFF, end() - offset));
            if (found)
                return offset + std::uint64_t(found - from);
            offset = end();
        }
    }

    /// Where the data ends, reading to there when the scan stopped before.
    std::uint64_t dataEnd()
    {
        while (!m_atEnd)
            fill(end());
        return end();
    }

private:
    std::uint64_t end() const { return m_start + m_length; }

    void fill(std::uint64_t start)
    {
        const long long got = m_read(start, m_buffer.data(), m_buffer.size());
        if (got < 0)
            throw std::runtime_error("녹음 파일 읽기에 실패했습니다.");
        m_start = start;
        m_length = std::size_t(got);
        m_atEnd = m_length < m_buffer.size();
    }

    const AdtsReadAt &m_read;
    std::vector<std::uint8_t> m_buffer;
    std::uint64_t m_start = 0;
    std::size_t m_length = 0;
    bool m_atEnd = false;
};

Header headerAt(ByteWindow &data, std::uint64_t offset)
{
    const std::span<const std::uint8_t> bytes = data.at(offset, kAdtsHeaderSize);
    Header header;
    if (!bytes.empty())
        header.check = checkHeader(bytes.data(), bytes.size(), &header.length);
    return header;
}

/// True when the frame at `offset` is complete and followed by a valid header or by the end of the data.
bool trusted(ByteWindow &data, std::uint64_t offset, const Header &header)
{
    if (header.check != HeaderCheck::Valid || data.at(offset + header.length - 1, 1).empty())
        return false;
    const HeaderCheck next = headerAt(data, offset + header.length).check;
    return next == HeaderCheck::Valid || next == HeaderCheck::Incomplete || next == HeaderCheck::End;
}

/// True when `kAdtsResyncHeaders` valid headers follow one another from `offset`: chance makes one header out
/// of garbage now and then, never a chain whose lengths all point at the next.
bool runStartsAt(ByteWindow &data, std::uint64_t offset)
{
    for (int i = 0; i < kAdtsResyncHeaders; ++i) {
        const Header header = headerAt(data, offset);
        if (header.check != HeaderCheck::Valid)
            return false;
        offset += header.length;
    }
    return true;
}

std::optional<std::uint64_t> resync(ByteWindow &data, std::uint64_t from)
{
    for (std::optional<std::uint64_t> candidate = data.nextSync(from); candidate;
         candidate = data.nextSync(*candidate + 1)) {
        if (runStartsAt(data, *candidate))
            return candidate;
    }
    return std::nullopt;
}

void keep(AdtsScan &scan, std::uint64_t offset, std::size_t length)
{
    if (scan.runs.empty() || scan.runs.back().offset + scan.runs.back().bytes != offset)
        scan.runs.push_back({ offset, 0, 0 });
    scan.runs.back().bytes += length;
    ++scan.runs.back().frames;
    scan.validBytes += length;
    ++scan.frames;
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

AdtsScan scanAdtsFrames(const AdtsReadAt &read)
{
    ByteWindow data(read);
    AdtsScan scan;
    const HeaderCheck first = headerAt(data, 0).check;
    for (std::uint64_t offset = 0;;) {
        const Header header = headerAt(data, offset);
        if (header.check == HeaderCheck::End)
            break;
        if (trusted(data, offset, header)) {
            keep(scan, offset, header.length);
            offset += header.length;
            continue;
        }
        // Damage, garbage, a frame whose neighbour is damaged, or a cut-off last frame: what follows may still
        // be the user's lecture.
        const std::optional<std::uint64_t> resumed = resync(data, offset + 1);
        if (!resumed)
            break;
        offset = *resumed;
    }
    scan.dataBytes = data.dataEnd();
    if (scan.frames == 0) {
        if (first == HeaderCheck::BadLength)
            throw std::runtime_error("ADTS 프레임 길이가 올바르지 않습니다.");
        if (first == HeaderCheck::BadHeader)
            throw std::runtime_error("녹음 중간에 손상되거나 지원하지 않는 ADTS 프레임이 있습니다.");
        throw std::runtime_error("온전한 녹음 프레임이 없습니다.");
    }
    return scan;
}

} // namespace tavoni
