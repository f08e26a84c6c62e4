#include "app/widgets/menu_placement.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(MenuPlacementTest, EstimatesMarginsRowsAndDividers)
{
    EXPECT_EQ(estimatedMenuHeight(5, 1), 159); // 10 + 140 + 9
    EXPECT_EQ(estimatedMenuHeight(1, 0), 38);
    EXPECT_EQ(estimatedMenuHeight(0, 0), 10);
}

TEST(MenuPlacementTest, OpensBelowOrAboveTheAnchor)
{
    const QSizeF overlay(800, 600);
    const double height = 159;
    struct Case
    {
        const char *name;
        QRectF anchor;
        double top;
        bool above;
    } cases[] = {
        { "room below", QRectF(100, 100, 40, 30), 134, false },
        // 450 + 4 + 159 = 613 > 592: no room below; 400 - 4 - 159 = 237 above.
        { "near the bottom opens above", QRectF(100, 400, 40, 50), 237, true },
        // Exactly touching the 8 px margin still fits: the test is strictly greater.
        { "bottom + 4 + estimate == height - 8 stays below", QRectF(100, 400, 40, 29), 433, false },
        { "one pixel more opens above", QRectF(100, 400, 40, 30), 237, true },
        // No room above either (above < 8): it stays below and the popup keeps itself on screen.
        { "no room either side", QRectF(100, 160, 40, 400), 564, false },
        { "above exactly 8 is room", QRectF(100, 171, 40, 400), 8, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MenuPlacement placement = placeActionMenu(c.anchor, overlay, height);
        EXPECT_DOUBLE_EQ(placement.top, c.top);
        EXPECT_EQ(placement.above, c.above);
        EXPECT_DOUBLE_EQ(placement.left, c.anchor.left());
        EXPECT_DOUBLE_EQ(placement.right, overlay.width() - c.anchor.right());
        EXPECT_DOUBLE_EQ(placement.bottom, overlay.height() - c.top);
    }
}

} // namespace
} // namespace tavoni
