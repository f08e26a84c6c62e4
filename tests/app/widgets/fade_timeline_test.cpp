/*
 * Runs `appFadeTimeline` over a table of durations and flags and compares each field of the result
 * with the expected timeline.
 */
#include "app/widgets/app_fade_timeline.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(AppFadeTimelineTest, TheLeavingContentTakesTheFirstQuarterAndTheArrivingOneTheRest)
{
    struct Case
    {
        const char *name;
        int duration;
        bool replacing;
        bool reduced;
        // Rows that give `{}` expect the default values of `AppFadeTimeline`. In the odd row 301 /
        // 4 is 75 in whole numbers and the remainder goes to the fade-in, 301 - 75 = 226, so both
        // parts still add up to the duration.
        AppFadeTimeline timeline;
    } cases[] = {
        { "a change", 300, true, false, { .immediate = false, .fadeOut = 75, .fadeInDelay = 75, .fadeIn = 225 } },
        { "a duration that does not divide by four", 301, true, false,
            { .immediate = false, .fadeOut = 75, .fadeInDelay = 75, .fadeIn = 226 } },
        { "the first content shows as it is", 300, false, false, {} },
        { "reduced motion", 300, true, true, {} },
        { "no duration", 0, true, false, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AppFadeTimeline timeline = appFadeTimeline(c.duration, c.replacing, c.reduced);
        EXPECT_EQ(timeline.immediate, c.timeline.immediate);
        EXPECT_EQ(timeline.fadeOut, c.timeline.fadeOut);
        EXPECT_EQ(timeline.fadeInDelay, c.timeline.fadeInDelay);
        EXPECT_EQ(timeline.fadeIn, c.timeline.fadeIn);
    }
}

} // namespace
} // namespace tavoni
