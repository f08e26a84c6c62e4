/*
 * Works out when tab pages slide and where they sit, from the arguments alone and without stored
 * state. The stack functions tell pages apart by index, while the switcher functions compare an
 * order with the previous one. In both, the incoming and outgoing page share one direction and one
 * eased progress, so they stay exactly one width apart during a slide.
 */
#include "app/widgets/sliding_tab_motion.h"

#include "platform/async/guard.h"

#include <algorithm>

namespace tavoni {

namespace {

const QString slidingTabMotionTag = QStringLiteral("[SlidingTab] ");

} // namespace

double SlidingTabMotion::easeOutCubic(double progress)
{
    // The clamp keeps a progress outside 0 to 1 from pushing a page past its end position.
    // Halfway, rest is 0.5 and the result is 1 - 0.125 = 0.875.
    const double rest = 1.0 - std::clamp(progress, 0.0, 1.0);
    return 1.0 - rest * rest * rest;
}

TabStackSwitch SlidingTabMotion::stackSwitch(int to, int leaving, int index, bool reduced)
{
    return async::guard(slidingTabMotionTag, [&]() -> TabStackSwitch {
        // Asking for the page already shown hands back the current `leaving`, so a slide under way
        // keeps its outgoing page.
        if (index == to)
            return { false, leaving, to, false };
        if (reduced)
            return { true, none, index, false };
        // The page shown so far becomes the outgoing one even in mid-slide: with `to` 2, `leaving`
        // 0 and `index` 1, page 2 now leaves and page 0 is dropped.
        return { true, to, index, true };
    });
}

int SlidingTabMotion::stackDirection(int to, int leaving)
{
    return async::guard(slidingTabMotionTag, [&] { return leaving == none || to >= leaving ? 1 : -1; });
}

bool SlidingTabMotion::stackPageVisible(int page, int to, int leaving, bool sliding)
{
    return async::guard(
        slidingTabMotionTag, [&] { return page == to || (sliding && leaving != none && page == leaving); });
}

double SlidingTabMotion::stackOffset(int page, int to, int leaving, bool sliding, double progress, double width)
{
    return async::guard(slidingTabMotionTag, [&]() -> double {
        if (!sliding || leaving == none)
            return 0;
        const double t = easeOutCubic(progress);
        const int direction = stackDirection(to, leaving);
        // Going from page 0 to page 1 at progress 0.5 and width 400, t is 0.875: the new page sits
        // at 50 and the old one at -350.
        if (page == to)
            return direction * (1.0 - t) * width;
        if (page == leaving)
            return -direction * t * width;
        return 0;
    });
}

bool SlidingTabMotion::switcherAnimates(bool oldAnimate, bool newAnimate, int durationMs, bool reduced)
{
    return async::guard(slidingTabMotionTag, [&] { return oldAnimate && newAnimate && durationMs > 0 && !reduced; });
}

int SlidingTabMotion::switcherDirection(bool sliding, int order, int previousOrder)
{
    // Equal orders count as moving forward.
    return async::guard(slidingTabMotionTag, [&] { return sliding && order < previousOrder ? -1 : 1; });
}

double SlidingTabMotion::switcherOffset(
    bool previous, bool sliding, int order, int previousOrder, double progress, double width)
{
    return async::guard(slidingTabMotionTag, [&]() -> double {
        if (!sliding)
            return 0;
        const double t = easeOutCubic(progress);
        const int direction = switcherDirection(sliding, order, previousOrder);
        // Going from order 2 to order 1 at progress 0.5 and width 400, the old child is at 350 and
        // the new one at -50.
        return previous ? -direction * t * width : direction * (1.0 - t) * width;
    });
}

} // namespace tavoni
