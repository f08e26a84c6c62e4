/*
 * Checks the player pill's rules without a window: the first tests call the pure functions of
 * PlayerPillLogic with tables of inputs and results, the last ones move a PlayerPillDrag over a
 * real PlayerDockNotifier. The two meet in the dock: a drag turns pointer travel into an alignment
 * from -1 to 1, and letting go snaps it to left, centre or right and stores that in the notifier.
 * The next drag starts from the stored dock, so the order of the drags within a test matters.
 */
#include "app/providers/layout/pane_notifiers.h"
#include "app/views/detail/player/player_pill_drag.h"
#include "app/views/detail/player/player_pill_logic.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(PlayerPillLogicTest, MiniOnlyWhenReadyFoldedAndNotScrubbingShapeFollows)
{
    // The mini pill needs ready, collapsed and no scrubbing, and then wins over the wide layout.
    // Otherwise `wide` alone picks between wide and phone, and the full panel is the phone form of
    // a ready player.
    const struct
    {
        bool ready, collapsed, scrubbing, wide;
        PillMode mode;
        bool fullPanel;
    } cases[] = {
        { true, false, false, false, PillMode::phone, true },
        { true, true, false, false, PillMode::mini, false },
        { true, true, true, false, PillMode::phone, true }, // a held thumb keeps the panel open
        { true, true, false, true, PillMode::mini, false },
        { true, false, false, true, PillMode::wide, false },
        { false, true, false, false, PillMode::phone, false }, // loading or failed never folds; it is a pill
        { false, false, false, true, PillMode::wide, false },
    };
    for (const auto &c : cases) {
        const PillMode mode = PlayerPillLogic::mode(c.ready, c.collapsed, c.scrubbing, c.wide);
        EXPECT_EQ(mode, c.mode) << c.ready << c.collapsed << c.scrubbing << c.wide;
        // Whether it is mini comes from the mode just worked out, so a held thumb also reaches the
        // panel check: ready, collapsed and scrubbing gives phone and therefore a full panel.
        const bool full = PlayerPillLogic::fullPanel(c.wide, c.ready, mode == PillMode::mini);
        EXPECT_EQ(full, c.fullPanel) << c.ready << c.collapsed << c.scrubbing << c.wide;
        EXPECT_EQ(PlayerPillLogic::cornerRadius(full), full ? 22 : 999);
    }
}

