/*
 * Runs callbacks at deadlines of a scaled clock, lending each one a real timer that is re-armed
 * under the same id while the deadline still lies ahead.
 */
#include "platform/async/scaled_timers.h"

namespace tavoni::async {

Timers::Id ScaledTimers::start(Micros delay, std::function<void()> callback)
{
    const Id id = m_nextId++;
    // The deadline is fixed once here, so re-arming never lengthens the wait.
    arm(id, m_clock.monotonic() + std::max(delay, Micros { 0 }), std::move(callback));
    return id;
}

void ScaledTimers::arm(Id id, Micros deadline, std::function<void()> callback)
{
    const Micros left = deadline - m_clock.monotonic();
    m_pending[id] = m_real.start(m_clock.realFor(left), [this, id, deadline, callback = std::move(callback)]() mutable {
        if (m_clock.monotonic() < deadline) {
            arm(id, deadline, std::move(callback));
            return;
        }
        // Erased first, so a callback that cancels its own id finds nothing.
        m_pending.erase(id);
        callback();
    });
}

void ScaledTimers::cancel(Id id)
{
    const auto found = m_pending.find(id);
    if (found == m_pending.end())
        return;
    m_real.cancel(found->second);
    m_pending.erase(found);
}

ScaledTime::ScaledTime(double factor)
    : clock(factor)
{
    time::setClock(&clock);
    setTimers(&timers);
}

ScaledTime::~ScaledTime()
{
    // Both installations are undone before the members they point at are destroyed.
    setTimers(nullptr);
    time::setClock(nullptr);
}

} // namespace tavoni::async
