/*
 * Checks the tour's layout and text functions on plain values, without a window. Tables cover
 * first where the card goes for a window size, then how an area is split between the body and the
 * card; the last test covers the two renderings of the {menu} mark.
 */
#include "app/models/intro_tour.h"
#include "app/views/onboarding/tour/intro_tour_slots.h"
#include "app/views/onboarding/tour/intro_tour_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace tavoni {
namespace {

// Stands for a size not yet known. Ordered comparisons with NaN are false, and the tables expect
// such input to give the bottom placement or a card of no height.
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(IntroTourLayoutTest, the_card_docks_beside_only_on_a_low_wide_window)
{
    // The rows close in on both limits: at height 400, width 550 goes below and 560 beside; at
    // width 1000, height 560 goes beside and 600 below.
    const struct
    {
        QSizeF window;
        IntroTourPlacement placement;
    } cases[] = {
        { { 1000, 560 }, IntroTourPlacement::side },
        { { 1000, 600 }, IntroTourPlacement::bottom },
        { { 550, 400 }, IntroTourPlacement::bottom },
        { { 560, 400 }, IntroTourPlacement::side },
        { { 800, 900 }, IntroTourPlacement::bottom },
        { { nan, 400 }, IntroTourPlacement::bottom },
        { { 1000, nan }, IntroTourPlacement::bottom },
    };
    for (const auto &testCase : cases) {
        EXPECT_EQ(introTourPlacementFor(testCase.window), testCase.placement)
            << testCase.window.width() << "x" << testCase.window.height();
    }
}

TEST(IntroTourLayoutTest, the_slots_share_the_area_as_the_placement_asks)
{
    // Beside, the given card height of 200 is ignored and the card takes the full height. In an
    // area 200 wide, 0.4 gives 80, raised to 280; the body then stops at 0 instead of going to
    // -80.
    const struct
    {
        const char *what;
        IntroTourPlacement placement;
        QSizeF area;
        double cardHeight;
        QRectF body;
        QRectF card;
    } cases[] = {
        { "beside, 0.4 of 1000 capped at 360", IntroTourPlacement::side, { 1000, 560 }, 200, { 0, 0, 640, 560 },
            { 640, 0, 360, 560 } },
        { "beside, 0.4 of 600 raised to 280", IntroTourPlacement::side, { 600, 500 }, 200, { 0, 0, 320, 500 },
            { 320, 0, 280, 500 } },
        { "beside on a window narrower than the card", IntroTourPlacement::side, { 200, 500 }, 200, { 0, 0, 0, 500 },
            { 0, 0, 280, 500 } },
        { "below, at its own height", IntroTourPlacement::bottom, { 800, 900 }, 300, { 0, 0, 800, 600 },
            { 0, 600, 800, 300 } },
        { "below, held to 0.6 of the height", IntroTourPlacement::bottom, { 800, 900 }, 700, { 0, 0, 800, 360 },
            { 0, 360, 800, 540 } },
        { "below, with an unmeasured card", IntroTourPlacement::bottom, { 800, 900 }, nan, { 0, 0, 800, 900 },
            { 0, 900, 800, 0 } },
        { "floating takes no room", IntroTourPlacement::floating, { 1280, 800 }, 300, { 0, 0, 1280, 800 },
            { 0, 0, 0, 0 } },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const IntroTourSlots slots = introTourSlots(testCase.placement, testCase.area, testCase.cardHeight);
        EXPECT_EQ(slots.body, testCase.body);
        EXPECT_EQ(slots.card, testCase.card);
    }
}

TEST(IntroTourLayoutTest, the_menu_mark_becomes_the_icon_on_screen_and_words_for_a_screen_reader)
{
    // The angle brackets must be escaped while the inserted font tags are not, so escaping cannot
    // run over the finished markup.
    const QString step = QStringLiteral("오른쪽 위 {menu}에서 <다시 보기>를\n고를 수 있어요 {menu}");
    EXPECT_EQ(introTourRichText(step, QStringLiteral("M"), QStringLiteral("Icons"), QColor(0x11, 0x18, 0x27)),
        QStringLiteral("오른쪽 위 <font face=\"Icons\" color=\"#111827\">M</font>에서 &lt;다시 보기&gt;를<br>"
                       "고를 수 있어요 <font face=\"Icons\" color=\"#111827\">M</font>"));
    EXPECT_EQ(introTourSpokenText(step), QStringLiteral("오른쪽 위 더 보기에서 <다시 보기>를\n고를 수 있어요 더 보기"));
}

} // namespace
} // namespace tavoni
