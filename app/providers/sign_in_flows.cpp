#include "app/providers/sign_in_flows.h"

#include "app/providers/account_entry_flow.h"
#include "app/providers/auth_flow_host.h"
#include "app/providers/auth_notifier.h"
#include "app/providers/consent_gate.h"
#include "app/providers/device_settler.h"
#include "app/providers/session_restore.h"
#include "app/providers/sign_in_messages.h"
#include "app/providers/sign_in_verifier_probe.h"
#include "app/services/auth/secure_local_storage.h"
#include "app/services/session/sign_out_intent.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/securestore/secret_store.h"

#include <QPointer>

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

SignInFlows::SignInFlows(AuthFlowHost &host, SessionRestore &restore, ConsentGate &consent, AccountEntryFlow &entry)
    : m_host(host)
    , m_restore(restore)
    , m_consent(consent)
    , m_entry(entry)
{
}

async::Future<void> SignInFlows::signInWithBrowser(QString provider)
{
    return async::toFuture(runBrowserSignIn(std::move(provider)));
}

QCoro::Task<void> SignInFlows::runBrowserSignIn(QString provider)
{
    const QPointer<SignInFlows> self(this);
    m_signInStartedThisRun = true;
    m_browserSignInStartedThisRun = true;
    m_browserSignInEndedByRefusedLink = false;
    m_host.transition(AuthPhase::authenticating, browserSignInReason);
    const QString failed = browserSignInReason + QStringLiteral(".failed");
    const AuthServices &services = m_host.services();
    std::optional<QString> message;
    try {
        // The browser leaves the app; the sign-in goes on when the hand-off page opens the sign-in link.
        const bool opened = co_await services.client->signInWithOAuth(provider, services.signInRedirect);
        if (!opened)
            message = browserNotOpenedMessage;
    } catch (const securestore::SecretStoreError &) {
        // The verifier could not be kept, so the browser never opened: the link could not have finished anyway.
        message = SecureLocalStorage::saveFailedMessage;
    } catch (...) {
        message = translateAuthError(failureText(std::current_exception()));
    }
    if (message && self && !m_host.gone())
        m_host.transition(AuthPhase::unauthenticated, failed, { .errorMessage = message });
}

async::Future<void> SignInFlows::signInWithEmail(const QString &email, const QString &password)
{
    return async::toFuture(runEmailSignIn(email.trimmed(), password));
}

QCoro::Task<void> SignInFlows::runEmailSignIn(QString email, QString password)
{
    const QPointer<SignInFlows> self(this);
    m_signInStartedThisRun = true;
    m_browserSignInEndedByRefusedLink = false;
    m_host.transition(AuthPhase::authenticating, QStringLiteral("login.email"));
    std::optional<QString> message;
    try {
        // Success needs nothing here: the client's signed-in event carries the sign-in on.
        co_await m_host.services().client->signInWithPassword(email, password);
    } catch (const auth::AuthError &e) {
        message = translateAuthError(e.message());
    } catch (...) {
        message = signInNetworkMessage;
    }
    if (message && self && !m_host.gone())
        m_host.transition(
            AuthPhase::unauthenticated, QStringLiteral("login.email.failed"), { .errorMessage = message });
}

bool SignInFlows::canCancelPendingLogin() const
{
    const std::optional<PendingSignIn> &pending = m_host.pendingSignIn();
    return m_host.state().phase == AuthPhase::authenticating && pending && pending->reason == sheetSignInReason;
}

void SignInFlows::cancelPendingLogin()
{
    if (!canCancelPendingLogin())
        return;
    ++m_loginAttempt;
    m_host.transition(AuthPhase::unauthenticated, QStringLiteral("login.oauthSheet.userCanceled"));
}

bool SignInFlows::waitsForBrowserLink() const
{
    const std::optional<PendingSignIn> &pending = m_host.pendingSignIn();
    return m_host.state().phase == AuthPhase::authenticating && pending && pending->reason == browserSignInReason;
}

