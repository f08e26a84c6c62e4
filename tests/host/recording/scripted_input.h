#pragma once

// A scripted capture device for driving the clock, mixer and writer without a sound server: it plays a signal
// through a device clock that may run fast or slow against the monotonic clock, in packets as a capture stream
// delivers them. Header-only, shared by the tests, the crash-test child and the benchmark.

#include "host/recording/audio_backend.h"
#include "host/recording/audio_clock.h"
#include "host/recording/audio_error.h"
#include "host/recording/capture_input.h"
#include "host/recording/capture_mixer.h"
#include "host/recording/capture_packet.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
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

/// What a scripted sound server does, shared between the test and the recorder's worker: what each kind of input
/// plays and the troubles to cause. Flags may be flipped from the test while the worker runs.
struct ScriptedServer
{
    /// Tone of each kind of input: "microphone", "system", "application".
    std::map<std::string, double> frequencies { { "microphone", 440.0 }, { "system", 1000.0 },
        { "application", 660.0 } };
    float amplitude = 0.4f;
    std::vector<AudioMicrophone> microphones { { "mic", "스크립트 마이크" } };
    std::vector<AudioApplication> applications;
    /// Runs on the worker at the start of every listing: tests hold the worker there.
    std::function<void()> onList;

    std::atomic<bool> unreachable { false };
    std::atomic<bool> failStop { false };
    std::atomic<bool> stalled { false };
    std::atomic<bool> defaultChanged { false };
    std::atomic<int> connections { 0 };
    std::atomic<int> streamsOpen { 0 };
};

/// A capture stream that plays a tone in real time on the recorder's clock: a packet of 10 ms becomes readable once
/// the clock has passed its end.
class ScriptedStream final : public CaptureStream
{
public:
    ScriptedStream(std::shared_ptr<ScriptedServer> server, double frequency, bool followsDefault, MonotonicClock clock)
        : m_server(std::move(server))
        , m_followsDefault(followsDefault)
        , m_clock(std::move(clock))
    {
        m_input.signal = sine(frequency, m_server->amplitude);
        ++m_server->streamsOpen;
    }
    ~ScriptedStream() override { --m_server->streamsOpen; }

    void start(Ticks100ns anchorTime) override
    {
        m_input.firstFrameTime = anchorTime - std::llround(double(m_input.position) / m_input.trueRate() * kTicks);
        m_running = true;
    }
    void stop() override
    {
        if (m_server->failStop)
            throw AudioError(AudioErrorCode::IoError, audioErrorMessage("녹음 입력 정지 실패", 5));
        m_stoppedAt = m_clock();
        m_running = false;
    }
    void reset() override { }
    bool nextPacket(CapturePacket &packet) override
    {
        if (m_server->stalled)
            return false;
        const Ticks100ns limit = m_running ? m_clock() : m_stoppedAt;
        if (m_input.timeOf(m_input.position + m_input.framesPerPacket) > limit)
            return false;
        packet = m_input.next();
        return true;
    }
    bool followsDefault() const override { return m_followsDefault; }
    bool defaultUnchanged() override { return !m_server->defaultChanged; }

private:
    std::shared_ptr<ScriptedServer> m_server;
    bool m_followsDefault;
    MonotonicClock m_clock;
    ScriptedInput m_input;
    bool m_running = false;
    Ticks100ns m_stoppedAt = 0;
};

class ScriptedConnection final : public AudioConnection
{
public:
    ScriptedConnection(std::shared_ptr<ScriptedServer> server, MonotonicClock clock)
        : m_server(std::move(server))
        , m_clock(std::move(clock))
    {
        ++m_server->connections;
    }
    ~ScriptedConnection() override { --m_server->connections; }

    std::unique_ptr<CaptureStream> openMicrophone(const std::string &sourceId) override
    {
        if (!sourceId.empty() && sourceId != "mic")
            throw AudioError(AudioErrorCode::SourceUnavailable, audioErrorMessage("선택한 마이크가 없습니다", 5));
        return open("microphone", sourceId.empty());
    }
    std::unique_ptr<CaptureStream> openSystemAudio() override { return open("system", false); }
    std::unique_ptr<CaptureStream> openApplication(std::int64_t) override { return open("application", false); }

private:
    std::unique_ptr<CaptureStream> open(const std::string &kind, bool followsDefault)
    {
        return std::make_unique<ScriptedStream>(m_server, m_server->frequencies.at(kind), followsDefault, m_clock);
    }

    std::shared_ptr<ScriptedServer> m_server;
    MonotonicClock m_clock;
};

/// The recorder's sound server in tests that need none: tones on the monotonic clock.
class ScriptedBackend final : public AudioBackend
{
public:
    explicit ScriptedBackend(
        std::shared_ptr<ScriptedServer> server = std::make_shared<ScriptedServer>(), MonotonicClock clock = {})
        : m_server(std::move(server))
        , m_clock(clock ? std::move(clock) : MonotonicClock(monotonicNow100ns))
    {
    }

    AudioInputSources listInputSources(std::int64_t) override
    {
        if (m_server->onList)
            m_server->onList();
        if (m_server->unreachable)
            throw AudioError(AudioErrorCode::SourceUnavailable, audioErrorMessage("마이크 조회 실패", 6));
        return { m_server->microphones, m_server->applications, true };
    }
    std::unique_ptr<AudioConnection> connect() override
    {
        if (m_server->unreachable)
            throw AudioError(AudioErrorCode::SourceUnavailable, audioErrorMessage("오디오 장치 목록 실패", 6));
        return std::make_unique<ScriptedConnection>(m_server, m_clock);
    }

    ScriptedServer &server() { return *m_server; }

private:
    std::shared_ptr<ScriptedServer> m_server;
    MonotonicClock m_clock;
};

} // namespace tavoni::testing
