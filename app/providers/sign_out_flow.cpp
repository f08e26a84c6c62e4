#include "app/providers/sign_out_flow.h"

#include "app/core/logged_step.h"
#include "app/providers/account_boundary_flow.h"
#include "app/providers/auth_flow_host.h"
#include "app/providers/auth_notifier.h"
#include "app/providers/device_wipe.h"
#include "app/services/api/api_service.h"
#include "app/services/telemetry/telemetry_services.h"
#include "platform/async/delay.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

#include <QPointer>

namespace tavoni {

namespace {

/// Waits for `work`; a failure is only logged under `label`.
QCoro::Task<void> bestEffort(QString label, QCoro::Task<void> work)
{
    try {
        co_await std::move(work);
    } catch (...) {
        log::write(QStringLiteral("[auth] ") + label + QStringLiteral(" 실패(무시): ") + currentFailureText());
    }
}

QCoro::Task<void> bothOf(async::Future<void> first, async::Future<void> second)
{
    co_await first;
    co_await second;
}

bool endsTheAccount(SignOutSource source)
{
    return source == SignOutSource::accountGoneConfirmed || source == SignOutSource::accountGone410;
}

} // namespace

SignOutFlow::SignOutFlow(
    AuthFlowHost &host, AccountBoundaryFlow &boundary, DeviceWipe &wipe, AccountNeighboursSource neighbours)
    : m_host(host)
    , m_boundary(boundary)
    , m_wipe(wipe)
    , m_neighbours(std::move(neighbours))
{
}

QCoro::Task<void> SignOutFlow::logout(SignOutSource source)
{
    const QString reason = QStringLiteral("logout(source=%1)").arg(signOutSourceLogName(source));
    if (endsTheAccount(source))
        m_host.transition(AuthPhase::accountGone, reason);
    QCoro::Task<void> leaving = leave(reason, source);
    co_await std::move(leaving);
}

QCoro::Task<void> SignOutFlow::finalizeAccountDeletion()
{
    // No provider of this platform hands out tokens that would have to be revoked here.
    QCoro::Task<void> leaving = leave(QStringLiteral("accountDelete.finalize"), SignOutSource::accountDeletionFinalize);
    co_await std::move(leaving);
}

QCoro::Task<void> SignOutFlow::leave(QString reason, SignOutSource source)
{
    const QPointer<SignOutFlow> self(this);
    m_host.transition(AuthPhase::signingOut, reason);
    const std::optional<QString> leavingUserId = m_host.state().userId;
    async::Future<bool> uploadsStopped = async::Future<bool>::ready(false);
    try {
        uploadsStopped = m_boundary.begin(reason, leavingUserId, source);
    } catch (...) {
        log::write(QStringLiteral("[auth] 계정 경계 실패(무시): ") + currentFailureText());
    }
    // Noted before the client signs out: the push token is retired as the leaving session while that happens.
    const std::optional<auth::Session> session = m_host.services().client->currentSession();
    const std::optional<QString> accessToken = session ? std::optional(session->accessToken) : std::nullopt;

    QCoro::Task<void> calls = runServerCalls(accessToken, source);
    co_await std::move(calls);
    if (!self || m_host.gone())
        co_return;

    if (leavingUserId) {
        QCoro::Task<void> wipe = bestEffort(QStringLiteral("떠나는 계정 기기 자료 정리"),
            [](DeviceWipe &wipe, QString account, async::Future<bool> stopped) -> QCoro::Task<void> {
                QCoro::Task<WipeResult> wiping = wipe.wipeLeaving(std::move(account), std::move(stopped));
                co_await std::move(wiping);
            }(m_wipe, *leavingUserId, uploadsStopped));
        co_await std::move(wipe);
        if (!self || m_host.gone())
            co_return;
    }
    try {
        m_boundary.clearInMemoryState();
    } catch (...) {
        log::write(QStringLiteral("[auth] 메모리 상태 정리 실패(무시): ") + currentFailureText());
    }
    m_host.transition(AuthPhase::unauthenticated, reason);
}

QCoro::Task<void> SignOutFlow::runServerCalls(std::optional<QString> accessToken, SignOutSource source)
{
    // Each call catches its own failure; a hanging one keeps running after the limit, with nobody waiting for it.
    const async::Future<void> push
        = async::toFuture(bestEffort(QStringLiteral("푸시 토큰 삭제"), deletePushToken(std::move(accessToken))));
    const async::Future<void> signOut
        = async::toFuture(bestEffort(QStringLiteral("signOut 단계"), signOutQuietly(source)));
    // The social providers of this platform keep no sign-in of their own to end.
    try {
        QCoro::Task<void> both = async::withTimeout(async::toFuture(bothOf(push, signOut)), communicationLimit);
        co_await std::move(both);
    } catch (const async::TimeoutError &) {
        log::write(
            QStringLiteral("[auth] 로그아웃 통신이 8초를 넘겨 남은 통신은 배경에서 계속 진행 — 로컬 정리로 넘어간다"));
    }
}

QCoro::Task<void> SignOutFlow::deletePushToken(std::optional<QString> accessToken)
{
    TelemetryServices *telemetry = m_neighbours().telemetry;
    QCoro::Task<void> deleted = telemetry->deleteServerToken(std::move(accessToken));
    co_await std::move(deleted);
}

QCoro::Task<void> SignOutFlow::signOutQuietly(SignOutSource source)
{
    // Marked first, so the signed-out event the client is about to publish is known to be this flow's.
    SignOutIntent::mark(source);
    auth::AuthClient *client = m_host.services().client;
    bool failed = false;
    try {
        const async::Future<void> started = async::toFuture(client->signOut());
        m_lastSignOut = started;
        co_await started;
    } catch (...) {
        log::write(QStringLiteral("[auth] 서버 signOut 실패 — 로컬 세션만 정리: ") + currentFailureText());
        failed = true;
    }
    if (!failed)
        co_return;
    // The session left the device before the server was asked; this only clears what is left locally.
    try {
        QCoro::Task<void> again = client->signOut();
        co_await std::move(again);
    } catch (...) {
        log::write(QStringLiteral("[auth] 로컬 세션 정리도 실패(무시): ") + currentFailureText());
    }
}

void SignOutFlow::recordSession(const auth::Session &session)
{
    m_snapshot.record(session.json);
}

void SignOutFlow::handleSignedOut(bool relayed)
{
    const SignOutSource source = SignOutIntent::recentSourceOrUnknown();
    const QString reason = QStringLiteral("signedOut(source=%1)").arg(signOutSourceLogName(source));
    if (!relayed && source == SignOutSource::staleSessionDiscarded) {
        log::write(QStringLiteral("[auth] %1 — 낡은 세션 정리, 상태 변화 없음").arg(reason));
        return;
    }
    if (relayed) {
        m_snapshot.forget();
    } else if (source == SignOutSource::unknown) {
        // Nobody asked for this sign-out: right after a sign-in it is taken for a ghost and undone once.
        if (std::optional<QByteArray> json = m_snapshot.takeForResurrection()) {
            async::spawn(resurrect(std::move(*json)), QStringLiteral("[auth] "));
            return;
        }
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
    if (m_host.state().phase == AuthPhase::unauthenticated)
        return;
    // The client ended the session by itself: the app must not go on as signed in. Nothing is wiped, and the
    // device owner stays, so another account entering next is wiped for.
    try {
        m_boundary.begin(reason, m_host.state().userId, source);
    } catch (...) {
        log::write(QStringLiteral("[auth] signedOut 처리 중 예외(무시하고 상태 리셋은 계속): ") + currentFailureText());
    }
    if (source == SignOutSource::accountGone410)
        m_host.transition(AuthPhase::accountGone, reason);
    try {
        m_boundary.clearInMemoryState();
    } catch (...) {
        log::write(QStringLiteral("[auth] signedOut 처리 중 예외(무시하고 상태 리셋은 계속): ") + currentFailureText());
    }
    m_host.transition(AuthPhase::unauthenticated, reason);
}

QCoro::Task<void> SignOutFlow::resurrect(QByteArray sessionJson)
{
    const QPointer<SignOutFlow> self(this);
    try {
        QCoro::Task<auth::Session> restored = m_host.services().client->restoreSession(std::move(sessionJson));
        co_await std::move(restored);
        log::write(QStringLiteral("[auth] 유령 로그아웃 감지 — 세션 소생 성공(화면 영향 없음)"));
    } catch (...) {
        // A session that really ended makes the client sign out again, and that event finds nothing to restore.
        log::write(QStringLiteral("[auth] 유령 로그아웃 세션 소생 실패: ") + currentFailureText());
    }
}

QCoro::Task<bool> SignOutFlow::refreshSessionForUpload()
{
    auth::AuthClient *client = m_host.services().client;
    try {
        const async::Future<std::optional<auth::Session>> refreshed = client->refreshSession();
        const std::optional<auth::Session> session = co_await refreshed;
        co_return session.has_value();
    } catch (const auth::AuthError &e) {
        switch (e.kind()) {
        case auth::AuthError::Kind::RetryableFetch:
            log::write(QStringLiteral("[auth] 업로드 세션 갱신 일시 실패 — 세션 유지: ") + e.message());
            co_return false;
        case auth::AuthError::Kind::SessionMissing:
            co_return false;
        case auth::AuthError::Kind::Api:
            break;
        }
    } catch (...) {
        co_return false;
    }
    // The server refused the refresh: the session cannot be used for anything any more.
    SignOutIntent::mark(SignOutSource::uploadRefreshFailed);
    try {
        QCoro::Task<void> out = client->signOut();
        co_await std::move(out);
    } catch (...) {
        log::write(QStringLiteral("[auth] 업로드 세션 거절 뒤 로그아웃 실패(무시): ") + currentFailureText());
    }
    co_return false;
}

QCoro::Task<AccountDeletion> SignOutFlow::requestAccountDeletion()
{
    QCoro::Task<AccountDeletion> asked = m_host.services().api->deleteAccount();
    co_return co_await std::move(asked);
}

QCoro::Task<void> SignOutFlow::cancelAccountDeletion()
{
    const QPointer<SignOutFlow> self(this);
    QCoro::Task<SessionStatus> cancelled = m_host.services().api->cancelDeletion();
    co_await std::move(cancelled);
    if (self && !m_host.gone())
        m_host.transition(
            m_host.state().phase, QStringLiteral("accountDelete.cancel"), { .clearDeletionScheduledAt = true });
}

} // namespace tavoni
