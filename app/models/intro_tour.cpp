/*
 * Picks the tour panel's place from the screen size.
 */
#include "app/models/intro_tour.h"

namespace tavoni {

IntroTourPlacement introTourPlacementFor(QSizeF screen)
{
    // 800 by 500 gives side; 800 by 600 gives bottom.
    const bool lowAndWide = screen.width() > screen.height() && screen.height() < 600 && screen.width() >= 560;
    return lowAndWide ? IntroTourPlacement::side : IntroTourPlacement::bottom;
}

} // namespace tavoni
