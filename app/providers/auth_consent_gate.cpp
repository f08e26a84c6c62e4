// The consent gate of AuthNotifier: a signed-in user enters only when the server lists no document that still
// needs consent. When the server cannot be asked, the last known answer decides and the question is repeated with
// a backoff while the app is in the foreground.

#include "app/providers/auth_notifier.h"
#include "app/services/api/api_service.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences.h"

#include <array>
#include <chrono>

namespace tavoni {

namespace {

using namespace std::chrono_literals;

/// The waits before each further question; every attempt after the last waits as long as the last.
constexpr std::array<time::Micros, 5> recheckDelays { 30s, 60s, 120s, 300s, 600s };

} // namespace

QCoro::Task<void> AuthNotifier::checkConsentStatus(std::optional<QString> expectedUserId)
{
    const QPointer<AuthNotifier> self(this);
    bool failed = false;
    try {
        const QStringList pending = co_await m_services.api->getRequiredReconsents();
        if (!self || gone())
            co_return;
        if (expectedUserId && m_state.userId != expectedUserId)
            co_return; // the answer was about someone who is gone
        m_consentConfirmedUserId = pending.isEmpty() ? m_state.userId : std::nullopt;
        if (!pending.isEmpty())
            transition(AuthPhase::needsConsent, QStringLiteral("consent.check"), { .pendingConsents = pending });
        else if (m_state.phase == AuthPhase::needsConsent)
            transition(AuthPhase::authenticated, QStringLiteral("consent.check"), { .pendingConsents = QStringList() });
        else
            syncMeasurement();
        resetConsentRecheck();
        recordConsentResolvedLocally(pending.isEmpty());
    } catch (...) {
        log::write(QStringLiteral("[consent] required-reconsents 확인 실패: ")
            + async::describeFailure(std::current_exception()));
        failed = true;
    }
    if (failed && self && !gone())
        scheduleConsentRecheck();
}

bool AuthNotifier::needsConsentRecheck() const
{
    // A user in needsConsent is never asked again: the consent screen decides for him.
    return !gone() && m_state.phase == AuthPhase::authenticated && m_state.userId
        && m_state.userId != m_consentConfirmedUserId;
}

void AuthNotifier::scheduleConsentRecheck()
{
    if (!needsConsentRecheck())
        return;
    if (m_recheckUserId != m_state.userId)
        resetConsentRecheck();
    m_recheckUserId = m_state.userId;
    if (m_recheckTimer)
        return;
    const time::Micros wait = recheckDelays[std::min<std::size_t>(m_recheckAttempt, recheckDelays.size() - 1)];
    ++m_recheckAttempt;
    // In the background nothing more: the next resume asks at once.
    m_recheckTimer = startForegroundTimer(wait, &AuthNotifier::m_recheckTimer, &AuthNotifier::runConsentRecheck);
}

void AuthNotifier::recheckConsentIfUnconfirmed()
{
    runConsentRecheck();
}

void AuthNotifier::runConsentRecheck()
{
    if (!needsConsentRecheck())
        return;
    // A request while a check runs is folded into exactly one more pass.
    async::spawn(m_recheckRunner.request(), QStringLiteral("[consent] "));
}

void AuthNotifier::resetConsentRecheck()
{
    if (m_recheckTimer)
        async::timers().cancel(m_recheckTimer);
    m_recheckTimer = 0;
    m_recheckAttempt = 0;
    m_recheckUserId.reset();
}

void AuthNotifier::markConsentSatisfied()
{
    m_consentConfirmedUserId = m_state.userId;
    transition(AuthPhase::authenticated, QStringLiteral("consent.satisfied"), { .pendingConsents = QStringList() });
    recordConsentResolvedLocally(true);
}

void AuthNotifier::recordConsentResolvedLocally(bool resolved)
{
    // A failed write keeps the value for this run; the next answer writes again.
    if (resolved)
        m_services.preferences->setBool(consentResolvedKey, true);
    else
        m_services.preferences->remove(consentResolvedKey);
}

void AuthNotifier::syncMeasurement()
{
    if (!m_state.userId || m_state.userId != m_consentConfirmedUserId)
        m_consentConfirmedUserId.reset();
    if (m_state.userId != m_recheckUserId)
        resetConsentRecheck();
}

} // namespace tavoni
