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

/// Frames drawn by hand: `pump` stands for one frame. The stand-in for the window in tests.
class ManualFrameScheduler final : public FrameScheduler
{
public:
    void afterNextFrame(QQuickItem *item, std::function<void()> action) override;

    /// Draws one frame: runs the actions waiting for it whose item is alive. Actions added while it runs wait for
    /// the frame after.
    void pump();
    /// Actions waiting for the next frame, including those whose item has gone.
    int waiting() const { return int(m_waiting.size()); }

private:
    struct Waiting
    {
        QPointer<QQuickItem> item;
        std::function<void()> action;
    };
    std::vector<Waiting> m_waiting;
};

/// The run's frames: the window's, unless a test hands its own.
extern const state::ServiceProvider<FrameScheduler> frameSchedulerProvider;

} // namespace tavoni
