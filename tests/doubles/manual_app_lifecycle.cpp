/*
 * Stores the new state before signalling, so listeners that read `state()` agree with the signal.
 */
#include "tests/doubles/manual_app_lifecycle.h"

namespace tavoni {

void ManualAppLifecycle::set(AppLifecycleState state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

} // namespace tavoni
