/*
 * Holds the sign-in state and wires up the flows that change it. Construction checks the services,
 * attaches the owner guard, subscribes to client events and takes the first state from the stored
 * session, whose restore starts on a later turn. Public calls and client events are handed to the
 * flows, which come back through transition(); that step replaces the state, opens the account
 * boundary on sign-out, updates the pending sign-in and then tells listeners. The providers at the
 * end supply the services and build the notifier.
 */
#include "app/providers/auth_notifier.h"

#include "app/services/api/api_service.h"
#include "app/services/session/session_owner_guard.h"
#include "app/services/telemetry/telemetry_services.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/state/container.h"
#include "platform/time/clock.h"

#include <QPointer>

#include <stdexcept>

namespace tavoni {

namespace {

// Runs in the constructor's initializer list before a service is dereferenced, so a missing one
// stops construction with its own message. A null settler, lifecycle or verifier passes, since
// null has a meaning for them.
AuthServices completed(AuthServices services)
{
    if (!services.client)
        throw std::logic_error("the sign-in state needs the authentication client");
    if (!services.api)
        throw std::logic_error("the sign-in state needs the backend endpoints");
    if (!services.preferences)
        throw std::logic_error("the sign-in state needs the preferences");
    if (!services.localData)
        throw std::logic_error("the sign-in state needs the local data wipe");
    if (!services.ownerGuard)
        throw std::logic_error("the sign-in state needs the session owner guard");
    return services;
}

/// The account questions over the backend's endpoints.
class ApiAccountQuestions final : public AccountQuestions
{
public:
    explicit ApiAccountQuestions(ApiService &api)
        : m_api(api)
    {
    }
    QCoro::Task<SessionStatus> sessionStatus(bool forBoot) override { return m_api.getSessionStatus(forBoot); }
    QCoro::Task<QStringList> requiredReconsents() override { return m_api.getRequiredReconsents(); }

private:
    // Not owned: the endpoints must outlive the notifier that holds this object.
    ApiService &m_api;
};

/// The neighbours of the notifier's container, asked when an account leaves.
AccountNeighboursSource neighboursOf(const state::Ref &ref)
{
    // The container is looked up at each call, not when the flows are built. A missing one is an
    // error here, while attributionOf() below just returns.
    return [ref] {
        state::Container *container = ref.container();
        if (!container)
            throw std::logic_error("the sign-in state's container is gone");
        return accountNeighboursIn(*container);
    };
}

/// Hands the consented account to install attribution, when the container has someone to tell.
ConsentGate::ConsentedAccountSink attributionOf(const state::Ref &ref)
{
    return [ref](std::optional<QString> accountId) {
        state::Container *container = ref.container();
        if (!container)
            return;
        TelemetryServices *telemetry = nullptr;
        try {
            telemetry = container->read(telemetryServicesProvider)->get();
        } catch (const std::logic_error &) {
            // A container without telemetry has nobody to tell.
            return;
        }
        telemetry->setConsentedAccount(std::move(accountId));
    };
}

} // namespace

QUrl signInRedirectFor(const QString &webHost)
{
    // For example " host// " becomes "host/auth/desktop/". In strict mode a text that is not a
    // valid URL yields an invalid QUrl instead of a corrected one.
    QString host = webHost.trimmed();
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return QUrl(host + QStringLiteral("/auth/desktop/"), QUrl::StrictMode);
}

// Members are built in the order the header declares them, which this list follows: m_restore
// takes m_consent, m_signOut and m_entry, and m_signIn takes m_restore. Declaring a flow above
// something it takes would hand it an object not yet built.
AuthNotifier::AuthNotifier(state::Ref ref, AuthServices services)
    : m_ref(std::move(ref))
    , m_services(completed(std::move(services)))
    , m_questions(std::make_unique<ApiAccountQuestions>(*m_services.api))
    , m_boundary(neighboursOf(m_ref), m_quiesces, &m_replayGate)
    , m_wipe(*m_services.preferences, m_quiesces, *m_services.localData, neighboursOf(m_ref))
    , m_settling(*m_services.preferences, m_boundary, m_wipe, neighboursOf(m_ref))
    , m_consent(*this, attributionOf(m_ref))
    , m_watchdog(*this)
    , m_entry(*this, neighboursOf(m_ref), m_replayGate)
    , m_signOut(*this, m_boundary, m_wipe, neighboursOf(m_ref))
    , m_restore(*this, m_consent, m_signOut, m_entry)
    , m_signIn(*this, m_restore, m_consent, m_entry)
{
    // completed() lets a null settler through; it is filled in here so that flows can rely on
    // services().settler.
    if (!m_services.settler)
        m_services.settler = &m_settling;
    auth::AuthClient &client = *m_services.client;
    // The guard listens first, so it has judged every event before this notifier reacts to it.
    m_services.ownerGuard->attach(client);
    m_subscription = client.subscribe([self = QPointer<AuthNotifier>(this)](const auth::AuthEvent &event) {
        if (self && !self->gone())
            self->onEvent(event);
    });
    m_ref.onDispose([self = QPointer<AuthNotifier>(this), guard = m_services.ownerGuard] {
        // The guard is captured on its own and detached before the check, so it leaves the client
        // even when the notifier has already been destroyed.
        guard->detach();
        if (!self)
            return;
        self->m_subscription.reset();
        self->m_watchdog.cancel();
        self->m_consent.resetRecheck();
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
    // Waiting for the next turn lets the constructor return before the restore can make
    // transitions. The session is copied into the callback, and the notifier may be gone by then,
    // hence the check.
    async::postToNextTurn([self = QPointer<AuthNotifier>(this), session = *stored] {
        if (self && !self->gone())
            async::spawn(self->m_restore.restore(session), QStringLiteral("[auth] "));
    });
}

// The flows' timers end with the flows.
AuthNotifier::~AuthNotifier() = default;

async::Future<void> AuthNotifier::loginWithEmail(const QString &email, const QString &password)
{
    return m_signIn.signInWithEmail(email, password);
}

async::Future<void> AuthNotifier::logout(SignOutSource source)
{
    return async::toFuture(m_signOut.logout(source));
}

async::Future<void> AuthNotifier::finalizeAccountDeletion()
{
    return async::toFuture(m_signOut.finalizeAccountDeletion());
}

async::Future<AccountDeletion> AuthNotifier::requestAccountDeletion()
{
    return async::toFuture(m_signOut.requestAccountDeletion());
}

async::Future<void> AuthNotifier::cancelAccountDeletion()
{
    return async::toFuture(m_signOut.cancelAccountDeletion());
}

async::Future<bool> AuthNotifier::refreshSessionForUpload()
{
    return async::toFuture(m_signOut.refreshSessionForUpload());
}

bool AuthNotifier::canCancelPendingLogin() const
{
    return m_signIn.canCancelPendingLogin();
}

void AuthNotifier::cancelPendingLogin()
{
    m_signIn.cancelPendingLogin();
}

void AuthNotifier::checkAuthenticatingWatchdogOnResume()
{
    m_watchdog.checkOnResume();
}

void AuthNotifier::markConsentSatisfied()
{
    m_consent.markSatisfied();
}

void AuthNotifier::recheckConsentIfUnconfirmed()
{
    m_consent.recheckIfUnconfirmed();
}

QCoro::Task<bool> AuthNotifier::awaitsSignInLink()
{
    return m_signIn.awaitsSignInLink();
}

void AuthNotifier::signInLinkRefused()
{
    m_signIn.signInLinkRefused();
}

void AuthNotifier::transition(AuthPhase to, const QString &reason, TransitionFields fields)
{
    // Kept because m_state is replaced below, while the boundary test still needs the old phase.
    const AuthPhase from = m_state.phase;
    if (!isAllowedTransition(from, to)) {
        log::write(QStringLiteral("[AuthPhase] 금지된 전이 시도(진행은 함) — %1 → %2 (reason=%3)")
                       .arg(phaseLogName(from), phaseLogName(to), reason));
    }
    m_state = nextAuthState(m_state, to, fields);
    if (to == AuthPhase::unauthenticated) {
        // Recorded even when the state was already signed out; only opening the boundary depends
        // on a real change of phase.
        m_services.ownerGuard->recordSignedOut();
        // Whatever the way out: work stamped for the account that left (queued requests, retries waiting out
        // their back-off, late answers) is refused from now on, also when the same account signs in again.
        if (from != AuthPhase::unauthenticated)
            m_boundary.openBoundary();
    }
    m_watchdog.cancel();
    // Entering authenticating again restarts the time and replaces the reason. Any other phase
    // drops the pending sign-in, so it is set only while the phase is authenticating.
    if (to == AuthPhase::authenticating)
        m_pendingSignIn = PendingSignIn { .since = time::clock().monotonic(), .reason = reason };
    else
        m_pendingSignIn.reset();
    // Emitted once the state, the boundary and the pending sign-in are settled, so a listener that
    // calls back into the notifier finds them in agreement.
    Q_EMIT stateChanged();
    Q_EMIT changed(m_state);
    m_consent.syncWithState();
}

void AuthNotifier::onEvent(const auth::AuthEvent &event)
{
    switch (event.kind) {
    case auth::AuthEventKind::initialSession:
        // Only recorded: the constructor takes the first state from the client's current session
        // and starts the restore itself.
        if (event.session)
            m_signOut.recordSession(*event.session);
        return;
    case auth::AuthEventKind::signedIn:
        if (event.session) {
            // Recorded before the flow starts, so the flow already finds this session noted in
            // m_signOut.
            m_signOut.recordSession(*event.session);
            async::spawn(m_signIn.handleSignedIn(), QStringLiteral("[auth] "));
        }
        return;
    case auth::AuthEventKind::signedOut:
        m_signOut.handleSignedOut(event.relayed);
        return;
    default:
        // Refreshes and the other kinds are the owner guard's to judge.
        return;
    }
}

const state::ServiceProvider<AuthServices> authServicesProvider { QStringLiteral("authServices"),
    state::Lifetime::KeepAlive, [](state::Ref &) -> state::Service<AuthServices> * {
        // There is no default to build, so reading the provider without installed services fails
        // here instead of yielding null ones.
        throw std::logic_error("the sign-in state's services are not installed in this container");
    } };

const state::Provider<AuthNotifier> authProvider { QStringLiteral("auth"), state::Lifetime::KeepAlive,
    [](state::Ref &ref) {
        // A copy, so filling in the api below leaves the installed services unchanged.
        AuthServices services = *ref.watch(authServicesProvider)->get();
        if (!services.api)
            services.api = ref.watch(apiServiceProvider);
        return new AuthNotifier(ref, services);
    } };

} // namespace tavoni
