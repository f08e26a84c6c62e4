#include "app/navigation/auth_state_source.h"

namespace tavoni {

void ManualAuthStateSource::set(const AuthState &state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT changed(m_state);
}

void ManualAuthStateSource::set(AuthPhase phase, std::optional<QString> userId)
{
    AuthState state = m_state;
    state.phase = phase;
    state.userId = std::move(userId);
    set(state);
}

const state::ServiceProvider<AuthStateSource> rootAuthStateProvider { QStringLiteral("rootAuthState"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return state::Service<AuthStateSource>::borrowing(nullptr); } };

} // namespace tavoni
