#pragma once

#include "app/widgets/list_scroll_events.h"

namespace tavoni {

/// What one step of a user's scrolling asks of the player pill.
enum class PlayerShrinkAction {
    none,
    collapse,
    expand,
};

/// Adds up how far the user has scrolled one way within one gesture, so the pill folds only after a deliberate
/// scroll down and opens after a smaller one up, and small wobbles do nothing.
class PlayerShrinkAccumulator
{
public:
    /// Logical pixels of scrolling down that fold the pill.
    static constexpr double collapseAfter = 48;
    /// Logical pixels of scrolling up that open it.
    static constexpr double expandAfter = 20;

    /// A forward or reverse direction starts a gesture; idle ends it and forgets the totals.
    void onUserDirection(ScrollDirection direction);
    void reset();
    /// `delta` in logical pixels, positive when the content moves up. Outside a user's gesture: none.
    PlayerShrinkAction onDelta(bool atBottom, bool atTop, double delta);

    bool userActive() const { return m_userActive; }
    double downTotal() const { return m_downTotal; }
    double upTotal() const { return m_upTotal; }

private:
    bool m_userActive = false;
    double m_downTotal = 0;
    double m_upTotal = 0;
};

} // namespace tavoni
