#pragma once

#include "app/widgets/frame_scheduler.h"

namespace tavoni {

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

} // namespace tavoni
