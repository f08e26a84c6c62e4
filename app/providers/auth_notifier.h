#pragma once

#include "app/navigation/app_lifecycle.h"
#include "app/navigation/auth_state_source.h"
#include "app/providers/account_boundary_flow.h"
#include "app/providers/account_entry_flow.h"
#include "app/providers/auth_flow_host.h"
#include "app/providers/auth_transition_rules.h"
#include "app/providers/consent_gate.h"
#include "app/providers/device_settling_flow.h"
#include "app/providers/device_wipe.h"
#include "app/providers/session_restore.h"
#include "app/providers/sign_in_flows.h"
#include "app/providers/sign_in_watchdog.h"
#include "app/providers/sign_out_flow.h"
#include "app/providers/upload_diagnostic_replay_gate.h"
#include "app/providers/upload_quiesce_chain.h"
#include "app/services/session/sign_out_intent.h"
#include "platform/async/future.h"
#include "platform/auth/auth_client.h"
#include "platform/state/provider.h"
#include "platform/state/ref.h"
#include "platform/state/service.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace tavoni {

namespace prefs {
class Preferences;
}
class ApiService;
class DeviceSettler;
class LocalDataWipeService;
class SessionOwnerGuard;
class SignInVerifierProbe;

/// What the sign-in notifier works with: installed in the container under `authServicesProvider` by the start-up;
/// tests hand their own to the constructor. Nothing is owned.
struct AuthServices
{
    /// The authentication client; required.
    auth::AuthClient *client = nullptr;
    /// The backend's endpoints (session check, consents); required.
    ApiService *api = nullptr;
    prefs::Preferences *preferences = nullptr;
    /// Clears the local database when an account's data leave the device; required.
    LocalDataWipeService *localData = nullptr;
    /// The run's judge of which account a session belongs to; the notifier attaches it to the client. Required.
    SessionOwnerGuard *ownerGuard = nullptr;
    /// Null: the notifier settles the device itself, over the account neighbours of its container.
    DeviceSettler *settler = nullptr;
    /// Null: the lifecycle is unknown, and timers that wait for the foreground act whenever they fire.
    AppLifecycleSource *lifecycle = nullptr;
    /// Null: no browser sign-in of an earlier run is known to wait for its link.
    SignInVerifierProbe *verifier = nullptr;
    /// Where a browser sign-in returns to: the web host's hand-off page.
    QUrl signInRedirect = {};
};

/// The services `authProvider` builds its notifier with; the start-up installs them.
extern const state::ServiceProvider<AuthServices> authServicesProvider;

/// The web host's sign-in hand-off page: `webHost` + "/auth/desktop/".
QUrl signInRedirectFor(const QString &webHost);

/// Who is signed in. The state changes only in the flows the notifier owns (`SignInFlows`, `SessionRestore`,
/// `SignOutFlow`, `AccountEntryFlow`, `ConsentGate`, `SignInWatchdog`), and only through its one transition step, which
/// reports transitions the phase table does not list, clears what must not outlive a phase, opens the account boundary
/// whenever the state turns signed out, and keeps the watchdog and the consent recheck in line with the state. The
/// notifier lives for the run.
///
/// Flows that wait re-read the state afterwards and drop their result when the user they began with is gone.
class AuthNotifier final : public AuthStateSource, private AuthFlowHost
{
    Q_OBJECT
    Q_PROPERTY(tavoni::AuthState state READ state NOTIFY stateChanged)

public:
    /// The reason of a browser sign-in; only such sign-ins are judged by the watchdog.
    static inline const QString &browserSignInReason = tavoni::browserSignInReason;

    /// Attaches the session owner guard, subscribes to the client's events and takes the first state from the
    /// client's current session: restoringSession (the restore starts on a later turn) or unauthenticated.
    AuthNotifier(state::Ref ref, AuthServices services);
    ~AuthNotifier() override;

    const AuthState &state() const override { return m_state; }
    AuthState current() const override { return m_state; }

    /// Browser sign-ins; each completes once the browser was asked to open.
    async::Future<void> loginWithKakao() { return m_signIn.signInWithBrowser(QStringLiteral("kakao")); }
    async::Future<void> loginWithGoogle() { return m_signIn.signInWithBrowser(QStringLiteral("google")); }
    async::Future<void> loginWithApple() { return m_signIn.signInWithBrowser(QStringLiteral("apple")); }
    /// Completes when the client's password sign-in has succeeded or failed; a failure ends in unauthenticated
    /// with the login screen's sentence. The e-mail is trimmed, the password taken as typed.
    async::Future<void> loginWithEmail(const QString &email, const QString &password);

    /// Only sheet sign-ins can be cancelled, and no flow of the desktop starts one.
    bool canCancelPendingLogin() const;
    void cancelPendingLogin();

    /// On every return to the foreground: a browser sign-in still pending is judged 30 s after it began, but never
    /// sooner than 10 s after this call.
    void checkAuthenticatingWatchdogOnResume();

    /// Ends the session: the account's work stops, its data leaves the device and the state turns signed out,
    /// which it always reaches; completes then.
    async::Future<void> logout(SignOutSource source = SignOutSource::explicitLogout);
    /// The same for a user who has just deleted the account.
    async::Future<void> finalizeAccountDeletion();
    /// Asks the server to delete the account; its answer (grace period, date) or failure reaches the caller.
    async::Future<AccountDeletion> requestAccountDeletion();
    /// Withdraws a scheduled deletion; the state forgets its date. A failure reaches the caller.
    async::Future<void> cancelAccountDeletion();
    /// Before an upload: true when the session was refreshed and is there. A refresh the server refused signs
    /// the user out.
    async::Future<bool> refreshSessionForUpload();

    /// The consent screen was passed.
    void markConsentSatisfied();
    /// On every return to the foreground: asks the server again unless it confirmed this user's consents.
    void recheckConsentIfUnconfirmed();

    /// Whether a sign-in link may be exchanged now: a browser sign-in of this run waits for it, or, before any
    /// sign-in of this run began, one of an earlier run left its verifier behind.
    QCoro::Task<bool> awaitsSignInLink();
    /// The code of a sign-in link was refused for good: the waiting sign-in ends on the login screen.
    void signInLinkRefused();

Q_SIGNALS:
    void stateChanged();

private:
    bool gone() const override { return !m_ref.alive(); }
    void transition(AuthPhase to, const QString &reason, TransitionFields fields = {}) override;
    const std::optional<PendingSignIn> &pendingSignIn() const override { return m_pendingSignIn; }
    const AuthServices &services() const override { return m_services; }
    AccountQuestions &questions() override { return *m_questions; }
    void onEvent(const auth::AuthEvent &event);

    state::Ref m_ref;
    AuthServices m_services;
    std::unique_ptr<AccountQuestions> m_questions;
    AuthState m_state;
    std::optional<PendingSignIn> m_pendingSignIn;

    UploadDiagnosticReplayGate m_replayGate;
    UploadQuiesceChain m_quiesces;
    AccountBoundaryFlow m_boundary;
    DeviceWipe m_wipe;
    DeviceSettlingFlow m_settling;
    ConsentGate m_consent;
    SignInWatchdog m_watchdog;
    AccountEntryFlow m_entry;
    SignOutFlow m_signOut;
    SessionRestore m_restore;
    SignInFlows m_signIn;
    /// Last, so that it ends first: no event reaches a flow that is being torn down.
    auth::AuthEventSubscription m_subscription;
};

/// The sign-in state of the run; kept for the whole run.
extern const state::Provider<AuthNotifier> authProvider;

} // namespace tavoni
