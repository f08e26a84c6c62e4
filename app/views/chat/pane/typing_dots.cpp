/*
 * Computes a triangle wave per dot: dot 1 at cycle 0.4 gives t 0.5, opacity 1.0.
 */
#include "app/views/chat/pane/typing_dots.h"

#include <algorithm>

namespace tavoni {

double typingDotOpacity(double cycle, int dot)
{
    const double t = std::clamp(cycle - 0.2 * dot, 0.0, 0.4) / 0.4;
    const double lift = t < 0.5 ? 2 * t : 2 - 2 * t;
    return 0.3 + 0.7 * lift;
}

} // namespace tavoni
