#pragma once

#include <QRectF>
#include <QSizeF>

namespace tavoni {

/// Where an action menu opens, relative to the window's overlay: its top-left corner and the room it may take
/// (the distances of the right and bottom limits from the overlay's right and bottom edges).
struct MenuPlacement
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    /// The menu opens above the anchor (there was no room below, and there is room above).
    bool above = false;

    friend bool operator==(const MenuPlacement &, const MenuPlacement &) = default;
};

/// The height a menu of `entries` rows, `dividers` of them with a divider before, is expected to take: 5 px of
/// margin above and below, 28 px a row, 9 px a divider. The menu is placed from this estimate before it exists.
double estimatedMenuHeight(int entries, int dividers);

/// Places a menu of `estimatedHeight` under the anchor (4 px below it), or above it (4 px over it) when it would
/// come closer than 8 px to the overlay's bottom edge and there is at least 8 px of room above. With room on
/// neither side it stays below; the popup itself then keeps on screen.
MenuPlacement placeActionMenu(const QRectF &anchor, const QSizeF &overlay, double estimatedHeight);

} // namespace tavoni
