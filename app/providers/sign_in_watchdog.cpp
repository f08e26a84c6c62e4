/*
 * Ends a browser sign-in that stays pending too long. A resume arms the foreground timer, and when
 * it fires the state is read afresh, since it may have changed meanwhile. The judgement then arms
 * the timer again, leaves the state alone or moves it to signed out.
 */
#include "app/providers/sign_in_watchdog.h"

#include "app/providers/auth_flow_host.h"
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

SignInWatchdog::SignInWatchdog(AuthFlowHost &host)
    : m_host(host)
    , m_timer(host)
{
}

bool SignInWatchdog::isTarget() const
{
    const std::optional<PendingSignIn> &pending = m_host.pendingSignIn();
    return m_host.state().phase == AuthPhase::authenticating && pending && pending->reason == browserSignInReason;
}

void SignInWatchdog::checkOnResume()
{
    if (!isTarget())
        return;
    const time::Micros now = time::clock().monotonic();
    // The later moment wins: a sign-in begun at 0 s is judged at 30 s after a resume at 5 s, but
    // at 38 s after one at 28 s.
    arm(std::max(m_host.pendingSignIn()->since + watchdogLimit, now + earliestAfterResume));
}

void SignInWatchdog::arm(time::Micros at)
{
    // Judged only in the foreground; the next resume arms it again.
    m_timer.start(at - time::clock().monotonic(), [this] { judge(); });
}

void SignInWatchdog::cancel()
{
    m_timer.cancel();
}

void SignInWatchdog::judge()
{
    if (!isTarget())
        return;
    const time::Micros deadline = m_host.pendingSignIn()->since + watchdogLimit;
    // A sign-in whose own 30 s still run gets the rest of them; the 10 s allowance is not added
    // again.
    if (time::clock().monotonic() < deadline) {
        arm(deadline);
        return;
    }
    // A session means the signed-in event is on its way and finishes the sign-in.
    if (m_host.sessionUserId())
        return;
    m_host.transition(AuthPhase::unauthenticated, QStringLiteral("authenticating.watchdog"),
        { .errorMessage = signInNotCompletedMessage });
}

} // namespace tavoni
