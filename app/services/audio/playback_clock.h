#pragma once

#include <chrono>
#include <optional>

namespace tavoni {

/// The playback position as the user hears it. The media backend's own reading can stand still for seconds right
/// after playback starts while the sound already plays (GStreamer's position query fails until its pipeline has
/// settled, then the reading leaps to where the sound is). While sound comes out and the reading stands still, the
/// clock carries the last reading on at the playback rate; a reading that moves is believed at once.
///
/// Times are milliseconds of a monotonic clock the owner reads; positions are milliseconds into the media.
class PlaybackClock
{
public:
    using Ms = std::chrono::milliseconds;

    /// How long a reading may stand still while sound comes out before the clock carries it on: longer than the
    /// backend's own reporting period, so a backend that reports keeps the say.
    static constexpr Ms kStillReading { 200 };

    /// Starts over at `position` (a new source, a stop, a seek); the next reading is believed whatever it says.
    void reset(Ms position, Ms now);
    /// The backend's reading at `now`.
    void read(Ms backend, Ms now);
    /// Whether sound comes out: playing, with playable data.
    void setSounding(bool sounding, Ms now);
    void setRate(double rate, Ms now);

    /// The position at `now`, never past `duration` when that is known.
    Ms position(Ms now, std::optional<Ms> duration) const;

private:
    Ms carried(Ms now) const;

    /// The position the clock carries on from, and since when.
    Ms m_anchor { 0 };
    Ms m_anchoredAt { 0 };
    /// When the reading last moved (or playback started or stopped): the clock waits a while from there.
    Ms m_movedAt { 0 };
    std::optional<Ms> m_lastReading;
    bool m_sounding = false;
    double m_rate = 1.0;
};

} // namespace tavoni
