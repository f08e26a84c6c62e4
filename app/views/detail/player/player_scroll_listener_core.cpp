#include "app/views/detail/player/player_scroll_listener_core.h"

#include "app/widgets/frame_scheduler.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavoni {

namespace {

// How far (logical pixels) a position may sit past an end and still count as at it: extents and positions carry
// rounding from layout.
constexpr double kEdgeSlack = 0.5;
// Smaller moves (logical pixels) leave the video slot where it is.
constexpr double kSmallestFollow = 0.01;

} // namespace

PlayerScrollListenerCore::PlayerScrollListenerCore(ScrollSource &list)
    : m_list(list)
{
}

PlayerScrollListenerCore::~PlayerScrollListenerCore() = default;

void PlayerScrollListenerCore::setControl(PlayerScrollControl *control)
{
    if (control == m_control)
        return;
    m_control = control;
    if (!control)
        return;
    auto open = [this, alive = std::weak_ptr<int>(m_alive)] {
        if (!alive.expired() && m_control)
            m_control->setCollapsed(false);
    };
    if (m_frames && m_item)
        m_frames->afterNextFrame(m_item, std::move(open));
    else
        open();
}

void PlayerScrollListenerCore::setActive(bool active)
{
    m_active = active;
    if (!active)
        m_shrink.reset();
}

void PlayerScrollListenerCore::onScrollStart(bool drag)
{
    if (!m_control || !m_active)
        return;
    m_dragging = drag;
    if (drag && m_control->onYoutubeDragStart)
        m_control->onYoutubeDragStart();
}

void PlayerScrollListenerCore::onUserDirection(ScrollDirection direction)
{
    if (!m_control)
        return;
    m_shrink.onUserDirection(direction);
    if (direction != ScrollDirection::idle)
        return;
    const bool wasDragging = std::exchange(m_dragging, false);
    if (wasDragging && m_active && m_control->onSnapYoutube)
        m_control->onSnapYoutube(m_list.metrics());
}

void PlayerScrollListenerCore::onUpdate(double delta, const ScrollMetrics &metrics)
{
    if (!m_control || !m_active)
        return;
    apply(m_shrink.onDelta(metrics.atBottom(), metrics.atTop(), delta));
    if (m_dragging && m_control)
        youtubeFollow(delta, metrics);
}

void PlayerScrollListenerCore::onOverscroll(double overscroll, const ScrollMetrics &metrics)
{
    if (!m_control || !m_active || !m_dragging)
        return;
    // Pulling down past the top brings the slot back; the list stays where it is.
    if (overscroll < 0 && metrics.pixels <= metrics.minExtent + kEdgeSlack)
        m_control->revealYoutubeBy(-overscroll);
}

void PlayerScrollListenerCore::onEnd(const ScrollMetrics &metrics)
{
    if (!m_control)
        return;
    m_shrink.onUserDirection(ScrollDirection::idle);
    if (!m_active)
        return;
    if (metrics.atTop() || metrics.atBottom())
        m_control->setCollapsed(false);
}

void PlayerScrollListenerCore::onMetrics(const ScrollMetrics &metrics)
{
    // A change of the content's size may leave the slot half hidden; while dragging the drag's end snaps it.
    if (!m_control || !m_active || m_dragging)
        return;
    if (m_control->onSnapYoutube)
        m_control->onSnapYoutube(metrics);
}

void PlayerScrollListenerCore::apply(PlayerShrinkAction action)
{
    switch (action) {
    case PlayerShrinkAction::none:
        break;
    case PlayerShrinkAction::collapse:
        m_control->setCollapsed(true);
        break;
    case PlayerShrinkAction::expand:
        m_control->setCollapsed(false);
        break;
    }
}

void PlayerScrollListenerCore::youtubeFollow(double delta, const ScrollMetrics &metrics)
{
    if (std::abs(delta) < kSmallestFollow || !m_list.downwards())
        return;
    double moved = 0;
    if (delta > 0) {
        if (metrics.pixels >= metrics.minExtent - kEdgeSlack && metrics.pixels <= metrics.maxExtent + kEdgeSlack)
            moved = m_control->hideYoutubeBy(delta, metrics.scrollRange());
    } else if (metrics.pixels <= metrics.maxExtent + kEdgeSlack) {
        moved = -m_control->revealYoutubeBy(-delta);
    }
    if (moved == 0)
        return;
    // The list grows at its top by what the slot gave up (shrinks by what it took back); shifting the position by
    // as much keeps the content where the pointer holds it. Once the pointer is up nothing holds the content, and
    // setting a Flickable's position would end the fling the drag ended in.
    if (!m_list.held())
        return;
    const double anchor = std::clamp(m_list.anchor(), 0.0, 1.0);
    m_list.correctBy(-moved * (1 - anchor));
}

} // namespace tavoni
