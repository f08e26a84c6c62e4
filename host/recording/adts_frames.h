#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tavoni {

/// Length of the frame header the capture uses: no CRC, so 7 bytes.
inline constexpr std::size_t kAdtsHeaderSize = 7;
/// Samples in one frame of the capture.
inline constexpr std::uint64_t kSamplesPerAdtsFrame = 1024;
/// Valid headers in a row that a scan must find before it trusts the data again after damage.
inline constexpr int kAdtsResyncHeaders = 3;

/// Writes the header of one frame of `payloadSize` bytes in the only form the capture holds: AAC LC, 44,100 Hz,
/// mono, no CRC, one raw data block. False when the frame would not fit the header's 13-bit length.
bool writeAdtsHeader(std::uint8_t *header, std::size_t payloadSize);

/// Milliseconds of audio in `frames` frames (integer division, as the snapshot reports it).
inline constexpr std::uint64_t adtsDurationMs(std::uint64_t frames)
{
    return frames * 1'024'000 / 44'100;
}

/// Consecutive frames of the data that a scan keeps.
struct AdtsRun
{
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
    std::uint64_t frames = 0;

    bool operator==(const AdtsRun &) const = default;
};

/// What a scan keeps of the data: the runs of trusted frames in order, which together make the salvage.
struct AdtsScan
{
    std::vector<AdtsRun> runs;
    /// Sums over the runs.
    std::uint64_t validBytes = 0;
    std::uint64_t frames = 0;
    /// Length of the whole data, up to where reading it ended.
    std::uint64_t dataBytes = 0;

    /// Bytes of the data that are in no run: damage, frames next to it, a cut-off last frame.
    std::uint64_t leftOutBytes() const { return dataBytes - validBytes; }
};

/// Reads what it can of the data at `offset` into `buffer` (at most `size` bytes) and returns how much it read:
/// fewer than asked only at the end of the data, a negative number on a read error.
using AdtsReadAt = std::function<long long(std::uint64_t offset, std::uint8_t *buffer, std::size_t size)>;

/// Finds the frames of a capture worth keeping. A frame is kept when its header is valid, it is complete, and the
/// next valid header or the end of the data follows it; a frame followed by anything else is left out, since its
/// own length field may be what was damaged. After damage the scan resumes at the next run of three consecutive
/// valid headers, so a bad spot in the middle costs only the frames around it. Fails with a plain runtime error
/// when the data cannot be read or when no frame is kept; the text then says what the data starts with.
AdtsScan scanAdtsFrames(const AdtsReadAt &read);

} // namespace tavoni