QCoro::Task<bool> SignInFlows::awaitsSignInLink()
{
    if (waitsForBrowserLink())
        co_return true;
    // Signed out, a browser's link may still be good while its verifier is stored: before any sign-in of this run
    // (the link started the app), or after a refused link ended this run's browser sign-in, so that anyone able
    // to open a link cannot keep the user's own from finishing the sign-in.
    const auto linkMayCome = [this] {
        return m_host.state().phase == AuthPhase::unauthenticated && m_host.services().verifier
            && (!m_signInStartedThisRun || m_browserSignInEndedByRefusedLink);
    };
    if (!linkMayCome())
        co_return false;
    const QPointer<SignInFlows> self(this);
    bool stored = false;
    try {
        stored = co_await m_host.services().verifier->hasStoredVerifier();
    } catch (...) {
        stored = false;
    }
    if (!stored || !self || m_host.gone())
        co_return false;
    co_return linkMayCome();
}

void SignInFlows::signInLinkRefused()
{
    const bool signedOut = m_host.state().phase == AuthPhase::unauthenticated;
    // A session that arrived meanwhile by another way wins over the refused link.
    if ((!signedOut && !waitsForBrowserLink()) || m_host.sessionUserId())
        return;
    // Nobody asked for a sign-in in this run: the link started the app, or anything on this machine opened it. The
    // user has nothing to be told about.
    if (signedOut && !m_browserSignInStartedThisRun) {
        log::write(
            QStringLiteral("[auth] 이번 실행에서 시작한 브라우저 로그인이 없어 거절된 로그인 주소는 기록만 한다"));
        return;
    }
    if (m_host.state().phase == AuthPhase::authenticating)
        m_browserSignInEndedByRefusedLink = true;
    m_host.transition(AuthPhase::unauthenticated, browserSignInReason + QStringLiteral(".failed"),
        { .errorMessage = signInLinkRefusedMessage });
}

QCoro::Task<void> SignInFlows::handleSignedIn()
{
    const QPointer<SignInFlows> self(this);
    const std::optional<QString> captured = m_host.sessionUserId();
    const DeviceSettlement settlement = co_await m_host.services().settler->settleForAccount(captured);
    if (!self || m_host.gone())
        co_return;
    if (!settlement.recordsClean) {
        if (m_host.sessionUserId() == captured)
            co_await m_restore.refuseEntryOnUncleanDevice(captured);
        co_return;
    }
    if (settlement.drained || settlement.switched)
        m_entry.dropAccountMemory(QStringLiteral("[auth] 계정 전환 후 캐시 무효화 실패(무시하고 계속): "));

    const EntryConsent consent = co_await m_consent.askOnEntry();
    if (!self || m_host.gone())
        co_return;
    const std::optional<auth::Session> now = m_host.services().client->currentSession();
    if (!captured || !now || now->user.id != *captured) {
        log::write(QStringLiteral("[auth] signedIn 처리 중 세션이 바뀜(로그아웃 등) — 낡은 전이 폐기"));
        co_return;
    }
    m_consent.admit(*captured, consent);
    m_host.transition(consent.phase, QStringLiteral("signedIn"),
        { .userId = now->user.id,
            .email = now->user.email,
            .userName = displayNameOf(now->user),
            .pendingConsents = consent.pending });
    m_consent.scheduleRecheck();
    async::spawn(m_restore.validate(*captured), QStringLiteral("[auth] "));
    const QString userId = *captured;
    if (settlement.drained) {
        QCoro::Task<void> reloaded = m_entry.afterLocalWipe(QStringLiteral("login.wiped"));
        co_await std::move(reloaded);
    } else if (settlement.switched) {
        QCoro::Task<void> reinstalled = m_entry.reinstallSampleAfterWipe();
        co_await std::move(reinstalled);
    } else {
        // The same account again after its own sign-out in this run: nothing is left to settle, but the sign-out's
        // wipe took the sample with the other lectures.
        QCoro::Task<void> reinstalled = m_entry.reinstallSampleIfMissing();
        co_await std::move(reinstalled);
    }
    if (!self || m_host.gone())
        co_return;
    QCoro::Task<void> entered = m_entry.enter(userId);
    co_await std::move(entered);
}

} // namespace tavoni
