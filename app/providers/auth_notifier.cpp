#include "app/providers/auth_notifier.h"

#include "app/services/api/api_service.h"

#include "app/providers/device_settler.h"
#include "app/services/session/session_owner_guard.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/time/clock.h"

#include <stdexcept>

namespace tavoni {

namespace {

TrivialDeviceSettler trivialSettler;

AuthServices completed(AuthServices services)
{
    if (!services.client)
        throw std::logic_error("the sign-in state needs the authentication client");
    if (!services.api)
        throw std::logic_error("the sign-in state needs the backend endpoints");
    if (!services.preferences)
        throw std::logic_error("the sign-in state needs the preferences");
    if (!services.settler)
        services.settler = &trivialSettler;
    return services;
}

} // namespace

QUrl signInRedirectFor(const QString &webHost)
{
    QString host = webHost.trimmed();
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return QUrl(host + QStringLiteral("/auth/desktop/"), QUrl::StrictMode);
}

AuthNotifier::AuthNotifier(state::Ref ref, AuthServices services)
    : m_ref(std::move(ref))
    , m_services(completed(std::move(services)))
    , m_recheckRunner([self = QPointer<AuthNotifier>(this)]() -> QCoro::Task<void> {
        if (self && self->needsConsentRecheck())
            co_await self->checkConsentStatus(self->m_state.userId);
    })
{
    auth::AuthClient &client = *m_services.client;
    // The guard listens first, so it has judged every event before this notifier reacts to it.
    SessionOwnerGuard::attach(client);
    m_subscription = client.subscribe([self = QPointer<AuthNotifier>(this)](const auth::AuthEvent &event) {
        if (self && !self->gone())
            self->onEvent(event);
    });
    m_ref.onDispose([self = QPointer<AuthNotifier>(this)] {
        SessionOwnerGuard::detach();
        if (!self)
            return;
        self->m_subscription.reset();
        self->cancelWatchdog();
        self->resetConsentRecheck();
    });

    const std::optional<auth::Session> stored = client.currentSession();
    if (!stored) {
        m_state.phase = AuthPhase::unauthenticated;
        return;
    }
    // Set directly, not as a transition: the first state is not a change anyone must hear of.
    m_state.phase = AuthPhase::restoringSession;
    m_state.userId = stored->user.id;
    m_state.email = stored->user.email;
    m_state.userName = displayNameOf(stored->user);
    async::postToNextTurn([self = QPointer<AuthNotifier>(this), session = *stored] {
        if (self && !self->gone())
            async::spawn(self->restoreSession(session), QStringLiteral("[auth] "));
    });
}

AuthNotifier::~AuthNotifier()
{
    cancelWatchdog();
    if (m_recheckTimer)
        async::timers().cancel(m_recheckTimer);
}

std::optional<QString> AuthNotifier::sessionUserId() const
{
    const std::optional<auth::Session> session = m_services.client->currentSession();
    if (!session)
        return std::nullopt;
    return session->user.id;
}

async::Timers::Id AuthNotifier::startForegroundTimer(
    time::Micros wait, async::Timers::Id AuthNotifier::*slot, void (AuthNotifier::*act)())
{
    return async::timers().start(wait, [self = QPointer<AuthNotifier>(this), slot, act] {
        if (!self || self->gone())
            return;
        self->*slot = 0;
        const AppLifecycleSource *lifecycle = self->m_services.lifecycle;
        if (lifecycle && lifecycle->state() != AppLifecycleState::resumed)
            return;
        (self.data()->*act)();
    });
}

void AuthNotifier::transition(AuthPhase to, const QString &reason, TransitionFields fields)
{
    const AuthPhase from = m_state.phase;
    if (!isAllowedTransition(from, to)) {
        log::write(QStringLiteral("[AuthPhase] 금지된 전이 시도(진행은 함) — %1 → %2 (reason=%3)")
                       .arg(phaseLogName(from), phaseLogName(to), reason));
    }
    m_state = nextAuthState(m_state, to, fields);
    if (to == AuthPhase::unauthenticated)
        SessionOwnerGuard::recordSignedOut();
    cancelWatchdog();
    if (to == AuthPhase::authenticating) {
        m_authenticatingSince = time::clock().monotonic();
        m_authenticatingReason = reason;
    } else {
        m_authenticatingSince.reset();
        m_authenticatingReason.reset();
    }
    Q_EMIT stateChanged();
    Q_EMIT changed(m_state);
    syncMeasurement();
}

void AuthNotifier::onEvent(const auth::AuthEvent &event)
{
    switch (event.kind) {
    case auth::AuthEventKind::signedIn:
        if (event.session)
            async::spawn(handleSignedIn(), QStringLiteral("[auth] "));
        return;
    case auth::AuthEventKind::signedOut:
        handleSignedOut(event.relayed);
        return;
    default:
        // Refreshes and the other kinds are the owner guard's to judge.
        return;
    }
}

const state::ServiceProvider<AuthServices> authServicesProvider { QStringLiteral("authServices"),
    state::Lifetime::KeepAlive, [](state::Ref &) -> state::Service<AuthServices> * {
        throw std::logic_error("the sign-in state's services are not installed in this container");
    } };

const state::Provider<AuthNotifier> authProvider { QStringLiteral("auth"), state::Lifetime::KeepAlive,
    [](state::Ref &ref) {
        AuthServices services = *ref.watch(authServicesProvider)->get();
        if (!services.api)
            services.api = ref.watch(apiServiceProvider);
        return new AuthNotifier(ref, services);
    } };

} // namespace tavoni
