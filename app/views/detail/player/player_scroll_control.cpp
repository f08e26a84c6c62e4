/*
 * Keeps the pill's folded state and the hidden part of the video slot, and signals a change only
 * when the stored value really differs. hideYoutubeBy and revealYoutubeBy cut a requested scroll
 * distance down to what the slot can take, store the result through setYoutubeHidden and return
 * the part used, so the caller can shift its list by exactly that much.
 */
#include "app/views/detail/player/player_scroll_control.h"

#include "platform/async/guard.h"

#include <algorithm>

namespace tavoni {

namespace {

const QString playerScrollControlTag = QStringLiteral("[PlayerScroll] ");

} // namespace

PlayerScrollControl::PlayerScrollControl(QObject *parent)
    : QObject(parent)
{
}

void PlayerScrollControl::setCollapsed(bool value)
{
    async::guard(playerScrollControlTag, [&] {
        if ((value && m_scrubbing) || value == m_collapsed)
            return;
        m_collapsed = value;
        Q_EMIT collapsedChanged();
    });
}

void PlayerScrollControl::setScrubbing(bool value)
{
    if (value == m_scrubbing)
        return;
    m_scrubbing = value;
    Q_EMIT scrubbingChanged();
}

void PlayerScrollControl::setYoutubeHidden(double value)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    const double clamped = std::clamp(value, 0.0, std::max(youtubeHeight, 0.0));
    if (clamped == m_youtubeHidden)
        return;
    m_youtubeHidden = clamped;
    Q_EMIT youtubeHiddenChanged();
}

bool PlayerScrollControl::youtubeMovable() const
{
    return isPhone && youtubeCanMove && !(isYoutubeBusy && isYoutubeBusy());
}

bool PlayerScrollControl::listCanHoldFullHide(double scrollRange) const
{
    // With a slot 200 high and 50 of it hidden, 150 is still to go, so the list needs a range of
    // at least 151.
    return scrollRange - (youtubeHeight - m_youtubeHidden) >= 1;
}

double PlayerScrollControl::hideYoutubeBy(double delta, double scrollRange)
{
    if (!youtubeMovable() || delta <= 0 || !youtubePaused() || !listCanHoldFullHide(scrollRange))
        return 0;
    // youtubeHeight can drop below the stored amount without a new clamp; the difference then
    // counts as 0 and nothing moves.
    const double moved = std::min(delta, std::max(youtubeHeight - m_youtubeHidden, 0.0));
    if (moved <= 0)
        return 0;
    setYoutubeHidden(m_youtubeHidden + moved);
    return moved;
}

double PlayerScrollControl::revealYoutubeBy(double delta)
{
    if (!youtubeMovable() || delta <= 0)
        return 0;
    const double moved = std::min(delta, m_youtubeHidden);
    if (moved <= 0)
        return 0;
    setYoutubeHidden(m_youtubeHidden - moved);
    return moved;
}

} // namespace tavoni
