#pragma once

// A scripted capture device for driving the clock, mixer and writer without a sound server: it plays a signal
// through a device clock that may run fast or slow against the monotonic clock, in packets as a capture stream
// delivers them. Header-only, shared by the tests, the crash-test child and the benchmark.

#include "host/recording/audio_clock.h"
#include "host/recording/capture_mixer.h"
#include "host/recording/capture_packet.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tavoni::testing {

inline constexpr double kTicks = 10'000'000.0;

/// Fills `frames` interleaved frames starting at device frame `first`, for a device whose true rate is `rate`.
using SignalFill
    = std::function<void(std::uint64_t first, std::uint32_t frames, std::uint32_t channels, double rate, float *out)>;

/// A sine of `frequency` Hz and `amplitude` on every channel, as a device with a true rate of `rate` captures it.
inline SignalFill sine(double frequency, float amplitude)
{
    return [=](std::uint64_t first, std::uint32_t frames, std::uint32_t channels, double rate, float *out) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            const double t = double(first + i) / rate;
            const float value = amplitude * float(std::sin(2.0 * M_PI * frequency * t));
            for (std::uint32_t c = 0; c < channels; ++c)
                *out++ = value;
        }
    };
}

/// Recorded interleaved samples, played frame by frame, then silence.
inline SignalFill recording(std::shared_ptr<const std::vector<float>> samples)
{
    return [samples](std::uint64_t first, std::uint32_t frames, std::uint32_t channels, double, float *out) {
        for (std::uint64_t i = first * channels; i < (first + frames) * channels; ++i)
            *out++ = i < samples->size() ? (*samples)[i] : 0.0f;
    };
}

struct ScriptedInput
{
    SignalFill signal;
    /// How far the device clock is off, in parts per million: +100 delivers 100 ppm more frames per second.
    double ppm = 0.0;
    std::uint32_t framesPerPacket = 441;
    std::uint32_t channels = 2;
    /// Monotonic time of the device's first frame (100 ns).
    std::int64_t firstFrameTime = 0;
    std::uint64_t generation = 1;
    std::uint64_t position = 0;

    double trueRate() const { return 44'100.0 * (1.0 + ppm * 1e-6); }
    std::int64_t timeOf(std::uint64_t frame) const
    {
        return firstFrameTime + std::llround(double(frame) / trueRate() * kTicks);
    }
    /// Time of the next packet's first frame.
    std::int64_t nextTime() const { return timeOf(position); }

    CapturePacket next()
    {
        CapturePacket packet;
        packet.frames = framesPerPacket;
        packet.channels = channels;
        packet.sampleRate = 44'100;
        packet.devicePosition = position;
        packet.generation = generation;
        packet.time = nextTime();
        packet.samples.resize(std::size_t(framesPerPacket) * channels);
        signal(position, framesPerPacket, channels, trueRate(), packet.samples.data());
        position += framesPerPacket;
        return packet;
    }
};

/// Clocks and a mixer fed by scripted inputs in time order, with the mix taken in 10 ms chunks as the
/// recorder's encoder step does, and handed to `sink`.
class ScriptedCapture
{
public:
    using Sink = std::function<void(std::span<const std::int16_t>)>;

    ScriptedCapture(std::vector<ScriptedInput> inputs, std::int64_t anchorTime, Sink sink)
        : m_inputs(std::move(inputs))
        , m_sink(std::move(sink))
    {
        for (std::size_t i = 0; i < m_inputs.size(); ++i) {
            m_clocks.push_back(std::make_unique<AudioClock>());
            m_clocks.back()->reset(m_inputs[i].generation, anchorTime, 0);
        }
        m_mixer.reset(0, int(m_inputs.size()));
    }

    /// Delivers every packet that starts before `time`, the earliest first.
    void runUntil(std::int64_t time)
    {
        for (;;) {
            std::size_t earliest = m_inputs.size();
            for (std::size_t i = 0; i < m_inputs.size(); ++i) {
                if (m_inputs[i].nextTime() < time
                    && (earliest == m_inputs.size() || m_inputs[i].nextTime() < m_inputs[earliest].nextTime()))
                    earliest = i;
            }
            if (earliest == m_inputs.size())
                return;
            m_clocks[earliest]->addPacket(m_inputs[earliest].next(), m_mixer, int(earliest));
            takeConfirmed();
        }
    }

    /// Ends every input as a stop does, and takes the rest of the mix.
    void finish()
    {
        for (std::size_t i = 0; i < m_clocks.size(); ++i)
            m_clocks[i]->flushTail(m_mixer, int(i));
        takeConfirmed();
    }

    void takeConfirmed()
    {
        const std::int64_t confirmed = m_mixer.confirmedPosition();
        while (m_mixer.takenPosition() < confirmed) {
            const std::vector<std::int16_t> chunk
                = m_mixer.take(std::min<std::int64_t>(441, confirmed - m_mixer.takenPosition()));
            m_sink(chunk);
        }
    }

    AudioClock &clock(std::size_t i) { return *m_clocks[i]; }
    const ScriptedInput &input(std::size_t i) const { return m_inputs[i]; }
    CaptureMixer &mixer() { return m_mixer; }

private:
    std::vector<ScriptedInput> m_inputs;
    std::vector<std::unique_ptr<AudioClock>> m_clocks;
    CaptureMixer m_mixer;
    Sink m_sink;
};

} // namespace tavoni::testing
