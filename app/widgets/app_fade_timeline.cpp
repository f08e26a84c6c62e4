#include "app/widgets/app_fade_timeline.h"

namespace tavoni {

AppFadeTimeline appFadeTimeline(int durationMs, bool replacing, bool reducedMotion)
{
    AppFadeTimeline timeline;
    if (!replacing || reducedMotion || durationMs <= 0)
        return timeline;
    timeline.immediate = false;
    timeline.fadeOut = durationMs / 4;
    timeline.fadeInDelay = timeline.fadeOut;
    // The rest, so the two phases add up to the whole duration also when it does not divide by four.
    timeline.fadeIn = durationMs - timeline.fadeOut;
    return timeline;
}

} // namespace tavoni
