/*
 * Holds the settable sign-in state, a coroutine that waits until the sign-in has settled, and the
 * provider that lends the source.
 */
#include "app/navigation/auth_state_source.h"

#include <qcoro/qcorosignal.h>

#include <QPointer>

namespace tavoni {

void AuthStateRelay::set(const AuthState &state)
{
    if (state == m_state)
        return;
    // Stored before the signal, so a listener that calls current() sees the new state.
    m_state = state;
    Q_EMIT changed(m_state);
}

void AuthStateRelay::set(AuthPhase phase, std::optional<QString> userId)
{
    // Starting from a copy keeps the other fields. Leaving out `userId` clears the id.
    AuthState state = m_state;
    state.phase = phase;
    state.userId = std::move(userId);
    set(state);
}

QCoro::Task<bool> signedInOnceSettled(AuthStateSource &auth)
{
    // The source may be destroyed while the coroutine is suspended, so it is checked again after
    // each wait.
    QPointer<AuthStateSource> source(&auth);
    const auto settling
        = [](AuthPhase phase) { return phase == AuthPhase::booting || phase == AuthPhase::restoringSession; };
    // A loop, because one change may only lead from booting to restoringSession.
    while (source && settling(source->current().phase)) {
        auto changed = qCoro(source.data(), &AuthStateSource::changed);
        co_await std::move(changed);
    }
    if (!source)
        co_return false;
    const AuthState state = source->current();
    // A user who still has to consent already holds a session and counts as signed in, but an
    // empty id does not.
    co_return state.userId && !state.userId->isEmpty()
        && (state.phase == AuthPhase::authenticated || state.phase == AuthPhase::needsConsent);
}

const state::ServiceProvider<AuthStateSource> rootAuthStateProvider { QStringLiteral("rootAuthState"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return state::Service<AuthStateSource>::borrowing(nullptr); } };

} // namespace tavoni
