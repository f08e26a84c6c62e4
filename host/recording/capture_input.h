#pragma once

#include "host/recording/audio_backend.h"
#include "host/recording/audio_clock.h"

#include <functional>
#include <memory>

namespace tavoni {

/// The recorder's monotonic clock in 100-ns ticks; tests hand their own.
using MonotonicClock = std::function<Ticks100ns()>;

/// CLOCK_MONOTONIC in 100-ns ticks: the time base of every packet and of the timeline's anchor.
Ticks100ns monotonicNow100ns();

/// One input of a recording: a capture stream with its own clock, read into one slot of the mixer. Watches the
/// stream for the two silent failures a stream does not report itself: a changed default source and a stream that
/// stopped delivering. Runs on the recording worker only.
class CaptureInput
{
public:
    /// A stream that delivers nothing for longer than this while running has stalled.
    static constexpr Ticks100ns kStallLimit = 3 * kTicksPerSecond;
    /// How often the default source is looked at, at most.
    static constexpr Ticks100ns kDefaultCheckEvery = kTicksPerSecond;

    CaptureInput(std::unique_ptr<CaptureStream> stream, MonotonicClock clock);
    /// Stops a running stream, ignoring failures.
    ~CaptureInput();
    CaptureInput(const CaptureInput &) = delete;
    CaptureInput &operator=(const CaptureInput &) = delete;

    /// Starts a new stretch whose first sample is timeline position `startPosition` at `anchorTime`.
    void start(Ticks100ns anchorTime, std::int64_t startPosition);
    /// Reads every waiting packet into the mixer; fails when the default source changed or the stream stalled.
    void pump(CaptureMixer &mixer, int inputIndex);
    /// Stops a running stream; a stopped one is left alone.
    void stop();
    /// Drops what the stopped stream still holds.
    void resetBuffer();
    /// Ends the stretch in the mixer after the stopped stream was drained.
    void flushTail(CaptureMixer &mixer, int inputIndex);

    bool started() const { return m_started; }

private:
    std::unique_ptr<CaptureStream> m_stream;
    MonotonicClock m_clock;
    AudioClock m_audioClock;
    bool m_started = false;
    Ticks100ns m_lastFrameTime = 0;
    Ticks100ns m_lastDefaultCheck = 0;
    std::uint64_t m_generation = 0;
};

} // namespace tavoni
