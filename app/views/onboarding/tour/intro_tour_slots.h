#pragma once

#include "app/models/intro_tour.h"

#include <QRectF>
#include <QSizeF>

namespace tavoni {

/// Where the detail screen's content and the tour's card go in an area: the card docked below or beside the
/// content, or (floating) taking no room at all.
struct IntroTourSlots
{
    QRectF body;
    QRectF card;
};

/// The two slots in `area` for `placement`, the card `cardHeight` high when it may take its own height: below the
/// content it takes the whole width and at most 0.6 of the height; beside it, 0.4 of the width but no less than
/// 280 and no more than 360, and the whole height.
IntroTourSlots introTourSlots(IntroTourPlacement placement, QSizeF area, double cardHeight);

} // namespace tavoni
