/*
 * Filters the sign-in changes down to those that move the phase, comparing each with the last
 * phase seen.
 */
#include "app/navigation/phase_refresh.h"

#include "platform/async/guard.h"

namespace tavoni {

PhaseChangeRefresh::PhaseChangeRefresh(AuthStateSource &source, std::function<void()> refresh, QObject *parent)
    : QObject(parent)
    , m_phase(source.current().phase)
    , m_refresh(std::move(refresh))
{
    connect(&source, &AuthStateSource::changed, this,
        async::guarded(QStringLiteral("[router] "), [this](const AuthState &state) {
            if (state.phase == m_phase)
                return;
            // Stored before the callback, so a change that arrives during the refresh is compared
            // with the new phase.
            m_phase = state.phase;
            m_refresh();
        }));
}

} // namespace tavoni
