/*
 * Divides an area between content and card using plain arithmetic, with no state kept between
 * calls. Sizes are first made finite and non-negative; then the card's share is fixed and the
 * content gets what is left.
 */
#include "app/views/onboarding/tour/intro_tour_slots.h"

#include <algorithm>
#include <cmath>

namespace tavoni {

namespace {

constexpr double introTourBottomShare = 0.6;
constexpr double introTourSideShare = 0.4;
constexpr double introTourSideMin = 280;
constexpr double introTourSideMax = 360;

double finiteOrZero(double value)
{
    // NaN and infinities become 0 too, so the std::clamp calls below never get an upper bound
    // under their lower one.
    return std::isfinite(value) ? std::max(0.0, value) : 0.0;
}

} // namespace

IntroTourSlots introTourSlots(IntroTourPlacement placement, QSizeF area, double cardHeight)
{
    const double width = finiteOrZero(area.width());
    const double height = finiteOrZero(area.height());
    switch (placement) {
    case IntroTourPlacement::bottom: {
        // With height 500 and a card asking for 400, the cap is 300, so the body keeps 200.
        const double card = std::min(finiteOrZero(cardHeight), introTourBottomShare * height);
        const double body = std::clamp(height - card, 0.0, height);
        return { QRectF(0, 0, width, body), QRectF(0, body, width, card) };
    }
    case IntroTourPlacement::side: {
        // The card keeps a readable width on a narrow window even when that leaves the content less.
        const double card = std::clamp(introTourSideShare * width, introTourSideMin, introTourSideMax);
        // Width 600 gives 240, raised to 280, and leaves 320. Below 280 the body stops at 0
        // instead of going negative.
        const double body = std::clamp(width - card, 0.0, width);
        return { QRectF(0, 0, body, height), QRectF(body, 0, card, height) };
    }
    case IntroTourPlacement::floating:
        break;
    }
    return { QRectF(0, 0, width, height), QRectF() };
}

} // namespace tavoni
