#pragma once

#include "platform/state/service.h"

#include <QPointer>
#include <QQuickItem>

#include <functional>
#include <vector>

namespace tavoni {

/// Defers work that needs the layout of the current frame (a jump to a list row, a first-frame gate) until that
/// frame has been drawn.
class FrameScheduler
{
public:
    virtual ~FrameScheduler() = default;

    /// Runs `action` once, after the next frame of `item`'s window, and asks the window for that frame. Once `item`
    /// is gone the action is dropped: work for a screen that closed never runs.
    virtual void afterNextFrame(QQuickItem *item, std::function<void()> action) = 0;
};

/// Frames of the item's window; an item not yet in a window waits until it is put into one.
class WindowFrameScheduler final : public FrameScheduler
{
public:
    void afterNextFrame(QQuickItem *item, std::function<void()> action) override;
};

/// The run's frames: the window's, unless a test hands its own.
extern const state::ServiceProvider<FrameScheduler> frameSchedulerProvider;

} // namespace tavoni
