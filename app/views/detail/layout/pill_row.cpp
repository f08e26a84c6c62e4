/*
 * Works out the pill row's fade, scroll offset and reveal time from plain numbers, keeping no
 * state.
 */
#include "app/views/detail/layout/pill_row.h"

#include <algorithm>

namespace tavoni {

namespace {
constexpr double fadeSlack = 0.5;
constexpr int revealMs = 300;
} // namespace

bool pillRowFadesRight(double contentX, double contentWidth, double viewportWidth)
{
    const double maxX = std::max(0.0, contentWidth - viewportWidth);
    return maxX - contentX > fadeSlack;
}

double pillRowCentredX(double pillX, double pillWidth, double viewportWidth, double contentWidth)
{
    const double maxX = std::max(0.0, contentWidth - viewportWidth);
    // With a pill at 200 that is 60 wide, a viewport of 360 and content of 500, the offset is 230
    // - 180 = 50, within the range 0 to 140.
    return std::clamp(pillX + pillWidth / 2 - viewportWidth / 2, 0.0, maxX);
}

int pillRevealDuration(bool firstReveal, bool reducedMotion)
{
    return firstReveal || reducedMotion ? 0 : revealMs;
}

} // namespace tavoni
