// The sign-in watchdog of AuthNotifier: a browser sign-in that never came back returns to the login screen, judged
// only after the app returned to the foreground, when the user can see the answer.

#include "app/providers/auth_notifier.h"
#include "app/providers/sign_in_messages.h"
#include "platform/time/clock.h"

#include <algorithm>
#include <chrono>

namespace tavoni {

namespace {

using namespace std::chrono_literals;

constexpr time::Micros watchdogLimit = 30s;
constexpr time::Micros earliestAfterResume = 10s;

} // namespace

bool AuthNotifier::isWatchdogTarget() const
{
    return m_state.phase == AuthPhase::authenticating && m_authenticatingSince
        && m_authenticatingReason == browserSignInReason;
}

void AuthNotifier::checkAuthenticatingWatchdogOnResume()
{
    if (!isWatchdogTarget())
        return;
    const time::Micros now = time::clock().monotonic();
    armWatchdog(std::max(*m_authenticatingSince + watchdogLimit, now + earliestAfterResume));
}

void AuthNotifier::armWatchdog(time::Micros at)
{
    cancelWatchdog();
    // Judged only in the foreground; the next resume arms it again.
    m_watchdogTimer = startForegroundTimer(
        at - time::clock().monotonic(), &AuthNotifier::m_watchdogTimer, &AuthNotifier::judgeWatchdog);
}

void AuthNotifier::cancelWatchdog()
{
    if (m_watchdogTimer)
        async::timers().cancel(m_watchdogTimer);
    m_watchdogTimer = 0;
}

void AuthNotifier::judgeWatchdog()
{
    if (!isWatchdogTarget())
        return;
    const time::Micros deadline = *m_authenticatingSince + watchdogLimit;
    if (time::clock().monotonic() < deadline) {
        armWatchdog(deadline);
        return;
    }
    // A session means the signed-in event is on its way and finishes the sign-in.
    if (sessionUserId())
        return;
    transition(AuthPhase::unauthenticated, QStringLiteral("authenticating.watchdog"),
        { .errorMessage = signInNotCompletedMessage });
}

} // namespace tavoni
