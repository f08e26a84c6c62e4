/*
 * Cleans a start position and holds reports back until one lands near the start.
 */
#include "app/widgets/video/youtube_start_gate.h"

#include <cmath>

namespace tavoni {

double youtubePlayerStart(double seconds)
{
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

YoutubeStartGate::YoutubeStartGate(double startSeconds)
    : m_startSeconds(startSeconds)
    , m_open(startSeconds <= tolerance)
{
}

bool YoutubeStartGate::accept(double position)
{
    // From start 60, 0 is refused, 58.5 opens the gate, then even 0 passes.
    if (!m_open && std::abs(position - m_startSeconds) <= tolerance)
        m_open = true;
    return m_open;
}

} // namespace tavoni
