#pragma once

#include "host/recording/capture_packet.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

struct SwrContext;

namespace tavoni {

class CaptureMixer;

/// One input's clock: averages its packets to mono, checks that the device's positions and times run on without
/// gaps, measures the device's real rate against the monotonic clock and resamples at a continuously corrected
/// ratio, so the input's samples land on the timeline where wall-clock time says they belong.
/// Runs on the recording worker only.
class AudioClock
{
public:
    /// The timeline's rate and the only packet rate accepted.
    static constexpr std::uint32_t kTimelineRate = 44'100;

    AudioClock();
    ~AudioClock();
    AudioClock(const AudioClock &) = delete;
    AudioClock &operator=(const AudioClock &) = delete;

    /// Forgets everything of the previous stretch: from now on only packets of `generation` are accepted, and
    /// the first of them is placed relative to `anchorTime` (the monotonic time of the start or resume), which is
    /// timeline position `startPosition`.
    void reset(std::uint64_t generation, Ticks100ns anchorTime, std::int64_t startPosition);

    /// Takes one packet and converts what it can into mixer slot `inputIndex`.
    void addPacket(const CapturePacket &packet, CaptureMixer &mixer, int inputIndex);

    /// Converts everything still pending as the end of the input and marks the input finished in the mixer.
    /// Called after the input was stopped and drained; a second call does nothing.
    void flushTail(CaptureMixer &mixer, int inputIndex);

    bool started() const { return m_started; }
    bool finished() const { return m_finished; }
    /// Timeline position of the next converted sample.
    std::int64_t outputPosition() const { return m_outputPosition; }
    /// Output samples per input sample the converter currently runs at.
    double ratio() const { return m_ratio; }

private:
    struct ConverterDeleter
    {
        void operator()(SwrContext *converter) const;
    };
    using Converter = std::unique_ptr<SwrContext, ConverterDeleter>;

    struct Observation
    {
        std::uint64_t devicePosition;
        Ticks100ns time;
    };

    void followDeviceClock(const CapturePacket &packet);
    void applyRatio();
    void convert(CaptureMixer &mixer, int inputIndex, bool final);
    void writeOutput(CaptureMixer &mixer, int inputIndex, int produced);
    double predictOutputPosition() const;

    Converter m_converter;
    std::vector<float> m_pending;
    std::deque<Observation> m_observations;
    std::uint64_t m_generation = 0;
    std::uint64_t m_nextDevicePosition = 0;
    Ticks100ns m_anchorTime = 0;
    std::int64_t m_startPosition = 0;
    Ticks100ns m_firstPacketTime = 0;
    Ticks100ns m_lastPacketTime = 0;
    std::int64_t m_outputPosition = 0;
    std::int64_t m_basePosition = 0;
    Ticks100ns m_lastCorrectionTime = 0;
    std::uint32_t m_deviceRate = 0;
    std::uint32_t m_lastPacketFrames = 0;
    double m_ratio = 1.0;
    /// The ratio the converter was last set to, so an unchanged ratio costs no call.
    double m_appliedRatio = 1.0;
    double m_correction = 0.0;
    bool m_started = false;
    bool m_finished = false;
    std::array<float, 4096> m_output {};
};

} // namespace tavoni
