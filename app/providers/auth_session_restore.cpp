// The restore of a stored session at start, the validation of a session with the server, and the ways a session
// is turned away: an unclean device and an account the server no longer knows.

#include "app/providers/auth_notifier.h"
#include "app/providers/device_settler.h"
#include "app/providers/sign_in_messages.h"
#include "app/services/api/api_service.h"
#include "platform/async/delay.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences.h"
#include "platform/time/iso8601.h"

#include <chrono>

namespace tavoni {

namespace {

using namespace std::chrono_literals;

/// The longest a start waits for the server before the local consent flag decides.
constexpr time::Micros restoreValidationLimit = 20s;

QString shortUserId(const std::optional<QString> &userId)
{
    return userId ? userId->left(8) : QStringLiteral("null");
}

QString describe(const std::exception_ptr &failure)
{
    return async::describeFailure(failure);
}

} // namespace

QCoro::Task<void> AuthNotifier::restoreSession(auth::Session session)
{
    const QPointer<AuthNotifier> self(this);
    const QString userId = session.user.id;
    std::exception_ptr failure;
    try {
        const DeviceSettlement settlement = co_await m_services.settler->settleForAccount(userId);
        if (!self || gone())
            co_return;
        if (!settlement.recordsClean) {
            if (sessionUserId() == userId)
                co_await refuseEntryOnUncleanDevice(userId);
            co_return;
        }
        if (settlement.drained || settlement.switched)
            announceLocalDataChanged(
                settlement.drained ? QStringLiteral("restore.wiped") : QStringLiteral("restore.switched"));

        co_await validateSession(userId);
        if (!self || gone())
            co_return;
        if (m_state.phase != AuthPhase::authenticated && m_state.phase != AuthPhase::needsConsent)
            co_return;
        async::spawn(checkConsentStatus(userId), QStringLiteral("[consent] "));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self || gone())
        co_return;
    log::write(QStringLiteral("[auth] 복원 경로 보류 정리 실패(다음 로그인에서 재시도): ") + describe(failure));
    // A restore that broke off before the user was let in must not leave the boot screen up for good; without a
    // settled device the user is not let in.
    if (m_state.phase == AuthPhase::restoringSession && m_state.userId == userId)
        co_await refuseEntryOnUncleanDevice(userId);
}

QCoro::Task<void> AuthNotifier::validateSession(QString userId)
{
    const QPointer<AuthNotifier> self(this);
    const bool restoring = m_state.phase == AuthPhase::restoringSession;
    const auto stillThisUser = [&] { return self && !gone() && m_state.userId == userId; };
    try {
        SessionStatus status;
        if (restoring) {
            const async::Future<SessionStatus> check = async::toFuture(m_services.api->getSessionStatus(true));
            status = co_await async::withTimeout(check, restoreValidationLimit);
        } else {
            status = co_await m_services.api->getSessionStatus(true);
        }
        if (!stillThisUser())
            co_return;
        const QString &accountStatus = status.accountStatus;
        if (accountStatus == u"not_found") {
            co_await signOutLocally(SignOutSource::accountGoneConfirmed);
            co_return;
        }
        TransitionFields fields;
        if (accountStatus == u"deletion_pending") {
            // An unreadable date keeps the one already known.
            if (status.deletionScheduledAt)
                fields.deletionScheduledAt = time::parseIso(*status.deletionScheduledAt);
        } else {
            fields.clearDeletionScheduledAt = true;
        }
        if (restoring) {
            const AuthPhase phase = initialLoggedInPhase();
            if (stillThisUser())
                transition(phase, QStringLiteral("restore"), fields);
        } else if (fields.deletionScheduledAt || (fields.clearDeletionScheduledAt && m_state.deletionScheduledAt)) {
            transition(m_state.phase, QStringLiteral("session.validate"), fields);
        }
    } catch (...) {
        if (!self || gone())
            co_return;
        const bool unchanged = m_state.userId == userId && (!restoring || m_state.phase == AuthPhase::restoringSession);
        if (!unchanged)
            co_return;
        log::write(QStringLiteral("[auth] 세션 유효성 확인 실패(무시): ") + describe(std::current_exception()));
        // Offline or unanswered at start: the user works with the consent state this device last knew.
        if (restoring)
            transition(initialLoggedInPhase(), QStringLiteral("restore.offline-or-network-error"));
    }
}

AuthPhase AuthNotifier::initialLoggedInPhase() const
{
    return m_services.preferences->getBool(consentResolvedKey).value_or(false) ? AuthPhase::authenticated
                                                                               : AuthPhase::needsConsent;
}

QCoro::Task<void> AuthNotifier::refuseEntryOnUncleanDevice(std::optional<QString> userId)
{
    const QPointer<AuthNotifier> self(this);
    log::write(QStringLiteral("[auth] 앞 계정 기록을 못 지움 — %1 진입을 막는다").arg(shortUserId(userId)));
    SignOutIntent::mark(SignOutSource::deviceNotCleared);
    try {
        co_await m_services.client->signOut();
    } catch (...) {
        log::write(
            QStringLiteral("[auth] 진입 거절 중 로컬 세션 정리 실패(무시): ") + describe(std::current_exception()));
    }
    if (self && !gone())
        transition(AuthPhase::unauthenticated, QStringLiteral("device.notCleared"),
            { .errorMessage = deviceNotClearedMessage });
}

QCoro::Task<void> AuthNotifier::signOutLocally(SignOutSource source)
{
    // Only the session on this device ends here; the account boundary and the device wipe of a full sign-out are
    // not part of it.
    const QPointer<AuthNotifier> self(this);
    const QString reason = QStringLiteral("logout(source=%1)").arg(signOutSourceLogName(source));
    if (source == SignOutSource::accountGoneConfirmed || source == SignOutSource::accountGone410)
        transition(AuthPhase::accountGone, reason);
    transition(AuthPhase::signingOut, reason);
    SignOutIntent::mark(source);
    try {
        co_await m_services.client->signOut();
    } catch (...) {
        log::write(
            QStringLiteral("[auth] 서버 signOut 실패 — 로컬 세션만 정리: ") + describe(std::current_exception()));
    }
    if (self && !gone())
        transition(AuthPhase::unauthenticated, reason);
}

void AuthNotifier::announceLocalDataChanged(const QString &reason)
{
    // Everything that watches (phase, user, refresh epoch) reloads.
    transition(m_state.phase, reason, { .bumpRefreshEpoch = true });
}

} // namespace tavoni
