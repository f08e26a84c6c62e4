/*
 * Checks how a handle drag becomes a pane width. Moves change the notifier at once, and the
 * preferences are written when the drag ends or on a double tap.
 */
#include <gtest/gtest.h>

#include "app/providers/layout/pane_notifiers.h"
#include "app/views/detail/layout/pane_resize.h"
#include "tests/doubles/memory_preferences.h"

namespace tavoni {
namespace {

const QString widthKey = QStringLiteral("detail_pane_width_px");

class PaneResizeTest : public ::testing::Test
{
protected:
    PaneResizeTest()
    {
        handle.setPane(&pane);
        handle.setBodyWidth(1200);
        handle.setPaneWidth(pane.widthPx());
    }

    prefs::MemoryPreferences stored;
    // Holds the address of `stored`, which is therefore declared first.
    DetailPaneNotifier pane { DetailPaneState { .widthPx = 400 }, &stored };
    PaneResizeDrag handle;
};

TEST_F(PaneResizeTest, ADragFollowsThePointerLeftwardsWidensAndItsEndStores)
{
    handle.start(800);
    handle.update(760);
    EXPECT_DOUBLE_EQ(pane.widthPx(), 440);
    EXPECT_FALSE(stored.getDouble(widthKey)) << "a move stores nothing";
    // Past the bound the reading side keeps its room.
    handle.update(500);
    EXPECT_DOUBLE_EQ(pane.widthPx(), 560);
    // Each move is measured from the start, not from the last width: 400 + (800 - 820) = 380. The
    // clamped move before it, which asked for 700 and got 560, leaves no trace.
    handle.update(820);
    EXPECT_DOUBLE_EQ(pane.widthPx(), 380);

    handle.end();
    EXPECT_EQ(stored.getDouble(widthKey), 380);
    EXPECT_FALSE(handle.dragging());
}

TEST_F(PaneResizeTest, ACancelledDragKeepsTheWidthForTheRunButStoresNothing)
{
    // Cancelling also ends the drag: 400 + 100 = 500 stays, and the later move to 600 is ignored.
    handle.start(800);
    handle.update(700);
    handle.cancel();
    EXPECT_DOUBLE_EQ(pane.widthPx(), 500);
    EXPECT_FALSE(stored.getDouble(widthKey));

    // Without a start, moves and ends do nothing.
    handle.update(600);
    handle.end();
    EXPECT_DOUBLE_EQ(pane.widthPx(), 500);
    EXPECT_FALSE(stored.getDouble(widthKey));
}

TEST_F(PaneResizeTest, ADoubleTapStoresTheDefaultWidth)
{
    handle.doubleTap();
    EXPECT_DOUBLE_EQ(pane.widthPx(), 360);
    EXPECT_EQ(stored.getDouble(widthKey), 360);
}

} // namespace
} // namespace tavoni
