#include "app/providers/consent_gate.h"

#include "app/providers/auth_flow_host.h"
#include "app/providers/auth_notifier.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences.h"

#include <QPointer>

#include <array>
#include <chrono>

namespace tavoni {

namespace {

using namespace std::chrono_literals;

/// The waits before each further question; every attempt after the last waits as long as the last.
constexpr std::array<time::Micros, 5> recheckDelays { 30s, 60s, 120s, 300s, 600s };

} // namespace

ConsentGate::ConsentGate(AuthFlowHost &host, ConsentedAccountSink consentedAccount)
    : m_host(host)
    , m_consentedAccount(std::move(consentedAccount))
    , m_runner([self = QPointer<ConsentGate>(this)]() -> QCoro::Task<void> {
        if (self && self->needsRecheck())
            co_await self->check(self->m_host.state().userId);
    })
    , m_timer(host)
{
}

QCoro::Task<void> ConsentGate::check(std::optional<QString> expectedUserId)
{
    const QPointer<ConsentGate> self(this);
    bool failed = false;
    try {
        const QStringList pending = co_await m_host.questions().requiredReconsents();
        if (!self || m_host.gone())
            co_return;
        const AuthState &state = m_host.state();
        if (expectedUserId && state.userId != expectedUserId)
            co_return; // the answer was about someone who is gone
        m_confirmedUserId = pending.isEmpty() ? state.userId : std::nullopt;
        if (!pending.isEmpty())
            m_host.transition(AuthPhase::needsConsent, QStringLiteral("consent.check"), { .pendingConsents = pending });
        else if (state.phase == AuthPhase::needsConsent)
            m_host.transition(
                AuthPhase::authenticated, QStringLiteral("consent.check"), { .pendingConsents = QStringList() });
        else
            syncWithState();
        resetRecheck();
        recordResolved(pending.isEmpty());
    } catch (...) {
        log::write(QStringLiteral("[consent] required-reconsents 확인 실패: ")
            + async::describeFailure(std::current_exception()));
        failed = true;
    }
    if (failed && self && !m_host.gone())
        scheduleRecheck();
}

QCoro::Task<EntryConsent> ConsentGate::askOnEntry()
{
    const QPointer<ConsentGate> self(this);
    EntryConsent entry;
    try {
        entry.pending = co_await m_host.questions().requiredReconsents();
        entry.phase = entry.pending.isEmpty() ? AuthPhase::authenticated : AuthPhase::needsConsent;
        entry.answered = true;
    } catch (...) {
        log::write(QStringLiteral("[consent] 로그인 직후 확정 조회 실패 — 로컬 이력으로 폴백: ")
            + async::describeFailure(std::current_exception()));
    }
    if (!entry.answered && self)
        entry.phase = lastKnownPhase();
    co_return entry;
}

void ConsentGate::admit(const QString &userId, const EntryConsent &answer)
{
    // Written only once the answer is known to be this user's, so another account's answer never decides the next
    // offline start.
    if (answer.answered)
        recordResolved(answer.pending.isEmpty());
    m_confirmedUserId = answer.answered && answer.pending.isEmpty() ? std::optional(userId) : std::nullopt;
}

AuthPhase ConsentGate::lastKnownPhase() const
{
    return m_host.services().preferences->getBool(consentResolvedKey).value_or(false) ? AuthPhase::authenticated
                                                                                      : AuthPhase::needsConsent;
}

void ConsentGate::markSatisfied()
{
    m_confirmedUserId = m_host.state().userId;
    m_host.transition(
        AuthPhase::authenticated, QStringLiteral("consent.satisfied"), { .pendingConsents = QStringList() });
    recordResolved(true);
}

bool ConsentGate::needsRecheck() const
{
    // A user in needsConsent is never asked again: the consent screen decides for him.
    const AuthState &state = m_host.state();
    return !m_host.gone() && state.phase == AuthPhase::authenticated && state.userId
        && state.userId != m_confirmedUserId;
}

void ConsentGate::recheckIfUnconfirmed()
{
    if (!needsRecheck())
        return;
    async::spawn(m_runner.request(), QStringLiteral("[consent] "));
}

void ConsentGate::scheduleRecheck()
{
    if (!needsRecheck())
        return;
    const std::optional<QString> &userId = m_host.state().userId;
    if (m_recheckUserId != userId)
        resetRecheck();
    m_recheckUserId = userId;
    if (m_timer.pending())
        return;
    const time::Micros wait = recheckDelays[std::min<std::size_t>(m_attempt, recheckDelays.size() - 1)];
    ++m_attempt;
    // In the background nothing more: the next resume asks at once.
    m_timer.start(wait, [this] { recheckIfUnconfirmed(); });
}

void ConsentGate::syncWithState()
{
    const std::optional<QString> &userId = m_host.state().userId;
    if (!userId || userId != m_confirmedUserId)
        m_confirmedUserId.reset();
    if (userId != m_recheckUserId)
        resetRecheck();
    if (!m_consentedAccount)
        return;
    // Measuring only starts for a confirmed user; this platform has nothing more to switch on for it.
    const bool consented = m_host.state().phase == AuthPhase::authenticated && userId && userId == m_confirmedUserId;
    m_consentedAccount(consented ? userId : std::nullopt);
}

void ConsentGate::resetRecheck()
{
    m_timer.cancel();
    m_attempt = 0;
    m_recheckUserId.reset();
}

void ConsentGate::recordResolved(bool resolved)
{
    // A failed write keeps the value for this run; the next answer writes again.
    if (resolved)
        m_host.services().preferences->setBool(consentResolvedKey, true);
    else
        m_host.services().preferences->remove(consentResolvedKey);
}

} // namespace tavoni
