/*
 * Turns a stream of scroll deltas into fold and unfold requests by keeping one running total per
 * direction. onUserDirection opens and closes the gate and onDelta does the adding; a step one way
 * clears the total of the other, so only an unbroken run reaches a threshold.
 */
#include "app/views/detail/player/player_shrink_accumulator.h"

#include <cmath>

namespace tavoni {

void PlayerShrinkAccumulator::onUserDirection(ScrollDirection direction)
{
    m_userActive = direction != ScrollDirection::idle;
    if (!m_userActive)
        reset();
}

void PlayerShrinkAccumulator::reset()
{
    m_downTotal = 0;
    m_upTotal = 0;
}

PlayerShrinkAction PlayerShrinkAccumulator::onDelta(bool atBottom, bool atTop, double delta)
{
    if (!m_userActive)
        return PlayerShrinkAction::none;
    // At either end the pill always opens: there is nothing more to read behind it.
    if (atTop || atBottom) {
        reset();
        return PlayerShrinkAction::expand;
    }
    if (delta > 0) {
        m_upTotal = 0;
        m_downTotal += delta;
        // Steps of 30 and 20 add up to 50, which passes 48 and folds; the total restarts at 0 and
        // the extra 2 are dropped.
        if (m_downTotal >= collapseAfter) {
            m_downTotal = 0;
            return PlayerShrinkAction::collapse;
        }
    } else if (delta < 0) {
        m_downTotal = 0;
        m_upTotal += std::abs(delta);
        if (m_upTotal >= expandAfter) {
            m_upTotal = 0;
            return PlayerShrinkAction::expand;
        }
    }
    return PlayerShrinkAction::none;
}

} // namespace tavoni
