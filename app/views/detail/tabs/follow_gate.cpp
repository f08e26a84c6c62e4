/*
 * Keeps two independent reasons not to follow playback, a hold and a scroll by hand. The hold
 * lasts until it is released, while the scroll lapses by a timer started when scrolling ends.
 */
#include "app/views/detail/tabs/follow_gate.h"

namespace tavoni {

FollowGate::FollowGate(async::Timers &timers, std::function<void()> onHold)
    : m_timers(timers)
    , m_onHold(std::move(onHold))
{
}

FollowGate::~FollowGate()
{
    // The timer's callback captures a bare this, so it must not outlive the gate.
    cancelTimer();
}

void FollowGate::hold()
{
    m_held = true;
    if (m_onHold)
        m_onHold();
}

void FollowGate::clearUserScroll()
{
    cancelTimer();
    m_userScrolling = false;
}

void FollowGate::onScrollStart(bool)
{
    cancelTimer();
    m_userScrolling = true;
}

void FollowGate::onEnd(const ScrollMetrics &)
{
    if (!m_userScrolling)
        return;
    cancelTimer();
    m_timer = m_timers.start(quietAfterScroll, [this] {
        m_timer = 0;
        m_userScrolling = false;
    });
}

void FollowGate::cancelTimer()
{
    // An id of 0 stands for no running timer.
    if (m_timer != 0)
        m_timers.cancel(std::exchange(m_timer, 0));
}

} // namespace tavoni