TEST(PlayerPillLogicTest, TimesKeepWholeMinutesAndNegativeReadsZero)
{
    // Minutes do not roll over into hours: 4'503'000 ms reads 75:03. Part seconds are cut, not
    // rounded, so 42'999 ms stays at 00:42.
    const struct
    {
        double ms;
        const char *text;
    } cases[] = {
        { 75 * 60'000 + 3'000, "75:03" },
        { 42'999, "00:42" },
        { 0, "00:00" },
        { -1, "00:00" },
        { 600 * 60'000 + 59'000, "600:59" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlayerPillLogic::fmt(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

TEST(PlayerPillLogicTest, SpeedCyclesBackToTheSlowestAndUnknownStartsOver)
{
    // 1.5 and 3.0 are not among the steps. They go to 0.8 rather than to the nearest or next
    // higher step.
    const struct
    {
        double from, to;
    } cases[] = { { 0.8, 1.0 }, { 1.0, 1.2 }, { 1.8, 2.0 }, { 2.0, 0.8 }, { 1.5, 0.8 }, { 3.0, 0.8 } };
    for (const auto &c : cases)
        EXPECT_EQ(PlayerPillLogic::nextSpeed(c.from), c.to) << c.from;
    EXPECT_EQ(PlayerPillLogic::speedText(1.0), QStringLiteral("1.0x"));
    EXPECT_EQ(PlayerPillLogic::speedLabel(1.2), QStringLiteral("재생 속도 1.2배. 다음 속도로 전환"));
    EXPECT_EQ(PlayerPillLogic::speedLabel(2.0), QStringLiteral("재생 속도 2.0배. 다음 속도로 전환"));
}

TEST(PlayerPillLogicTest, DropsSnapPastHalfwayAndOnlyLeapsGlide)
{
    // The boundary belongs to the centre: exactly half way stays there on both sides, and 0.51 is
    // enough to leave it.
    const struct
    {
        double alignment;
        PlayerDock dock;
    } snaps[] = { { -0.51, PlayerDock::left }, { -0.5, PlayerDock::center }, { 0.5, PlayerDock::center },
        { 0.51, PlayerDock::right }, { 1, PlayerDock::right } };
    for (const auto &c : snaps)
        EXPECT_EQ(PlayerPillLogic::snapDock(c.alignment), c.dock) << c.alignment;

    // The limit is a distance of 2'000: 302'000 is still followed directly, 302'001 glides.
    // Direction does not matter, as the leap back by 900'000 shows, and a true third argument
    // turns gliding off even for a leap that long.
    EXPECT_FALSE(PlayerPillLogic::glides(300'000, 302'000, false));
    EXPECT_TRUE(PlayerPillLogic::glides(300'000, 302'001, false));
    EXPECT_TRUE(PlayerPillLogic::glides(1'200'000, 300'000, false));
    EXPECT_FALSE(PlayerPillLogic::glides(300'000, 1'200'000, true));
}

TEST(PlayerPillLogicTest, TheBarIsReadyWhenAnythingIsLoadedAndNeverSpins)
{
    // The third argument alone decides on ready. Without it the bar fails as generic with no icon,
    // unless the first argument is set, which gives a failure that has an icon.
    EXPECT_EQ(PlayerPillLogic::barStatus(false, false, true).phase, PlayerPhase::ready);
    EXPECT_EQ(PlayerPillLogic::barStatus(true, true, true).phase, PlayerPhase::ready);
    const PlayerStatus nothing = PlayerPillLogic::barStatus(false, false, false);
    EXPECT_EQ(nothing.phase, PlayerPhase::failed);
    EXPECT_EQ(nothing.failure, PlayerFailure::generic);
    EXPECT_TRUE(PlayerPillLogic::failureIcon(nothing).isEmpty());
    EXPECT_FALSE(PlayerPillLogic::failureIcon(PlayerPillLogic::barStatus(true, false, false)).isEmpty());
}

// The drag over a real dock; the pill is 200 wide in a 632 window, so it has 400 of room to travel.
class PlayerPillDragTest : public ::testing::Test
{
protected:
    PlayerPillDragTest()
    {
        drag.setDock(&dock);
        drag.setWide(true);
        // 632 less the pill's 200 leaves 432, of which 32 are margins, 16 on each side.
        drag.setProperty("availableWidth", 632);
        drag.setProperty("pillWidth", 200);
    }

    /// Presses at 300, moves through `xs` and lets go.
    void dragThrough(std::initializer_list<double> xs, int id = 1)
    {
        drag.press(id, 300);
        for (double x : xs)
            drag.move(id, x);
        drag.release(id);
    }

    PlayerDockNotifier dock { PlayerDock::center, nullptr };
    PlayerPillDrag drag;
};

TEST_F(PlayerPillDragTest, FollowsThePointerPastTheThresholdAndDocksWhereDropped)
{
    drag.press(1, 300);
    drag.move(1, 318);
    EXPECT_FALSE(drag.dragging()) << "18 is still a press";
    drag.move(1, 319);
    EXPECT_TRUE(drag.dragging());
    // The full 400 of travel spans two units of alignment, so a move of 19 gives 19 * 2 / 400 =
    // 0.095. It is measured from the press, not from where the threshold was passed.
    EXPECT_DOUBLE_EQ(drag.alignment(), 19 * 2 / 400.0);
    drag.move(1, 500);
    EXPECT_DOUBLE_EQ(drag.alignment(), 1.0) << "clamped";
    drag.move(2, 100);
    EXPECT_DOUBLE_EQ(drag.alignment(), 1.0) << "another pointer is ignored";
    drag.move(1, 420);
    // 120 right of the press is 120 * 2 / 400 = 0.6, past the half, so letting go docks right and
    // the alignment moves on to 1.0.
    EXPECT_DOUBLE_EQ(drag.alignment(), 0.6);
    drag.release(1);
    EXPECT_FALSE(drag.dragging());
    EXPECT_EQ(dock.dock(), PlayerDock::right);
    EXPECT_DOUBLE_EQ(drag.alignment(), 1.0);

    // The next drag starts from the dock: from the right, a drag 150 left lands at 0.25 (centre).
    dragThrough({ 150 });
    EXPECT_EQ(dock.dock(), PlayerDock::center);
    // Now from the centre: 210 to the left would be -1.05, which is held at -1 and docks left.
    dragThrough({ 90 });
    EXPECT_EQ(dock.dock(), PlayerDock::left);
}

TEST_F(PlayerPillDragTest, PressesOnTheControlsSmallMovesNoRoomAndPhoneNeverMoveThePill)
{
    dock.set(PlayerDock::center);
    const struct
    {
        const char *name;
        // Runs before the press, because a mark applies to the press that follows it.
        std::function<void(PlayerPillDrag &)> before;
        double pillWidth;
        bool wide;
    } cases[] = {
        { "play press", [](PlayerPillDrag &d) { d.markPlayPress(); }, 200, true },
        { "seek press", [](PlayerPillDrag &d) { d.markSeekPress(); }, 200, true },
        { "pill fills the window", [](PlayerPillDrag &) {}, 600, true },
        { "phone layout", [](PlayerPillDrag &) {}, 200, false },
    };
    for (const auto &c : cases) {
        drag.setWide(c.wide);
        drag.setProperty("pillWidth", c.pillWidth);
        c.before(drag);
        drag.press(1, 300);
        // 300 to the right would dock the pill there if the drag were accepted, so staying at the
        // centre is a real result.
        drag.move(1, 600);
        EXPECT_FALSE(drag.dragging()) << c.name;
        drag.release(1);
        EXPECT_EQ(dock.dock(), PlayerDock::center) << c.name;
    }

    // A mark holds for one press only, and a move of 10 does nothing.
    drag.setWide(true);
    drag.setProperty("pillWidth", 200);
    drag.markPlayPress();
    // The first press uses up the mark. The second is unmarked but moves just 10, below the
    // threshold. The third travels 300 and docks right, which proves that the mark did not linger.
    dragThrough({ 310 });
    dragThrough({ 310 });
    EXPECT_EQ(dock.dock(), PlayerDock::center);
    dragThrough({ 600 });
    EXPECT_EQ(dock.dock(), PlayerDock::right);
}

} // namespace
} // namespace tavoni
