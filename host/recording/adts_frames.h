#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace tavoni {

/// Length of the frame header the capture uses: no CRC, so 7 bytes.
inline constexpr std::size_t kAdtsHeaderSize = 7;
/// Samples in one frame of the capture.
inline constexpr std::uint64_t kSamplesPerAdtsFrame = 1024;

/// Writes the header of one frame of `payloadSize` bytes in the only form the capture holds: AAC LC, 44,100 Hz,
/// mono, no CRC, one raw data block. False when the frame would not fit the header's 13-bit length.
bool writeAdtsHeader(std::uint8_t *header, std::size_t payloadSize);

/// Milliseconds of audio in `frames` frames (integer division, as the snapshot reports it).
inline constexpr std::uint64_t adtsDurationMs(std::uint64_t frames)
{
    return frames * 1'024'000 / 44'100;
}

/// Where a scan of a capture ended.
struct AdtsScan
{
    /// Bytes of the complete valid frames from the start.
    std::uint64_t validBytes = 0;
    std::uint64_t frames = 0;
    /// Set when the scan stopped at a header that breaks the rules (zeroes after a power cut, garbage, damage in
    /// the middle) rather than at the end of the data: the offset of that header. Everything from there on is
    /// left out of a salvage.
    std::optional<std::uint64_t> damagedAt;
};

/// Reads what it can into `buffer` (at most `size` bytes) and returns how much it read: fewer than asked only at
/// the end of the data, a negative number on a read error.
using AdtsRead = std::function<long long(std::uint8_t *buffer, std::size_t size)>;

/// Reads a capture from its start. The longest run of valid frames from the start counts; a cut-off last frame
/// is not counted. Fails with a plain runtime error when the data cannot be read, when the very first header
/// breaks the rules, or when no complete frame is found.
AdtsScan scanAdtsFrames(const AdtsRead &read);

} // namespace tavoni
