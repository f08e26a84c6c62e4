/*
 * Stateless rules for page fades: pageFade() picks the kind, while instantOpacity() and
 * fadeOverEnd() supply the numbers for the instant and quick kinds.
 */
#include "app/theme/page_transitions.h"

#include <algorithm>

namespace tavoni::page_transitions {

double instantOpacity(AnimationStatus status, double value)
{
    switch (status) {
    case AnimationStatus::reverse:
    case AnimationStatus::dismissed:
        return 0;
    case AnimationStatus::forward:
        return value > 0 ? 1 : 0;
    case AnimationStatus::completed:
        return 1;
    }
    return 1;
}

bool arrivedByReplace(bool isFirstPage, bool hasAnimation, bool animationCompleted)
{
    return isFirstPage && hasAnimation && !animationCompleted;
}

double fadeOverEnd(std::chrono::microseconds duration)
{
    if (duration.count() == 0)
        return 1;
    // A 300 ms transition gives 200000 / 300000, about 0.67; one of 100 ms gives 2, clamped to 1.
    return std::clamp(200'000.0 / double(duration.count()), 0.0, 1.0);
}

PageFade pageFade(bool reducedMotion, bool userGestureInProgress, bool fadeFlag, bool arrivedByReplace)
{
    // Checked first, so reduced motion overrides both other fades except during a gesture.
    if (reducedMotion && !userGestureInProgress)
        return PageFade::instant;
    if (fadeFlag)
        return PageFade::eased;
    if (arrivedByReplace)
        return PageFade::quick;
    return PageFade::none;
}

} // namespace tavoni::page_transitions
