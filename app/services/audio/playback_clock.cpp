#include "app/services/audio/playback_clock.h"

#include <algorithm>
#include <cmath>

namespace tavoni {

void PlaybackClock::reset(Ms position, Ms now)
{
    m_anchor = position;
    m_anchoredAt = now;
    m_movedAt = now;
    m_lastReading.reset();
}

void PlaybackClock::read(Ms backend, Ms now)
{
    if (m_lastReading == backend)
        return;
    const bool first = !m_lastReading;
    m_lastReading = backend;
    // A reading that lags what the clock already showed would make the position step back; the clock holds
    // still instead until the reading passes it.
    const Ms shown = carried(now);
    m_anchor = !first && m_sounding && backend < shown ? shown : backend;
    m_anchoredAt = now;
    m_movedAt = now;
}

void PlaybackClock::setSounding(bool sounding, Ms now)
{
    if (sounding == m_sounding)
        return;
    m_anchor = carried(now);
    m_anchoredAt = now;
    m_movedAt = now;
    m_sounding = sounding;
}

void PlaybackClock::setRate(double rate, Ms now)
{
    m_anchor = carried(now);
    m_anchoredAt = now;
    m_rate = rate;
}

PlaybackClock::Ms PlaybackClock::carried(Ms now) const
{
    if (!m_sounding || now - m_movedAt <= kStillReading)
        return m_anchor;
    return m_anchor + Ms(std::llround(double((now - m_anchoredAt).count()) * m_rate));
}

PlaybackClock::Ms PlaybackClock::position(Ms now, std::optional<Ms> duration) const
{
    const Ms at = carried(now);
    return duration && *duration > Ms(0) ? std::min(at, *duration) : at;
}

} // namespace tavoni
