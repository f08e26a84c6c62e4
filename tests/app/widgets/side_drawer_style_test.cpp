/*
 * Checks the arithmetic behind a side drawer with plain values and no window: which press and
 * release pairs count as a tap, when such a tap dismisses a companion drawer, and where the panel
 * lies as it opens. The barrier cases add the place of the press to the tap rule. The barrier
 * colour of each role is checked at the end.
 */
#include "app/widgets/app_side_drawer_style.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(AppSideDrawerStyleTest, APressThatWandersTenPixelsOrMoreIsNoTap)
{
    // The distance is measured in a straight line, not per axis: (107, 107) is about 9.9 px from
    // the press and passes, while (108, 108) is about 11.3 px away and fails.
    struct Case
    {
        const char *name;
        QPointF released;
        bool tap;
    } cases[] = {
        { "still", { 100, 100 }, true },
        { "just inside", { 109.9, 100 }, true },
        { "diagonal inside", { 107, 107 }, true },
        { "exactly the slop", { 100, 110 }, false },
        { "diagonal beyond", { 108, 108 }, false },
        { "backwards beyond", { 80, 100 }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(appSideDrawerIsTap({ 100, 100 }, c.released), c.tap);
    }
}

TEST(AppSideDrawerStyleTest, OnlyATapThatWentDownBesideThePanelClosesACompanionDrawer)
{
    // The panel covers x from 400 to 600, and x = 400 already counts as on it. The press decides:
    // going down at 405 and up at 398 is short enough for a tap, yet must not close the drawer.
    const QRectF panel(400, 0, 200, 480);
    struct Case
    {
        const char *name;
        QPointF pressed;
        QPointF released;
        bool closes;
    } cases[] = {
        { "beside the panel", { 100, 100 }, { 102, 100 }, true },
        { "on the panel", { 500, 100 }, { 502, 100 }, false },
        { "on the panel's inner edge", { 400, 100 }, { 400, 100 }, false },
        { "down on the panel, up beside it", { 405, 100 }, { 398, 100 }, false },
        { "a drag beside the panel", { 100, 100 }, { 100, 140 }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(appSideDrawerBarrierTap(c.pressed, c.released, panel), c.closes);
    }
}

TEST(AppSideDrawerStyleTest, TheClosedPanelLiesBeyondItsEdgeByItsWidthAndTheOvershoot)
{
    // The travel is 200 + 16 = 216 px. On the left x runs from -216 to 0; on the right from 600 +
    // 16 = 616 to 600 - 200 = 400, so halfway is 400 + 108 = 508.
    struct Case
    {
        const char *name;
        AppDrawerSide::Value side;
        double openness;
        double x;
    } cases[] = {
        // A 600 px drawer with a 200 px panel and 16 px overshoot.
        { "left open", AppDrawerSide::Left, 1, 0 },
        { "left closed", AppDrawerSide::Left, 0, -216 },
        { "left halfway", AppDrawerSide::Left, 0.5, -108 },
        { "right open", AppDrawerSide::Right, 1, 400 },
        { "right closed", AppDrawerSide::Right, 0, 616 },
        { "right halfway", AppDrawerSide::Right, 0.5, 508 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(appSideDrawerPanelX(c.side, c.openness, 600, 200, 16), c.x);
    }
    // The top byte is the alpha, so fromRgba is needed; building a QColor straight from a QRgb
    // would drop it.
    EXPECT_EQ(appSideDrawerBarrierColor(AppDrawerRole::Blocking), QColor::fromRgba(0x40000000));
    EXPECT_EQ(appSideDrawerBarrierColor(AppDrawerRole::Companion), QColor::fromRgba(0x1F000000));
}

} // namespace
} // namespace tavoni
