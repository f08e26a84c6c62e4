/*
 * Estimates a menu's height from its rows and dividers, and picks the side of the anchor where a
 * menu of such a height fits.
 */
#include "app/widgets/menu_placement.h"

#include "app/widgets/app_menu_style.h"

namespace tavoni {

namespace {

constexpr double kVerticalMargins = 10;
constexpr double kDividerHeight = 9;
constexpr double kAnchorGap = 4;
constexpr double kEdgeRoom = 8;

} // namespace

double estimatedMenuHeight(int entries, int dividers)
{
    return kVerticalMargins + entries * AppMenuStyle::kRowHeight + dividers * kDividerHeight;
}

MenuPlacement placeActionMenu(const QRectF &anchor, const QSizeF &overlay, double estimatedHeight)
{
    MenuPlacement placement;
    double top = anchor.bottom() + kAnchorGap;
    // Overlay height 600, anchor from 560 to 590, menu 100: 594 + 100 passes 592, and 560 - 4 -
    // 100 = 456 leaves enough room, so the menu opens above at 456.
    if (top + estimatedHeight > overlay.height() - kEdgeRoom) {
        const double above = anchor.top() - kAnchorGap - estimatedHeight;
        if (above >= kEdgeRoom) {
            top = above;
            placement.above = true;
        }
    }
    placement.left = anchor.left();
    placement.top = top;
    placement.right = overlay.width() - anchor.right();
    placement.bottom = overlay.height() - top;
    return placement;
}

} // namespace tavoni
