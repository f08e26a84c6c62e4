/*
 * Queues actions with their items and runs them when `pump` is called.
 */
#include "tests/doubles/manual_frame_scheduler.h"

namespace tavoni {

void ManualFrameScheduler::afterNextFrame(QQuickItem *item, std::function<void()> action)
{
    if (item)
        m_waiting.push_back({ item, std::move(action) });
}

void ManualFrameScheduler::pump()
{
    std::vector<Waiting> due;
    // Emptying the queue first lets actions add more without disturbing this loop.
    due.swap(m_waiting);
    for (Waiting &waiting : due) {
        if (waiting.item)
            waiting.action();
    }
}

} // namespace tavoni
