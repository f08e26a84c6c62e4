#pragma once

#include "app/navigation/app_lifecycle.h"
#include "app/navigation/auth_state_source.h"
#include "app/providers/auth_transition_rules.h"
#include "app/services/session/sign_out_intent.h"
#include "platform/async/future.h"
#include "platform/async/single_runner.h"
#include "platform/async/timers.h"
#include "platform/auth/auth_client.h"
#include "platform/state/provider.h"
#include "platform/state/service.h"
#include "platform/state/ref.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

namespace tavoni {

namespace prefs {
class Preferences;
}
class ApiService;
class DeviceSettler;
class SignInVerifierProbe;

/// The preference that remembers that the signed-in user owed no consent at the last answer of the server; it
/// chooses the phase when the server cannot be asked.
inline const QString consentResolvedKey = QStringLiteral("consent_resolved_v1");

/// What the sign-in notifier works with: installed in the container under `authServicesProvider` by the start-up;
/// tests hand their own to the constructor. Nothing is owned.
struct AuthServices
{
    /// The authentication client; required.
    auth::AuthClient *client = nullptr;
    /// The backend's endpoints (session check, consents); required.
    ApiService *api = nullptr;
    prefs::Preferences *preferences = nullptr;
    /// Null: nothing to settle (`TrivialDeviceSettler`).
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

/// Who is signed in, and the sign-in flows that change it. Every change of the state goes through one transition
/// step, which reports transitions the phase table does not list, clears what must not outlive a phase, and keeps
/// the sign-in watchdog and the consent recheck in line with the state. The notifier lives for the run.
///
/// Flows that wait re-read the state afterwards and drop their result when the user they began with is gone.
class AuthNotifier final : public AuthStateSource
{
    Q_OBJECT
    Q_PROPERTY(tavoni::AuthState state READ state NOTIFY stateChanged)

public:
    /// The reason of a browser sign-in; only such sign-ins are judged by the watchdog.
    static inline const QString browserSignInReason = QStringLiteral("login.oauthWeb");

    /// Attaches the session owner guard, subscribes to the client's events and takes the first state from the
    /// client's current session: restoringSession (the restore starts on a later turn) or unauthenticated.
    AuthNotifier(state::Ref ref, AuthServices services);
    ~AuthNotifier() override;

    const AuthState &state() const { return m_state; }
    AuthState current() const override { return m_state; }

    /// Browser sign-ins; each completes once the browser was asked to open.
    async::Future<void> loginWithKakao() { return signInWithBrowser(QStringLiteral("kakao")); }
    async::Future<void> loginWithGoogle() { return signInWithBrowser(QStringLiteral("google")); }
    async::Future<void> loginWithApple() { return signInWithBrowser(QStringLiteral("apple")); }
    /// Completes when the client's password sign-in has succeeded or failed; a failure ends in unauthenticated
    /// with the login screen's sentence. The e-mail is trimmed, the password taken as typed.
    async::Future<void> loginWithEmail(const QString &email, const QString &password);

    /// Only sheet sign-ins can be cancelled, and no flow of the desktop starts one.
    bool canCancelPendingLogin() const;
    void cancelPendingLogin();

    /// On every return to the foreground: a browser sign-in still pending is judged 30 s after it began, but never
    /// sooner than 10 s after this call.
    void checkAuthenticatingWatchdogOnResume();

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
    bool gone() const { return !m_ref.alive(); }
    std::optional<QString> sessionUserId() const;

    /// A timer that, when it fires, empties `slot` and runs `act` unless the app is known to be in the background.
    async::Timers::Id startForegroundTimer(
        time::Micros wait, async::Timers::Id AuthNotifier::*slot, void (AuthNotifier::*act)());
    void transition(AuthPhase to, const QString &reason, TransitionFields fields = {});
    void onEvent(const auth::AuthEvent &event);
    void handleSignedOut(bool relayed);

    // Sign-in flows.
    async::Future<void> signInWithBrowser(QString provider);
    QCoro::Task<void> runBrowserSignIn(QString provider);
    QCoro::Task<void> runEmailSignIn(QString email, QString password);
    /// Settles the device for the client's current user, then lets the user in by the server's consent answer.
    QCoro::Task<void> handleSignedIn();

    // Sign-in watchdog.
    bool isWatchdogTarget() const;
    void armWatchdog(time::Micros at);
    void cancelWatchdog();
    void judgeWatchdog();

    // Restore, validation and the ways a session is turned away.
    QCoro::Task<void> restoreSession(auth::Session session);
    QCoro::Task<void> validateSession(QString userId);
    AuthPhase initialLoggedInPhase() const;
    QCoro::Task<void> refuseEntryOnUncleanDevice(std::optional<QString> userId);
    QCoro::Task<void> signOutLocally(SignOutSource source);
    void announceLocalDataChanged(const QString &reason);

    // Consent gate.
    QCoro::Task<void> checkConsentStatus(std::optional<QString> expectedUserId);
    bool needsConsentRecheck() const;
    void scheduleConsentRecheck();
    void runConsentRecheck();
    void resetConsentRecheck();
    void recordConsentResolvedLocally(bool resolved);
    void syncMeasurement();

    state::Ref m_ref;
    AuthServices m_services;
    AuthState m_state;
    auth::AuthEventSubscription m_subscription;
    bool m_signInStartedThisRun = false;
    /// A refused link ended this run's browser sign-in; the browser's own link may still come after it.
    bool m_browserSignInEndedByRefusedLink = false;

    std::optional<time::Micros> m_authenticatingSince;
    std::optional<QString> m_authenticatingReason;
    async::Timers::Id m_watchdogTimer = 0;
    int m_loginAttempt = 0;

    std::optional<QString> m_consentConfirmedUserId;
    async::SingleRunner m_recheckRunner;
    async::Timers::Id m_recheckTimer = 0;
    int m_recheckAttempt = 0;
    std::optional<QString> m_recheckUserId;
};

/// The sign-in state of the run; kept for the whole run.
extern const state::Provider<AuthNotifier> authProvider;

} // namespace tavoni
