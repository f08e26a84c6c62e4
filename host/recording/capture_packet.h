#pragma once

#include <cstdint>
#include <vector>

namespace tavoni {

/// Monotonic time as the capture devices and the recorder's timeline count it: 100-ns ticks.
using Ticks100ns = std::int64_t;
inline constexpr Ticks100ns kTicksPerSecond = 10'000'000;
inline constexpr Ticks100ns kTicksPerMillisecond = 10'000;

/// One packet as a capture input read it from its device: interleaved float samples with the device's own
/// frame position and the monotonic time of the first frame, so the clock can place it on the timeline.
struct CapturePacket
{
    /// Bits of `flags`, as the device reports them.
    static constexpr std::uint32_t kDataDiscontinuity = 0x1;
    static constexpr std::uint32_t kSilent = 0x2;
    static constexpr std::uint32_t kTimestampError = 0x4;

    /// frames x channels values in [-1, 1); empty when the packet is silent.
    std::vector<float> samples;
    std::uint32_t frames = 0;
    std::uint32_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t flags = 0;
    /// Device frame position of the first frame.
    std::uint64_t devicePosition = 0;
    /// The input's start count when the packet was read; packets of an earlier start are refused.
    std::uint64_t generation = 0;
    /// Monotonic time of the first frame.
    Ticks100ns time = 0;
};

} // namespace tavoni
