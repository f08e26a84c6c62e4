#pragma once

#include "app/widgets/list_scroll_events.h"
#include "platform/async/timers.h"

#include <functional>

namespace tavoni {

/// Whether a reading tab may follow playback: not while a jump holds it (until a resume signal or a tap releases it),
/// and not while the user scrolls the list by hand, nor for 3 seconds after. A wheel or touchpad scroll counts as
/// scrolling by hand like a drag: on the desktop it is how people scroll. Listens to the list as a scroll sink.
class FollowGate final : public ScrollEventSink
{
public:
    static constexpr async::Micros quietAfterScroll = std::chrono::seconds(3);

    FollowGate(async::Timers &timers, std::function<void()> onHold);
    ~FollowGate() override;
    FollowGate(const FollowGate &) = delete;
    FollowGate &operator=(const FollowGate &) = delete;

    bool held() const { return m_held; }
    bool userScrolling() const { return m_userScrolling; }
    /// Following may go on.
    bool open() const { return !m_held && !m_userScrolling; }

    /// Holds the follow and tells the owner, which notes where the video stood.
    void hold();
    void release() { m_held = false; }
    void clearUserScroll();

    void onScrollStart(bool drag) override;
    void onUserDirection(ScrollDirection) override { }
    void onUpdate(double, const ScrollMetrics &) override { }
    void onOverscroll(double, const ScrollMetrics &) override { }
    void onEnd(const ScrollMetrics &metrics) override;
    void onMetrics(const ScrollMetrics &) override { }

private:
    void cancelTimer();

    async::Timers &m_timers;
    std::function<void()> m_onHold;
    bool m_held = false;
    bool m_userScrolling = false;
    async::Timers::Id m_timer = 0;
};

} // namespace tavoni
