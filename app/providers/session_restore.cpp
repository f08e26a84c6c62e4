/*
 * Takes a stored session from the boot screen to a signed-in phase or back to the login screen.
 * The device is settled for the user first, then the server is asked, and only then do the consent
 * check and the account's entry start. Any wait can outlast this object, the host or the user it
 * began for, so the flows look again before they go on.
 */
#include "app/providers/session_restore.h"

#include "app/providers/account_entry_flow.h"
#include "app/providers/auth_flow_host.h"
#include "app/providers/auth_notifier.h"
#include "app/providers/consent_gate.h"
#include "app/providers/device_settler.h"
#include "app/providers/sign_in_messages.h"
#include "app/providers/sign_out_flow.h"
#include "platform/async/delay.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/time/iso8601.h"

#include <QPointer>

#include <chrono>

namespace tavoni {

namespace {

using namespace std::chrono_literals;

/// The longest a start waits for the server before the local consent flag decides.
constexpr time::Micros restoreValidationLimit = 20s;

// At most eight characters of the id reach the log.
QString shortUserId(const std::optional<QString> &userId)
{
    return userId ? userId->left(8) : QStringLiteral("null");
}

} // namespace

SessionRestore::SessionRestore(AuthFlowHost &host, ConsentGate &consent, SignOutFlow &signOut, AccountEntryFlow &entry)
    : m_host(host)
    , m_consent(consent)
    , m_signOut(signOut)
    , m_entry(entry)
{
}

QCoro::Task<void> SessionRestore::restore(auth::Session session)
{
    const QPointer<SessionRestore> self(this);
    const QString userId = session.user.id;
    std::exception_ptr failure;
    try {
        const DeviceSettlement settlement = co_await m_host.services().settler->settleForAccount(userId);
        if (!self || m_host.gone())
            co_return;
        if (!settlement.recordsClean) {
            // The session may have become another user's while the device was being settled; that
            // one is not refused here.
            if (m_host.sessionUserId() == userId)
                co_await refuseEntryOnUncleanDevice(userId);
            co_return;
        }
        // If both flags are set, the reason given is `restore.wiped`. The reload ends before
        // validation can let the user in.
        if (settlement.drained || settlement.switched) {
            QCoro::Task<void> reloaded = m_entry.afterLocalWipe(
                settlement.drained ? QStringLiteral("restore.wiped") : QStringLiteral("restore.switched"));
            co_await std::move(reloaded);
            if (!self || m_host.gone())
                co_return;
        }

        co_await validate(userId);
        if (!self || m_host.gone())
            co_return;
        // `validate` returns nothing, so its outcome is read from the phase: only a user who was
        // let in goes on to the account's entry.
        const AuthPhase phase = m_host.state().phase;
        if (phase != AuthPhase::authenticated && phase != AuthPhase::needsConsent)
            co_return;
        // Runs beside the entry, which does not wait for the consent answer; a failure of the
        // check does not reach the catch below.
        async::spawn(m_consent.check(userId), QStringLiteral("[consent] "));
        QCoro::Task<void> entered = m_entry.enter(userId);
        co_await std::move(entered);
        co_return;
    } catch (...) {
        // A handler may not contain `co_await`, so the failure is kept and dealt with after the
        // block.
        failure = std::current_exception();
    }
    if (!failure || !self || m_host.gone())
        co_return;
    // When the phase has already left `restoringSession`, as when `enter` fails after validation,
    // the failure is only logged and the user stays in.
    log::write(
        QStringLiteral("[auth] 복원 경로 보류 정리 실패(다음 로그인에서 재시도): ") + async::describeFailure(failure));
    // A restore that broke off before the user was let in must not leave the boot screen up for good; without a
    // settled device the user is not let in.
    if (m_host.state().phase == AuthPhase::restoringSession && m_host.state().userId == userId)
        co_await refuseEntryOnUncleanDevice(userId);
}

QCoro::Task<void> SessionRestore::validate(QString userId)
{
    const QPointer<SessionRestore> self(this);
    // Read before the wait, because the phase may have moved on by the time the answer comes.
    const bool restoring = m_host.state().phase == AuthPhase::restoringSession;
    // `self` has to be tested first: `m_host` is a member of the object that may be gone.
    const auto stillThisUser = [&] { return self && !m_host.gone() && m_host.state().userId == userId; };
    try {
        QCoro::Task<SessionStatus> asked = m_host.questions().sessionStatus(true);
        // Only a start is limited, since the boot screen waits for it; running out of time ends in
        // the catch below.
        if (restoring)
            asked = async::withTimeout(std::move(asked), restoreValidationLimit);
        const SessionStatus status = co_await std::move(asked);
        if (!stillThisUser())
            co_return;
        const QString &accountStatus = status.accountStatus;
        // The phase is left to the sign-out flow, so nothing is written to the state here.
        if (accountStatus == u"not_found") {
            QCoro::Task<void> out = m_signOut.logout(SignOutSource::accountGoneConfirmed);
            co_await std::move(out);
            co_return;
        }
        TransitionFields fields;
        if (accountStatus == u"deletion_pending") {
            // An unreadable date keeps the one already known.
            if (status.deletionScheduledAt)
                fields.deletionScheduledAt = time::parseIso(*status.deletionScheduledAt);
        } else {
            // Every status other than the two above, an unknown one included, counts as no
            // deletion being scheduled.
            fields.clearDeletionScheduledAt = true;
        }
        if (restoring) {
            // The server's answer settles the account and its deletion date; whether the user
            // still needs to consent comes from the last known answer.
            const AuthPhase phase = m_consent.lastKnownPhase();
            if (stillThisUser())
                m_host.transition(phase, QStringLiteral("restore"), fields);
        } else if (fields.deletionScheduledAt
            || (fields.clearDeletionScheduledAt && m_host.state().deletionScheduledAt)) {
            // Outside a restore the phase stays as it is, and clearing a date that was not set
            // makes no transition.
            m_host.transition(m_host.state().phase, QStringLiteral("session.validate"), fields);
        }
    } catch (...) {
        if (!self || m_host.gone())
            co_return;
        const AuthState &state = m_host.state();
        // A restore whose phase has moved on was decided elsewhere, and the offline fallback must
        // not overwrite that.
        const bool unchanged = state.userId == userId && (!restoring || state.phase == AuthPhase::restoringSession);
        if (!unchanged)
            co_return;
        log::write(
            QStringLiteral("[auth] 세션 유효성 확인 실패(무시): ") + async::describeFailure(std::current_exception()));
        // Offline or unanswered at start: the user works with the consent state this device last knew.
        if (restoring)
            m_host.transition(m_consent.lastKnownPhase(), QStringLiteral("restore.offline-or-network-error"));
    }
}

QCoro::Task<void> SessionRestore::refuseEntryOnUncleanDevice(std::optional<QString> userId)
{
    const QPointer<SessionRestore> self(this);
    log::write(QStringLiteral("[auth] 앞 계정 기록을 못 지움 — %1 진입을 막는다").arg(shortUserId(userId)));
    // Marked before the client signs out, so that the source is already set when the session ends.
    SignOutIntent::mark(SignOutSource::deviceNotCleared);
    try {
        // A failure here is only logged, because the login screen has to come up even if the local
        // session could not be ended.
        co_await m_host.services().client->signOut();
    } catch (...) {
        log::write(QStringLiteral("[auth] 진입 거절 중 로컬 세션 정리 실패(무시): ")
            + async::describeFailure(std::current_exception()));
    }
    if (self && !m_host.gone())
        m_host.transition(AuthPhase::unauthenticated, QStringLiteral("device.notCleared"),
            { .errorMessage = deviceNotClearedMessage });
}

} // namespace tavoni
