/*
 * Feeds window-state and geometry reports to NormalGeometry by hand, without a real window, and
 * checks which rectangle it keeps as the normal one and whether it counts the window as maximised.
 * A sequence starts with reset, which sets both answers, and goes on with the reports in the order
 * under test. Where a rectangle was reported, settle follows with the state then in force, and the
 * result is read after it.
 */
#include "host/normal_geometry.h"

#include <gtest/gtest.h>

namespace tavoni::host {
namespace {

const Rect kNormal { 100, 100, 1000, 700 };
const Rect kMoved { 200, 150, 1100, 750 };
const Rect kScreen { 0, 0, 1920, 1040 };

TEST(NormalGeometry, FollowsSettledMovesAndResizesInTheNormalState)
{
    NormalGeometry tracker;
    tracker.reset(kNormal, false);
    tracker.onGeometryChanged(kMoved, Qt::WindowNoState);
    tracker.settle(Qt::WindowNoState);
    EXPECT_EQ(tracker.normal(), kMoved);

    // Maximised with the state first, then the size.
    tracker.onStatesChanged(Qt::WindowMaximized);
    tracker.onGeometryChanged(kScreen, Qt::WindowMaximized);
    tracker.settle(Qt::WindowMaximized);
    // Still kMoved, the last rectangle settled in the normal state: kScreen came in while
    // maximised and must not replace it, or restoring the window would leave it screen-sized.
    EXPECT_EQ(tracker.normal(), kMoved);
    EXPECT_TRUE(tracker.maximised());

    tracker.onStatesChanged(Qt::WindowNoState);
    tracker.onGeometryChanged(kNormal, Qt::WindowNoState);
    tracker.settle(Qt::WindowNoState);
    EXPECT_EQ(tracker.normal(), kNormal);
    EXPECT_FALSE(tracker.maximised());
}

TEST(NormalGeometry, AMaximisedSizeReportedBeforeTheStateIsNotTakenAsNormal)
{
    NormalGeometry tracker;
    tracker.reset(kNormal, false);
    // The state given here still says normal, so it cannot be relied on. Settling as maximised has
    // to drop kScreen and leave the rectangle from reset.
    tracker.onGeometryChanged(kScreen, Qt::WindowNoState);
    tracker.onStatesChanged(Qt::WindowMaximized);
    tracker.settle(Qt::WindowMaximized);
    EXPECT_EQ(tracker.normal(), kNormal);
}

TEST(NormalGeometry, MinimisedFromMaximisedStillCountsAsMaximised)
{
    struct Case
    {
        const char *what;
        bool startMaximised;
        std::vector<Qt::WindowStates> states;
        bool maximised;
    };
    const Case cases[] = {
        { "minimised from maximised", false, { Qt::WindowMaximized, Qt::WindowMinimized }, true },
        { "minimised with the maximised flag kept", false, { Qt::WindowMaximized | Qt::WindowMinimized }, true },
        { "minimised from normal", true, { Qt::WindowNoState, Qt::WindowMinimized }, false },
        { "restored from maximised", true, { Qt::WindowNoState }, false },
        { "started maximised and minimised", true, { Qt::WindowMinimized }, true },
    };
    for (const Case &c : cases) {
        NormalGeometry tracker;
        tracker.reset(kNormal, c.startMaximised);
        // A lone minimised state says nothing about being maximised, so the earlier answer stands:
        // after maximised it stays true, after no state it stays false.
        for (Qt::WindowStates states : c.states)
            tracker.onStatesChanged(states);
        EXPECT_EQ(tracker.maximised(), c.maximised) << c.what;
        EXPECT_EQ(tracker.normal(), kNormal) << c.what;
    }
}

} // namespace
} // namespace tavoni::host
