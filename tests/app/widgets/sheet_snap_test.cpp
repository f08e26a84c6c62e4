#include "app/widgets/app_sheet_snap.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(AppSheetSnap, ADragLetGoSettlesAtAHeightOrClosesTheSheet)
{
    const QList<double> stops { 0.25, 0.5, 0.95 };
    struct Case
    {
        double fraction;
        double velocity;
        double settled; // 0: closes
    };
    const Case cases[] = {
        // Let go slowly: the nearest height.
        { 0.5, 0, 0.5 },
        { 0.4, 0, 0.5 },
        { 0.3, 0.2, 0.25 },
        { 0.7, -0.2, 0.5 },
        { 0.8, 0, 0.95 },
        { 0.95, 0, 0.95 },
        { 0.2, 0, 0.25 },
        // Dragged below half of the lowest height.
        { 0.1, 0, 0 },
        // Flung: the next height in the fling's direction.
        { 0.55, 2, 0.95 },
        { 0.3, 0.5, 0.5 },
        { 0.95, 3, 0.95 },
        { 0.9, -2, 0.5 },
        { 0.45, -0.5, 0.25 },
        // Flung down from the lowest height.
        { 0.24, -1, 0 },
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(AppSheetSnap::settle(c.fraction, c.velocity, stops), c.settled)
            << c.fraction << " at " << c.velocity;
}

} // namespace
} // namespace tavoni
