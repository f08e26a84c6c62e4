/*
 * Checks, on hand-moved time, when a browser sign-in that does not come back is given up. A return
 * to the foreground arms the judgement, which falls due 10 s after that return or 30 s after the
 * sign-in began, whichever is later. When due, it ends the sign-in only in the foreground and
 * without a session. Most cases go through the notifier; the last uses the watchdog alone on a
 * fake host whose transitions cancel it.
 */
#include "app/providers/sign_in_messages.h"
#include "app/providers/sign_in_watchdog.h"
#include "tests/app/providers/auth_flow_fakes.h"
#include "tests/support/auth_fixture.h"

#include <chrono>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using enum AuthPhase;

class SignInWatchdogTest : public test::AuthFixture
{
};

// A resume at 40 s gives an end at 50 s, while one at 5 s gives 30 s and not 15 s, because the
// sign-in gets its first 30 s in full.
TEST_F(SignInWatchdogTest, APendingBrowserSignInIsJudgedOnlyAfterAReturnToTheForeground)
{
    struct Row
    {
        const char *name;
        bool browser; // else an e-mail sign-in that never answers
        time::Micros resumedAfter;
        bool backgroundWhenDue;
        bool sessionWhenDue;
        std::optional<time::Micros> endsAfter; // since the sign-in began
    };
    const Row rows[] = {
        { "abandoned for 40 s, then resumed", true, 40s, false, false, 50s },
        { "resumed 5 s after it began", true, 5s, false, false, 30s },
        { "resumed right when it began", true, 0s, false, false, 30s },
        { "an e-mail sign-in", false, 40s, false, false, std::nullopt },
        { "due while in the background", true, 40s, true, false, std::nullopt },
        { "a session arrived meanwhile", true, 40s, false, true, std::nullopt },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The background row leaves the lifecycle hidden. The session row after it must start in
        // the foreground, or it would stay pending for the wrong reason.
        lifecycle.set(AppLifecycleState::resumed);
        // Keeps the e-mail sign-in from answering, which is why its future is not awaited below.
        client.passwordHold.emplace();
        AuthNotifier &notifier = build();
        if (row.browser)
            finish(notifier.loginWithApple());
        else
            notifier.loginWithEmail(QStringLiteral("a@example.com"), QStringLiteral("pw"));
        ASSERT_EQ(phase(), authenticating);

        time.advance(row.resumedAfter);
        notifier.checkAuthenticatingWatchdogOnResume();
        // Changed after the judgement is armed and before it is due, so the row tests the look
        // taken at the due time.
        if (row.backgroundWhenDue)
            lifecycle.set(AppLifecycleState::hidden);
        if (row.sessionWhenDue)
            client.events().setSession(test::makeSession(QStringLiteral("u1"), QStringLiteral("t")));

        if (row.endsAfter) {
            // Part of the span has passed already: 50 s less 40 s less 1 ms leaves 9.999 s, and
            // the last millisecond must make the difference.
            time.advance(*row.endsAfter - row.resumedAfter - 1ms);
            EXPECT_EQ(phase(), authenticating);
            time.advance(1ms);
            EXPECT_EQ(phase(), unauthenticated);
            EXPECT_EQ(state().errorMessage, signInNotCompletedMessage);
        } else {
            time.advance(10min);
            EXPECT_EQ(phase(), authenticating);
        }
        client.passwordHold->setValue();
        nextRow();
    }
}

// A judgement that falls due in the background is not made up for at once on return. The next
// resume has to arm a new one, with its own 10 s, however old the sign-in is.
TEST_F(SignInWatchdogTest, ADueJudgementMissedInTheBackgroundWaitsForTheNextResume)
{
    AuthNotifier &notifier = build();
    finish(notifier.loginWithKakao());
    time.advance(40s);
    notifier.checkAuthenticatingWatchdogOnResume();
    lifecycle.set(AppLifecycleState::hidden);
    time.advance(10min);
    ASSERT_EQ(phase(), authenticating);

    lifecycle.set(AppLifecycleState::resumed);
    notifier.checkAuthenticatingWatchdogOnResume();
    time.advance(10s);

    EXPECT_EQ(phase(), unauthenticated);
    EXPECT_EQ(state().errorMessage, signInNotCompletedMessage);
}

TEST_F(SignInWatchdogTest, ASignInThatEndsCancelsItsWatchdog)
{
    AuthNotifier &notifier = build();
    finish(notifier.loginWithGoogle());
    notifier.checkAuthenticatingWatchdogOnResume();

    client.signIn(test::makeSession(QStringLiteral("u1"), QStringLiteral("t")));
    ASSERT_TRUE(waitFor([&] { return phase() == authenticated; }));
    client.events().setSession(std::nullopt); // the watchdog, were it still armed, would now end the sign-in
    time.advance(10min);

    EXPECT_EQ(phase(), authenticated);
    EXPECT_FALSE(state().errorMessage);
}

// Counting timers also catches one that would fire and do nothing, which a check of the phase
// cannot tell from a cancelled one.
TEST_F(SignInWatchdogTest, TheTransitionThatEndsTheSignInLeavesNoWatchdogTimerPending)
{
    AuthNotifier &notifier = build();
    finish(notifier.loginWithGoogle());
    // Lets earlier work finish, so that its timers do not blur the count taken next.
    settle();
    const int before = time.timers.pendingCount();
    notifier.checkAuthenticatingWatchdogOnResume();
    ASSERT_EQ(time.timers.pendingCount(), before + 1);

    notifier.signInLinkRefused(); // the browser's sign-in ends on the login screen

    ASSERT_EQ(phase(), unauthenticated);
    EXPECT_EQ(time.timers.pendingCount(), before);
}

/// The watchdog alone; every transition cancels it, as in the notifier.
class SignInWatchdogAloneTest : public test::FlowFixture
{
protected:
    void SetUp() override
    {
        FlowFixture::SetUp();
        host.afterTransition = [this] { watchdog.cancel(); };
    }

    SignInWatchdog watchdog { host };
};

// The first resume would be due at 30 s and the one at 25 s is due at 35 s. Still authenticating
// at 34.999 s proves that the first timer was replaced and not left running beside the second.
TEST_F(SignInWatchdogAloneTest, ALaterResumeReplacesTheArmedJudgement)
{
    host.current.phase = unauthenticated;
    host.transition(authenticating, browserSignInReason);
    watchdog.checkOnResume();

    time.advance(25s);
    watchdog.checkOnResume();

    time.advance(10s - 1ms);
    EXPECT_EQ(host.state().phase, authenticating);
    time.advance(1ms);
    EXPECT_EQ(host.state().phase, unauthenticated);
    EXPECT_EQ(host.state().errorMessage, signInNotCompletedMessage);
}

} // namespace
} // namespace tavoni
