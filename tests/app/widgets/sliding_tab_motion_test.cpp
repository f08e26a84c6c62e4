/*
 * Checks the calculations that decide how tab pages and ordered children slide, without any QML or
 * timer. One group covers the stack: a switch yields the leaving and shown page, and offset and
 * visibility then follow from those two and the progress. The other covers the switcher, which
 * first decides whether to slide at all and then places its old and new child by their orders.
 * Both take the raw progress and ease it themselves.
 */
#include "app/widgets/sliding_tab_motion.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

constexpr int kNone = SlidingTabMotion::none;
constexpr double kWidth = 400;

TEST(SlidingTabMotionTest, ASwitchSlidesFromTheShownPageAndReselectingOrReducedMotionDoNot)
{
    struct Case
    {
        const char *name;
        int to, leaving, index;
        bool reduced;
        // Reads in order as whether the shown page changes, the page left behind, the page now
        // shown and whether a slide starts. The two flags differ only under reduced motion, where
        // the page changes without a slide.
        TabStackSwitch expected;
    };
    // With 0 → 2 still running, choosing 1 makes 2 the leaving page and forgets 0, so no more than
    // two pages take part in a slide. Choosing 2 again must keep 0 as the leaving page, or the
    // running slide would be cut short.
    const Case cases[] = {
        { "a new page slides in from the shown one", 0, kNone, 2, false, { true, 0, 2, true } },
        { "the shown page again moves nothing", 2, kNone, 2, false, { false, kNone, 2, false } },
        { "the shown page again mid-slide keeps the slide", 2, 0, 2, false, { false, 0, 2, false } },
        { "a change mid-slide starts from the page last shown", 2, 0, 1, false, { true, 2, 1, true } },
        { "reduced motion shows the page at once", 0, kNone, 3, true, { true, kNone, 3, false } },
        { "reduced motion mid-slide drops the leaving page", 2, 0, 3, true, { true, kNone, 3, false } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(SlidingTabMotion::stackSwitch(c.to, c.leaving, c.index, c.reduced), c.expected) << c.name;
}

TEST(SlidingTabMotionTest, StackPagesSlideInTheirOrderWithAnEasedOutProgress)
{
    struct Case
    {
        const char *name;
        int page, to, leaving;
        bool sliding;
        double progress;
        double offset;
        bool visible;
    };
    // At half time the eased value is 1 - 0.5³ = 0.875, so on a 400 px page the new page is 50 px
    // from rest and the old one is 350 px out. The two stay exactly one width apart.
    const double eased = SlidingTabMotion::easeOutCubic(0.5); // 0.875
    const Case cases[] = {
        { "moving right: the new page comes from the right", 2, 2, 0, true, 0.5, (1 - eased) * kWidth, true },
        { "moving right: the old page leaves to the left", 0, 2, 0, true, 0.5, -eased * kWidth, true },
        { "moving left: the new page comes from the left", 0, 0, 2, true, 0.5, -(1 - eased) * kWidth, true },
        { "moving left: the old page leaves to the right", 2, 0, 2, true, 0.5, eased * kWidth, true },
        { "a page outside the slide stays put and hidden", 1, 2, 0, true, 0.5, 0, false },
        { "at the start the new page is a whole width away", 3, 3, 1, true, 0, kWidth, true },
        { "without a slide nothing is moved", 2, 2, 0, false, 0.5, 0, true },
        { "without a slide the old page is hidden", 0, 2, 0, false, 0.5, 0, false },
        { "nothing leaving: only the shown page", 1, 2, kNone, true, 0.5, 0, false },
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(
            SlidingTabMotion::stackOffset(c.page, c.to, c.leaving, c.sliding, c.progress, kWidth), c.offset)
            << c.name;
        EXPECT_EQ(SlidingTabMotion::stackPageVisible(c.page, c.to, c.leaving, c.sliding), c.visible) << c.name;
    }
    // Checked against literals because the expected offsets above are built from the same function
    // and would follow it if the curve changed.
    EXPECT_DOUBLE_EQ(eased, 0.875);
    EXPECT_DOUBLE_EQ(SlidingTabMotion::easeOutCubic(1), 1);
    EXPECT_DOUBLE_EQ(SlidingTabMotion::easeOutCubic(0), 0);
}

TEST(SlidingTabMotionTest, TheSwitcherSlidesOnlyWhenBothSettingsAskAndTimeAndMotionAllow)
{
    struct Case
    {
        bool oldAnimate, newAnimate;
        int durationMs;
        bool reduced;
        bool animates;
    };
    // Every condition has to hold: turning either animate value off, a zero duration or reduced
    // motion is each enough to prevent the slide.
    const Case cases[] = {
        { true, true, 350, false, true },
        { false, true, 350, false, false },
        { true, false, 350, false, false },
        { true, true, 0, false, false },
        { true, true, 500, true, false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(SlidingTabMotion::switcherAnimates(c.oldAnimate, c.newAnimate, c.durationMs, c.reduced), c.animates)
            << c.oldAnimate << c.newAnimate << " " << c.durationMs << " " << c.reduced;
}

TEST(SlidingTabMotionTest, TheSwitchersNewChildComesFromTheSideOfItsOrder)
{
    // 2 → 1: the new child enters from the left and the old one leaves to the right.
    EXPECT_DOUBLE_EQ(SlidingTabMotion::switcherOffset(false, true, 1, 2, 0, kWidth), -kWidth);
    // The first argument selects the leaving child, while the orders stay new before old. At half
    // time it is 0.875 * 400 = 350 px to the right.
    EXPECT_DOUBLE_EQ(SlidingTabMotion::switcherOffset(true, true, 1, 2, 0.5, kWidth), 0.875 * kWidth);
    // 1 → 2: the other way round.
    EXPECT_DOUBLE_EQ(SlidingTabMotion::switcherOffset(false, true, 2, 1, 0, kWidth), kWidth);
    EXPECT_DOUBLE_EQ(SlidingTabMotion::switcherOffset(true, true, 2, 1, 0.5, kWidth), -0.875 * kWidth);
    // Once settled, or without a slide, the child sits still.
    EXPECT_DOUBLE_EQ(SlidingTabMotion::switcherOffset(false, true, 1, 2, 1, kWidth), 0);
    // Progress 0 would put a sliding child at -400; the second argument being false overrides
    // that.
    EXPECT_DOUBLE_EQ(SlidingTabMotion::switcherOffset(false, false, 1, 2, 0, kWidth), 0);
}

} // namespace
} // namespace tavoni
