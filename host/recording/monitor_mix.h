#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace tavoni {

/// The sound of several monitors summed onto one timeline of 44,100 Hz stereo frames counted from the start of a
/// stretch. Each monitor is placed by the capture time of its first piece and then continues frame by frame;
/// nothing is placed before the frames already handed on, and what was captured before the stretch began is
/// dropped. Used on the recording worker only.
class MonitorMix
{
public:
    /// Where one monitor's next frame lands on the timeline.
    struct Place
    {
        bool placed = false;
        std::int64_t next = 0;
    };

    /// How far a monitor may trail the capture times of its pieces before it is placed by them again (50 ms):
    /// above their noise, far below the delay the mix is handed on with. A starved player's monitor loses a
    /// few frames in every hundred, so this is also the longest hole such a loss leaves.
    static constexpr std::int64_t kLargestTrail = 2'205;

    /// Forgets everything heard; the timeline starts again at frame 0.
    void restart();
    /// Adds `frames` interleaved stereo frames (null for a hole, which adds nothing) heard by the monitor at
    /// `place`, whose first frame was captured at timeline frame `capturedAt`.
    void add(Place &place, const std::int16_t *data, std::uint32_t frames, std::int64_t capturedAt);
    /// Hands on the next `frames` frames, silence where nothing was heard, clipped to 16 bits.
    std::vector<std::int16_t> take(std::uint32_t frames);
    /// Frames handed on since the restart.
    std::int64_t emitted() const { return m_emitted; }

private:
    /// Summed interleaved samples from the first frame not yet handed on.
    std::deque<float> m_mix;
    std::int64_t m_emitted = 0;
};

} // namespace tavoni
