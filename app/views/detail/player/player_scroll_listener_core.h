#pragma once

#include "app/views/detail/player/player_scroll_control.h"
#include "app/views/detail/player/player_shrink_accumulator.h"
#include "app/widgets/list_scroll_events.h"

#include <QPointer>
#include <QQuickItem>

#include <memory>

namespace tavoni {

class FrameScheduler;

/// How one reading list's scrolling moves the player out of the way: a user scroll down folds the pill and a scroll
/// up or reaching an end opens it; in the phone layout a drag pushes a paused video slot out of view and brings it
/// back, keeping the list's content under the pointer. Only the shown list acts; moves made by code do nothing.
class PlayerScrollListenerCore final : public ScrollEventSink
{
public:
    /// `list` is where the metrics come from and where corrections go; it must outlive the core.
    explicit PlayerScrollListenerCore(ScrollSource &list);
    ~PlayerScrollListenerCore() override;

    /// The list's item: the pill opens after one of its frames, and not at all once it is gone.
    void setItem(QQuickItem *item) { m_item = item; }
    /// Without a scheduler the pill opens at once.
    void setFrames(FrameScheduler *frames) { m_frames = frames; }

    /// The control of the nearest player scope (null outside one). A new control opens its pill after the next
    /// frame, so a list that comes into view starts with the pill open.
    void setControl(PlayerScrollControl *control);
    PlayerScrollControl *control() const { return m_control; }
    /// The list is visible and its page is the one shown. A list that stops being shown forgets its totals.
    void setActive(bool active);
    bool active() const { return m_active; }
    /// A user drag of this list is under way.
    bool dragging() const { return m_dragging; }
    const PlayerShrinkAccumulator &accumulator() const { return m_shrink; }

    void onScrollStart(bool drag) override;
    void onUserDirection(ScrollDirection direction) override;
    void onUpdate(double delta, const ScrollMetrics &metrics) override;
    void onOverscroll(double overscroll, const ScrollMetrics &metrics) override;
    void onEnd(const ScrollMetrics &metrics) override;
    void onMetrics(const ScrollMetrics &metrics) override;

private:
    void apply(PlayerShrinkAction action);
    /// Moves the video slot with the drag and shifts the list by what the slot gave or took.
    void youtubeFollow(double delta, const ScrollMetrics &metrics);

    ScrollSource &m_list;
    QPointer<QQuickItem> m_item;
    FrameScheduler *m_frames = nullptr;
    PlayerShrinkAccumulator m_shrink;
    QPointer<PlayerScrollControl> m_control;
    bool m_dragging = false;
    bool m_active = true;
    /// Lets the deferred opening of the pill tell that this core is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>();
};

} // namespace tavoni
