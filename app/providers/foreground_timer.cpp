/*
 * Runs an action once after a wait on the shared timers, and drops it if the host is gone or the
 * app is known not to be resumed by then.
 */
#include "app/providers/foreground_timer.h"

#include "app/navigation/app_lifecycle.h"
#include "app/providers/auth_flow_host.h"
#include "app/providers/auth_notifier.h"

namespace tavoni {

void ForegroundTimer::start(time::Micros wait, std::function<void()> act)
{
    cancel();
    // `this` outlives the callback: the destructor cancels it.
    m_id = async::timers().start(wait, [this, act = std::move(act)] {
        if (m_host.gone())
            return;
        // Cleared before `act`, so an `act` that starts this timer again keeps the new id.
        m_id = 0;
        const AppLifecycleSource *lifecycle = m_host.services().lifecycle;
        if (lifecycle && lifecycle->state() != AppLifecycleState::resumed)
            return;
        act();
    });
}

void ForegroundTimer::cancel()
{
    if (m_id)
        async::timers().cancel(m_id);
    m_id = 0;
}

} // namespace tavoni
