#pragma once

#include <chrono>

// How a page shows and goes while the router's stack changes. On the desktop every page change is a fade of
// `AppMotion.pageTransitionDuration`; under reduced motion the page shows whole as soon as its transition starts
// and vanishes as soon as its closing starts.
namespace tavoni::page_transitions {

/// Where a page's own transition stands.
enum class AnimationStatus { dismissed, forward, reverse, completed };

/// The opacity of a page under reduced motion: no in-between values. Closing or closed gives 0; opening gives 1
/// once the transition's value rose above 0; completed gives 1.
double instantOpacity(AnimationStatus status, double value);

/// True for a page that came by replacing the whole stack (a redirect, say) rather than by being pushed: the
/// first page of its stack whose transition has not completed. A page without a transition never did.
bool arrivedByReplace(bool isFirstPage, bool hasAnimation, bool animationCompleted);

/// Where, as a fraction of a transition of `duration`, a quick fade that must finish within its first 200 ms ends:
/// 1 for no duration, else 200 ms / duration, within 0..1.
double fadeOverEnd(std::chrono::microseconds duration);

/// How a page's whole-page fade runs.
enum class PageFade {
    instant, ///< reduced motion: `instantOpacity`
    eased, ///< the transition through an ease-in-out curve (the desktop's fade)
    quick, ///< a replacement's quick fade: ease-out-cubic up to `fadeOverEnd`
    none, ///< fully opaque throughout
};

/// The fade of a page: instant under reduced motion unless a back gesture is in progress, else the builder's own
/// fade, else the quick fade of a replacement, else none.
PageFade pageFade(bool reducedMotion, bool userGestureInProgress, bool fadeFlag, bool arrivedByReplace);

} // namespace tavoni::page_transitions
