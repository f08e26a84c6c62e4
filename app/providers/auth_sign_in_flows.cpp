// The sign-in flows of AuthNotifier: browser and e-mail sign-ins, the signed-in and signed-out events, and the
// gate that sign-in links pass.

#include "app/providers/auth_notifier.h"
#include "app/providers/device_settler.h"
#include "app/providers/sign_in_messages.h"
#include "app/providers/sign_in_verifier_probe.h"
#include "app/services/api/api_service.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

namespace tavoni {

namespace {

const QString sheetSignInReason = QStringLiteral("login.oauthSheet");

QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const auth::AuthError &e) {
        return e.message();
    } catch (...) {
        return async::describeFailure(failure);
    }
}

} // namespace

async::Future<void> AuthNotifier::signInWithBrowser(QString provider)
{
    return async::toFuture(runBrowserSignIn(std::move(provider)));
}

QCoro::Task<void> AuthNotifier::runBrowserSignIn(QString provider)
{
    const QPointer<AuthNotifier> self(this);
    m_signInStartedThisRun = true;
    m_browserSignInEndedByRefusedLink = false;
    transition(AuthPhase::authenticating, browserSignInReason);
    const QString failed = browserSignInReason + QStringLiteral(".failed");
    std::optional<QString> message;
    try {
        // The browser leaves the app; the sign-in goes on when the hand-off page opens the sign-in link.
        const bool opened = co_await m_services.client->signInWithOAuth(provider, m_services.signInRedirect);
        if (!opened)
            message = browserNotOpenedMessage;
    } catch (...) {
        message = translateAuthError(failureText(std::current_exception()));
    }
    if (message && self && !gone())
        transition(AuthPhase::unauthenticated, failed, { .errorMessage = message });
}

async::Future<void> AuthNotifier::loginWithEmail(const QString &email, const QString &password)
{
    return async::toFuture(runEmailSignIn(email.trimmed(), password));
}

QCoro::Task<void> AuthNotifier::runEmailSignIn(QString email, QString password)
{
    const QPointer<AuthNotifier> self(this);
    m_signInStartedThisRun = true;
    m_browserSignInEndedByRefusedLink = false;
    transition(AuthPhase::authenticating, QStringLiteral("login.email"));
    std::optional<QString> message;
    try {
        // Success needs nothing here: the client's signed-in event carries the sign-in on.
        co_await m_services.client->signInWithPassword(email, password);
    } catch (const auth::AuthError &e) {
        message = translateAuthError(e.message());
    } catch (...) {
        message = signInNetworkMessage;
    }
    if (message && self && !gone())
        transition(AuthPhase::unauthenticated, QStringLiteral("login.email.failed"), { .errorMessage = message });
}

bool AuthNotifier::canCancelPendingLogin() const
{
    return m_state.phase == AuthPhase::authenticating && m_authenticatingReason == sheetSignInReason;
}

void AuthNotifier::cancelPendingLogin()
{
    if (!canCancelPendingLogin())
        return;
    ++m_loginAttempt;
    transition(AuthPhase::unauthenticated, QStringLiteral("login.oauthSheet.userCanceled"));
}

QCoro::Task<bool> AuthNotifier::awaitsSignInLink()
{
    if (m_state.phase == AuthPhase::authenticating && m_authenticatingReason == browserSignInReason)
        co_return true;
    // Signed out, a browser's link may still be good while its verifier is stored: before any sign-in of this run
    // (the link started the app), or after a refused link ended this run's browser sign-in, so that anyone able
    // to open a link cannot keep the user's own from finishing the sign-in.
    const auto linkMayCome = [this] {
        return m_state.phase == AuthPhase::unauthenticated && m_services.verifier
            && (!m_signInStartedThisRun || m_browserSignInEndedByRefusedLink);
    };
    if (!linkMayCome())
        co_return false;
    const QPointer<AuthNotifier> self(this);
    bool stored = false;
    try {
        stored = co_await m_services.verifier->hasStoredVerifier();
    } catch (...) {
        stored = false;
    }
    co_return stored &&self && !gone() && linkMayCome();
}

