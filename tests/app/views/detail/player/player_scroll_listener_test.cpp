/*
 * Drives the scroll listener's core through a fake list and a control filled in by hand, so
 * folding the pill and hiding the video slot can be checked without a window. The fixture's
 * helpers play a gesture as a series of reports: a start, a direction and an update per step, then
 * an end and an idle direction. The core answers in two places: it changes the control's collapsed
 * state and hidden amount, and it sends position corrections back to the list. The last tests
 * leave the core out and check the control's own limits and the height reserved at the bottom for
 * player and tour cards.
 */
#include "app/views/detail/player/player_scope.h"
#include "app/views/detail/player/player_scroll_listener_core.h"
#include "app/widgets/frame_scheduler.h"
#include "tests/doubles/manual_frame_scheduler.h"

#include <gtest/gtest.h>

#include <QQuickItem>

#include <vector>

namespace tavoni {
namespace {

/// A list of `range` pixels of scrolling standing at `pixels`; corrections land in `corrections` and move it.
class FakeList final : public ScrollSource
{
public:
    ScrollMetrics metrics() const override { return state; }
    bool downwards() const override { return down; }
    double anchor() const override { return anchorAt; }
    bool held() const override { return holding; }
    // Shifts the position without reporting an update to the core, so a correction cannot come
    // back as another scroll step.
    void correctBy(double delta) override
    {
        corrections.push_back(delta);
        state.pixels += delta;
    }

    ScrollMetrics state { 500, 0, 2000, 600 };
    bool down = true;
    double anchorAt = 0;
    bool holding = true;
    std::vector<double> corrections;
};

/// A phone screen whose paused video slot of 200 px may move, over a long list in its middle.
class PlayerScrollListenerTest : public ::testing::Test
{
public:
    // The callbacks go through `this` to the fixture's members, so a test changes what the core is
    // told by setting `paused` or `busy`, even between two steps.
    PlayerScrollListenerTest()
    {
        control.youtubeHeight = 200;
        control.isPhone = true;
        control.youtubeCanMove = true;
        control.isYoutubePaused = [this] { return paused; };
        control.isYoutubeBusy = [this] { return busy; };
        control.onYoutubeDragStart = [this] { ++dragStarts; };
        // Snapping is recorded but not carried out, so the hidden amount stays where the drag left
        // it and can be checked after userStops().
        control.onSnapYoutube = [this](const ScrollMetrics &metrics) { snaps.push_back(metrics); };
        core.setControl(&control);
    }

    void userStarts(bool drag) { core.onScrollStart(drag); }
    /// One step of the user's scroll by `delta`, the list following it.
    void userMoves(double delta)
    {
        // The direction comes before the update because it marks the step as the user's;
        // codeMoves() differs from this helper just by leaving it out. Scrolling towards the end,
        // a positive delta, is `reverse`.
        core.onUserDirection(delta > 0 ? ScrollDirection::reverse : ScrollDirection::forward);
        list.state.pixels += delta;
        core.onUpdate(delta, list.state);
    }
    // The end is reported while the direction is still the user's; the idle direction then closes
    // the gesture, so later updates count as moves by code.
    void userStops()
    {
        core.onEnd(list.state);
        core.onUserDirection(ScrollDirection::idle);
    }
    /// A move made by code: no start, no user direction.
    void codeMoves(double delta)
    {
        // Use this outside a gesture: between userStarts() and userStops() the last direction
        // given would still be the user's.
        list.state.pixels += delta;
        core.onUpdate(delta, list.state);
    }

