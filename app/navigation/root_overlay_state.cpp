/*
 * Turns the sign-in phase and two intro flags into the booleans the overlays bind to. The phase is
 * read once at construction and then followed by signal. That signal and both setters write
 * through `change`, which alone decides whether a derived value moved and has to be announced.
 */
#include "app/navigation/root_overlay_state.h"

#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString rootOverlayStateTag = QStringLiteral("[RootOverlayState] ");

} // namespace

bool introMotionVisible(bool introDue, AuthPhase phase, bool introSuppressed)
{
    const bool phaseShowsIt
        = phase == AuthPhase::unauthenticated || phase == AuthPhase::needsConsent || phase == AuthPhase::authenticated;
    return introDue && phaseShowsIt && !introSuppressed;
}

RootOverlayState::RootOverlayState(AuthStateSource &auth, QObject *parent)
    : QObject(parent)
    , m_phase(auth.current().phase)
{
    connect(&auth, &AuthStateSource::changed, this,
        async::guarded(
            QStringLiteral("[root] "), [this](const AuthState &state) { change([&] { m_phase = state.phase; }); }));
}

// The old values are taken before `apply` because both getters compute from the members it writes.
// With the intro due, a move from unauthenticated to authenticating turns introVisible false and
// emits that signal once, while signingOut stays false and emits nothing.
template<typename F> void RootOverlayState::change(F &&apply)
{
    const bool wasSigningOut = signingOut();
    const bool wasVisible = introVisible();
    apply();
    if (signingOut() != wasSigningOut)
        Q_EMIT signingOutChanged();
    if (introVisible() != wasVisible)
        Q_EMIT introVisibleChanged();
}

void RootOverlayState::setIntroDue(bool due)
{
    async::guard(rootOverlayStateTag, [&] {
        if (due == m_introDue)
            return;
        change([&] { m_introDue = due; });
        Q_EMIT introDueChanged();
    });
}

void RootOverlayState::setIntroSuppressed(bool suppressed)
{
    async::guard(rootOverlayStateTag, [&] {
        if (suppressed == m_introSuppressed)
            return;
        change([&] { m_introSuppressed = suppressed; });
        Q_EMIT introSuppressedChanged();
    });
}

} // namespace tavoni