void AuthNotifier::signInLinkRefused()
{
    const bool waiting = m_state.phase == AuthPhase::unauthenticated
        || (m_state.phase == AuthPhase::authenticating && m_authenticatingReason == browserSignInReason);
    // A session that arrived meanwhile by another way wins over the refused link.
    if (!waiting || sessionUserId())
        return;
    if (m_state.phase == AuthPhase::authenticating)
        m_browserSignInEndedByRefusedLink = true;
    transition(AuthPhase::unauthenticated, browserSignInReason + QStringLiteral(".failed"),
        { .errorMessage = signInLinkRefusedMessage });
}

QCoro::Task<void> AuthNotifier::handleSignedIn()
{
    const QPointer<AuthNotifier> self(this);
    const std::optional<QString> captured = sessionUserId();
    const DeviceSettlement settlement = co_await m_services.settler->settleForAccount(captured);
    if (!self || gone())
        co_return;
    if (!settlement.recordsClean) {
        if (sessionUserId() == captured)
            co_await refuseEntryOnUncleanDevice(captured);
        co_return;
    }

    AuthPhase phase = AuthPhase::authenticated;
    QStringList pending;
    bool fallback = false;
    try {
        pending = co_await m_services.api->getRequiredReconsents();
        phase = pending.isEmpty() ? AuthPhase::authenticated : AuthPhase::needsConsent;
    } catch (...) {
        log::write(QStringLiteral("[consent] 로그인 직후 확정 조회 실패 — 로컬 이력으로 폴백: ")
            + async::describeFailure(std::current_exception()));
        fallback = true;
    }
    if (!self || gone())
        co_return;
    if (fallback)
        phase = initialLoggedInPhase();
    const std::optional<auth::Session> now = m_services.client->currentSession();
    if (!captured || !now || now->user.id != *captured) {
        log::write(QStringLiteral("[auth] signedIn 처리 중 세션이 바뀜(로그아웃 등) — 낡은 전이 폐기"));
        co_return;
    }
    // Written only once the answer is known to be this user's, so another account's answer never decides the
    // next offline start.
    if (!fallback)
        recordConsentResolvedLocally(pending.isEmpty());
    m_consentConfirmedUserId
        = phase == AuthPhase::authenticated && pending.isEmpty() && !fallback ? captured : std::nullopt;
    transition(phase, QStringLiteral("signedIn"),
        { .userId = now->user.id,
            .email = now->user.email,
            .userName = displayNameOf(now->user),
            .pendingConsents = pending });
    scheduleConsentRecheck();
    async::spawn(validateSession(*captured), QStringLiteral("[auth] "));
    if (settlement.drained)
        announceLocalDataChanged(QStringLiteral("login.wiped"));
    else if (settlement.switched)
        announceLocalDataChanged(QStringLiteral("sampleReinstalled"));
}

void AuthNotifier::handleSignedOut(bool relayed)
{
    const SignOutSource source = SignOutIntent::recentSourceOrUnknown();
    const QString reason = QStringLiteral("signedOut(source=%1)").arg(signOutSourceLogName(source));
    if (!relayed && source == SignOutSource::staleSessionDiscarded) {
        log::write(QStringLiteral("[auth] %1 — 낡은 세션 정리, 상태 변화 없음").arg(reason));
        return;
    }
    switch (source) {
    case SignOutSource::deviceNotCleared:
    case SignOutSource::explicitLogout:
    case SignOutSource::accountDeletionFinalize:
    case SignOutSource::accountGoneConfirmed:
        log::write(QStringLiteral("[auth] %1 — logout() 호출자가 전이·정리 전담, 무시").arg(reason));
        return;
    default:
        break;
    }
    // The client ended the session by itself: the app must not go on as signed in.
    if (m_state.phase == AuthPhase::unauthenticated)
        return;
    if (source == SignOutSource::accountGone410)
        transition(AuthPhase::accountGone, reason);
    transition(AuthPhase::unauthenticated, reason);
}

} // namespace tavoni