    FakeList list;
    PlayerScrollControl control;
    // Declared after the list it is built on and the control it is pointed at, so both exist
    // before it and outlive it.
    PlayerScrollListenerCore core { list };
    bool paused = true;
    bool busy = false;
    int dragStarts = 0;
    std::vector<ScrollMetrics> snaps;
};

// Folding takes 48 px down and opening takes 20 px up, each without a turn in between. In the
// first case 47 down is one short, the 1 up clears it, and the next 1 down starts again at 1. In
// the third, 19 up keeps the pill folded and one more makes 20.
TEST_F(PlayerScrollListenerTest, TheShrinkAccumulatorNeedsOneWayWithinOneGesture)
{
    struct Step
    {
        double delta;
        bool collapsedAfter;
    };
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        { "down 47 then up 1 then down 1", { { 47, false }, { -1, false }, { 1, false } } },
        { "down 48 in steps folds", { { 20, false }, { 20, false }, { 8, true } } },
        { "then up 19 stays, up 1 more opens", { { 48, true }, { -19, true }, { -1, false } } },
        { "down after some up starts the down total afresh",
            { { 48, true }, { -10, true }, { 47, true }, { -20, false } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The second case ends folded, so the next one needs the pill opened first. The gestures
        // stay near the middle of the list, where the rule for its ends does not interfere.
        control.setCollapsed(false);
        userStarts(true);
        for (const Step &step : c.steps) {
            userMoves(step.delta);
            EXPECT_EQ(control.collapsed(), step.collapsedAfter) << "after " << step.delta;
        }
        userStops();
    }
}

TEST_F(PlayerScrollListenerTest, TotalsDoNotCarryOverFromOneGestureToTheNext)
{
    // Two scrolls of 40 px would make 80 if added up, well over the 48 that fold the pill; taken
    // apart, neither is enough.
    userStarts(false);
    userMoves(40);
    userStops();
    userStarts(false);
    userMoves(40);
    EXPECT_FALSE(control.collapsed());
}

TEST_F(PlayerScrollListenerTest, ReachingAnEndOrEndingThereOpensThePill)
{
    struct Case
    {
        const char *name;
        double from;
        double delta;
        bool stopThere;
    };
    const Case cases[] = {
        { "scrolled up to the top", 100, -100, false },
        { "pulled past the top", 10, -30, false },
        { "scrolled down to the bottom", 1950, 50, false },
        { "a scroll ending at the top", 0, 0, true },
        { "a scroll ending at the bottom", 2000, 0, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starting folded makes the opening visible. The step from 1950 to 2000 is the telling
        // one: 50 px down would fold the pill by distance, yet arriving at the bottom opens it.
        control.setCollapsed(true);
        list.state.pixels = c.from;
        userStarts(false);
        // A zero step would still report a user direction, so the cases that merely end at an edge
        // leave it out.
        if (c.delta != 0)
            userMoves(c.delta);
        if (c.stopThere)
            userStops();
        EXPECT_FALSE(control.collapsed());
        // Closes the gesture for the cases that did not stop above; for the others it repeats a
        // stop at the same edge.
        userStops();
    }

    // An end in the middle leaves the pill as it is.
    control.setCollapsed(true);
    list.state.pixels = 700;
    userStarts(false);
    userStops();
    EXPECT_TRUE(control.collapsed());
}

TEST_F(PlayerScrollListenerTest, MovesMadeByCodeNeitherFoldThePillNorMoveTheSlot)
{
    // Both distances are far beyond the 48 and 20 px limits and the position stays off the ends
    // (500, 800, 300), so it is the missing user direction that keeps the pill and the slot
    // unchanged.
    codeMoves(300);
    codeMoves(-500);
    EXPECT_FALSE(control.collapsed());
    EXPECT_EQ(control.youtubeHidden(), 0);
    EXPECT_TRUE(list.corrections.empty());

    // A scroll started by code in the middle of a user's drag ends the drag: the slot stays put after it.
    userStarts(true);
    core.onScrollStart(false);
    // The 60 px still fold the pill, since folding needs a user's scroll but not a drag; moving
    // the slot needs the drag.
    userMoves(60);
    EXPECT_EQ(control.youtubeHidden(), 0);
    EXPECT_TRUE(control.collapsed());
}

// Each refusing case changes one condition of the first, which hides 30 px. The clamped case
// starts with 190 of 200 px hidden, so a step of 30 hides just the 10 left and the list is
// corrected by 10, not 30.
TEST_F(PlayerScrollListenerTest, ADragPushesThePausedSlotOnlyWhereItMayMove)
{
    struct Case
    {
        const char *name;
        bool phone;
        bool canMove;
        bool busy;
        bool paused;
        double scrollRange;
        double startHidden;
        double expectedHidden;
    };
    const Case cases[] = {
        { "phone, movable, paused, long list", true, true, false, true, 2000, 0, 30 },
        { "wide layout", false, true, false, true, 2000, 0, 0 },
        { "the screen holds the slot", true, false, false, true, 2000, 0, 0 },
        { "the slot is animating", true, true, true, true, 2000, 0, 0 },
        { "the video plays", true, true, false, false, 2000, 0, 0 },
        // 200 px of range less the 200 px still shown is under one pixel: the list could not scroll on.
        { "a list too short to hold the full hide", true, true, false, true, 200, 0, 0 },
        { "just long enough", true, true, false, true, 201, 0, 30 },
        { "clamped to what is left", true, true, false, true, 2000, 190, 200 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        control.isPhone = c.phone;
        control.youtubeCanMove = c.canMove;
        busy = c.busy;
        paused = c.paused;
        control.setYoutubeHidden(c.startHidden);
        // From 100 a step of 30 reaches 130, short of the end even in the lists with a range of
        // 200 or 201, so the edge plays no part in the result.
        list.state = { 100, 0, c.scrollRange, 600 };
        list.corrections.clear();

        userStarts(true);
        userMoves(30);
        userStops();

        EXPECT_EQ(control.youtubeHidden(), c.expectedHidden);
        // The correction is the opposite of what the slot really gave up. In the first case the
        // list goes from 100 to 130 and back to 100: the whole step was spent on the slot.
        const double moved = c.expectedHidden - c.startHidden;
        if (moved > 0)
            EXPECT_EQ(list.corrections, std::vector<double> { -moved });
        else
            EXPECT_TRUE(list.corrections.empty());
    }
}

TEST_F(PlayerScrollListenerTest, TheSlotFollowsTheDragBothWaysAndTheListKeepsItsContentInPlace)
{
    userStarts(true);
    EXPECT_EQ(dragStarts, 1);
    userMoves(120);
    EXPECT_EQ(control.youtubeHidden(), 120);
    userMoves(-50);
    EXPECT_EQ(control.youtubeHidden(), 70);
    // Hiding 120 px pulls the list back by 120, and showing 50 again pushes it on by 50, so the
    // position is 500 after both steps.
    EXPECT_EQ(list.corrections, (std::vector<double> { -120, 50 }));

    // Moves too small to matter, and a list laid out upwards, leave the slot alone.
    userMoves(0.005);
    list.down = false;
    userMoves(40);
    EXPECT_EQ(control.youtubeHidden(), 70);

    // A list pinned lower in its viewport needs a smaller shift.
    list.down = true;
    list.anchorAt = 0.25;
    userMoves(40);
    // The slot hides the full 40 px, going from 70 to 110, but the correction is scaled by what
    // lies below the anchor: 40 × (1 − 0.25) = 30.
    EXPECT_EQ(list.corrections.back(), -30);

    // The fling the drag ends in still moves the slot, but leaves the list's position alone: nothing holds the
    // content any more, and setting the position would stop the fling.
    const std::size_t correctionsHeld = list.corrections.size();
    list.holding = false;
    userMoves(20);
    EXPECT_EQ(control.youtubeHidden(), 130);
    EXPECT_EQ(list.corrections.size(), correctionsHeld);

    // A wheel never moves the slot.
    userStops();
    userStarts(false);
    userMoves(40);
    EXPECT_EQ(control.youtubeHidden(), 130);
    EXPECT_EQ(dragStarts, 1);
}

TEST_F(PlayerScrollListenerTest, PullingPastTheTopRevealsTheSlotWithoutMovingTheList)
{
    control.setYoutubeHidden(100);
    // The position must be at the very top: the pull of 30 px then has no list left to scroll and
    // goes to the slot, from 100 hidden to 70. One pixel further down the same pull is ignored.
    list.state.pixels = 0;
    userStarts(true);
    core.onOverscroll(-30, list.state);
    EXPECT_EQ(control.youtubeHidden(), 70);

    // Pushing past the bottom, or past the top from further down, does not.
    core.onOverscroll(30, list.state);
    list.state.pixels = 1;
    core.onOverscroll(-30, list.state);
    EXPECT_EQ(control.youtubeHidden(), 70);
    EXPECT_TRUE(list.corrections.empty());

    // Nor does a wheel pushing past the top.
    list.state.pixels = 0;
    userStops();
    userStarts(false);
    core.onOverscroll(-30, list.state);
    EXPECT_EQ(control.youtubeHidden(), 70);
}

TEST_F(PlayerScrollListenerTest, TheSlotSnapsWhenADragEndsAndWhenTheListChangesSizeOutsideADrag)
{
    userStarts(true);
    // During a drag the slot follows the pointer, so a size change must not snap it; the snap
    // waits for the drag's end.
    core.onMetrics(list.state);
    EXPECT_TRUE(snaps.empty());
    userMoves(10);
    userStops();
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_EQ(snaps[0], list.state);

    // A wheel scroll's end does not snap; a size change outside a drag does.
    userStarts(false);
    userStops();
    EXPECT_EQ(snaps.size(), 1u);
    ScrollMetrics grown = list.state;
    grown.maxExtent = 3000;
    // The fake list keeps its old extent, so finding 3000 in the snap shows that it gets the
    // metrics passed in.
    core.onMetrics(grown);
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_EQ(snaps[1], grown);
}

TEST_F(PlayerScrollListenerTest, AListNotShownIgnoresEverythingAndStartsAfreshWhenShownAgain)
{
    userStarts(true);
    userMoves(40);
    ASSERT_EQ(control.youtubeHidden(), 40);
    // The list stays inactive from here on. The 100 px steps would fold the pill and the second
    // start would count another drag, so the values left from before show that these calls are
    // dropped.
    core.setActive(false);
    userMoves(100);
    core.onOverscroll(-30, list.state);
    core.onMetrics(list.state);
    userStops();
    userStarts(true);
    userMoves(100);
    EXPECT_FALSE(control.collapsed());
    EXPECT_EQ(control.youtubeHidden(), 40);
    EXPECT_TRUE(snaps.empty());
    EXPECT_EQ(dragStarts, 1);
}

TEST_F(PlayerScrollListenerTest, HidingAListMidGestureForgetsItsTotals)
{
    userStarts(false);
    userMoves(40);
    core.setActive(false);
    core.setActive(true);
    // 40 before it was hidden and 10 now would have folded it.
    userMoves(10);
    EXPECT_FALSE(control.collapsed());
    // With the 10 px since it was shown again this makes exactly 48. The gesture goes on without a
    // new start, so showing the list again is enough for its steps to count.
    userMoves(38);
    EXPECT_TRUE(control.collapsed());
}

TEST_F(PlayerScrollListenerTest, DraggingTheSeekBarBlocksOnlyTheFold)
{
    control.setScrubbing(true);
    userStarts(true);
    userMoves(100);
    EXPECT_FALSE(control.collapsed());

    control.setScrubbing(false);
    // 48 px fold the pill by themselves, so the result does not depend on whether the 100 px
    // scrolled during scrubbing still count.
    userMoves(48);
    ASSERT_TRUE(control.collapsed());
    control.setScrubbing(true);
    userMoves(-20);
    EXPECT_FALSE(control.collapsed());
}

TEST_F(PlayerScrollListenerTest, ANewControlOpensItsPillAfterTheNextFrame)
{
    ManualFrameScheduler frames;
    auto item = std::make_unique<QQuickItem>();
    PlayerScrollListenerCore fresh { list };
    // The item and the scheduler are given before the control, because taking a new control is
    // what queues the opening: the scheduler runs it and the item's life decides whether it still
    // applies.
    fresh.setItem(item.get());
    fresh.setFrames(&frames);
    control.setCollapsed(true);

    fresh.setControl(&control);
    EXPECT_TRUE(control.collapsed());
    frames.pump();
    EXPECT_FALSE(control.collapsed());

    // The same control again asks nothing; once the list is gone the opening is dropped.
    control.setCollapsed(true);
    fresh.setControl(&control);
    EXPECT_EQ(frames.waiting(), 0);
    PlayerScrollControl other;
    other.setCollapsed(true);
    fresh.setControl(&other);
    // The item goes while the opening is still queued, so the pump finds nothing to open for and
    // `other` stays folded.
    item.reset();
    frames.pump();
    EXPECT_TRUE(other.collapsed());
}

TEST_F(PlayerScrollListenerTest, WithoutAControlNothingHappens)
{
    PlayerScrollListenerCore bare { list };
    // Even a drag's start is not remembered without a control, which is why dragging() is false
    // although no end was reported.
    bare.onScrollStart(true);
    bare.onUserDirection(ScrollDirection::reverse);
    bare.onUpdate(100, list.state);
    bare.onUserDirection(ScrollDirection::idle);
    EXPECT_FALSE(bare.dragging());
    EXPECT_TRUE(list.corrections.empty());
}

TEST(PlayerScrollControlTest, TheHiddenAmountStaysWithinTheSlot)
{
    PlayerScrollControl control;
    control.youtubeHeight = 200;
    control.isPhone = true;
    control.youtubeCanMove = true;
    // The order matters: the last entry leaves 120 px hidden, which the reveals below start from.
    const std::pair<double, double> stores[] = { { 250, 200 }, { -5, 0 }, { 120, 120 } };
    for (const auto &[asked, stored] : stores) {
        control.setYoutubeHidden(asked);
        EXPECT_EQ(control.youtubeHidden(), stored) << asked;
    }
    // The return value is what was really revealed, not what was asked: 500 gives the 120 that
    // were hidden, then nothing is left. A negative amount reveals nothing and does not hide
    // either.
    EXPECT_EQ(control.revealYoutubeBy(500), 120);
    EXPECT_EQ(control.revealYoutubeBy(10), 0);
    EXPECT_EQ(control.revealYoutubeBy(-10), 0);

    // A negative height counts as none.
    control.youtubeHeight = -40;
    // With no height the upper limit is 0, so asking for 30 stores 0.
    control.setYoutubeHidden(30);
    EXPECT_EQ(control.youtubeHidden(), 0);
}

TEST(PlayerScrollControlTest, OnlyTheFoldWaitsForTheSeekBar)
{
    PlayerScrollControl control;
    control.setScrubbing(true);
    control.setCollapsed(true);
    EXPECT_FALSE(control.collapsed());
    control.setScrubbing(false);
    // Folding is asked for again once scrubbing is over, so that the opening below starts from a
    // folded pill.
    control.setCollapsed(true);
    control.setScrubbing(true);
    control.setCollapsed(false);
    EXPECT_FALSE(control.collapsed());
}

// The larger value wins; the two are not added. A ready player in the narrow layout needs 128, so
// tour cards of 100 change nothing while 200 replace it. Loading and failed players take 68, and
// without a player the tour's height stands alone.
TEST(PlayerScopeTest, TheReserveIsTheLargerOfThePlayersAndTheTourCards)
{
    struct Case
    {
        PlayerPhase phase;
        bool wide;
        double tour;
        double reserve;
    };
    const Case cases[] = {
        { PlayerPhase::none, false, 0, 0 },
        { PlayerPhase::loading, false, 0, 68 },
        { PlayerPhase::failed, true, 0, 68 },
        { PlayerPhase::ready, true, 0, 80 },
        { PlayerPhase::ready, false, 0, 128 },
        { PlayerPhase::ready, false, 200, 200 },
        { PlayerPhase::ready, false, 100, 128 },
        { PlayerPhase::none, false, 40, 40 },
    };
    for (const Case &c : cases) {
        PlayerStatus status;
        status.phase = c.phase;
        EXPECT_EQ(PlayerScope::reserveOf(status, c.wide, c.tour), c.reserve)
            << status.toString().toStdString() << " wide " << c.wide << " tour " << c.tour;
    }
}

} // namespace
} // namespace tavoni
