/*
 * Drives a cancellable wait and a retry loop on manually advanced time, so an hour passes at once
 * and a deadline can be probed to the microsecond. Each test sets up its ManualTime first, starts
 * the coroutine, advances the time and then looks at the future. Advancing by zero leaves the
 * clock alone but lets work that is already due run. FlakyAction supplies a failing action and
 * counts its calls, so a test can tell how often the loop really ran it.
 */
#include "app/core/retry.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;
using tavoni::RetryOptions;
using tavoni::retryWithJitteredDelay;
using tavoni::waitUnlessCancelled;
using tavoni::async::CancelToken;
using tavoni::async::Future;
using tavoni::async::ManualTime;
using tavoni::async::toFuture;

TEST(WaitUnlessCancelled, WithoutATokenWaitsTheWholeDuration)
{
    ManualTime time;
    const Future<void> wait = toFuture(waitUnlessCancelled(10s, std::nullopt));
    time.advance(10s - 1us);
    EXPECT_FALSE(wait.isFinished());
    time.advance(1us);
    EXPECT_TRUE(wait.isFinished());
}

TEST(WaitUnlessCancelled, ATokenCancelledHalfWayEndsTheWaitAtThatMoment)
{
    ManualTime time;
    const CancelToken token;
    const Future<void> wait = toFuture(waitUnlessCancelled(10s, token));
    time.advance(5s);
    EXPECT_FALSE(wait.isFinished());

    token.cancel();
    // Lets the wake-up caused by the cancel run without moving the clock, so the elapsed time
    // stays at 5 s.
    time.advance(0s);

    EXPECT_TRUE(wait.isFinished());
    // A cancelled wait ends normally and carries no value, so a caller has to ask the token itself
    // to learn why the wait ended.
    EXPECT_FALSE(wait.hasFailed());
    EXPECT_EQ(time.elapsed(), 5s);
    // The unfinished 10 s timer has to go too, or it would stay pending after the wait is over.
    EXPECT_EQ(time.timers.pendingCount(), 0);
}

TEST(WaitUnlessCancelled, ATokenCancelledBeforehandEndsTheWaitOnTheNextTurnWithoutWaiting)
{
    ManualTime time;
    const CancelToken token;
    token.cancel();
    const Future<void> wait = toFuture(waitUnlessCancelled(10s, token));
    // Even with nothing to wait for, the future is still open when the call returns, so callers
    // can rely on completion coming later.
    EXPECT_FALSE(wait.isFinished()) << "completed inside the call";

    time.advance(0s);
    EXPECT_TRUE(wait.isFinished());
    EXPECT_EQ(time.elapsed(), 0s);
}

TEST(WaitUnlessCancelled, ATokenNeverCancelledWaitsTheDurationAndALaterCancelIsHarmless)
{
    ManualTime time;
    const CancelToken token;
    const Future<void> wait = toFuture(waitUnlessCancelled(10s, token));
    time.advance(10s);
    ASSERT_TRUE(wait.isFinished());

    token.cancel();
    time.advance(0s);
    EXPECT_FALSE(wait.hasFailed());
}

// An action that fails its first `failures` calls, then answers with the number of the call.
struct FlakyAction
{
    int failures = 0;
    int calls = 0;

    auto action()
    {
        // The coroutine reads its capture through the lambda object, so both that object and the
        // FlakyAction must outlive a suspended run.
        return [this]() -> QCoro::Task<int> {
            // Counted before the await, so an attempt that has merely started is already included.
            ++calls;
            co_await Future<void>::ready();
            // With failures = 1, call 1 throws and call 2 answers 2; a value of 1000 outlasts the
            // attempts made here.
            if (calls <= failures)
                throw std::runtime_error("flaky");
            co_return calls;
        };
    }
};

TEST(RetryWithJitteredDelay, RunsAFailingActionExactlyMaxAttemptsTimesWaitingBetweenThem)
{
    // Waits fall between attempts, so n attempts take n - 1 waits of one second: 3 attempts take 2
    // s, 5 take 4 s and a single one takes none.
    const struct
    {
        int maxAttempts;
        std::chrono::microseconds waited;
    } cases[] = { { 3, 2s }, { 1, 0s }, { 5, 4s } };
    for (const auto &c : cases) {
        ManualTime time;
        // A draw of 0 adds nothing, which keeps the waits at whole seconds.
        tavoni::test::FixedJitter random(0.0);
        FlakyAction flaky { 1000 };
        const auto result = toFuture(retryWithJitteredDelay(flaky.action(), { .maxAttempts = c.maxAttempts }));

        if (c.waited > 0s) {
            time.advance(c.waited - 1us);
            EXPECT_FALSE(result.isFinished()) << c.maxAttempts;
        }
        time.advance(c.waited > 0s ? 1us : 0us);
        ASSERT_TRUE(result.isFinished()) << c.maxAttempts;
        // Running out of attempts gives an empty result; the action's exception does not reach the
        // caller.
        EXPECT_EQ(result.result(), std::nullopt);
        EXPECT_EQ(flaky.calls, c.maxAttempts);
        time.advance(1h);
        EXPECT_EQ(flaky.calls, c.maxAttempts) << "ran again after giving up";
    }
}

TEST(RetryWithJitteredDelay, ASuccessAfterOneFailureComesAfterOneJitteredSecond)
{
    ManualTime time;
    tavoni::test::FixedJitter random(0.999999);
    FlakyAction flaky { 1 };
    const auto result = toFuture(retryWithJitteredDelay(flaky.action()));

    // The extra for 1 s is floor(499999.5) = 499999 µs, so the second attempt is due at 1.499999 s
    // and this stops 1 µs short of it.
    time.advance(1s + 499998us);
    EXPECT_FALSE(result.isFinished());
    time.advance(1us);
    ASSERT_TRUE(result.isFinished());
    EXPECT_EQ(result.result(), 2);
}

TEST(RetryWithJitteredDelay, NeverRunsWhenCancelledFirstOrAllowedNoAttempts)
{
    // The cancel check also comes before the first attempt, and a limit of zero or less means no
    // attempts, not unlimited ones.
    const struct
    {
        const char *name;
        RetryOptions options;
    } cases[] = {
        { "cancelled before the first attempt", { .isCancelled = [] { return true; } } },
        { "no attempts", { .maxAttempts = 0 } },
        { "negative attempts", { .maxAttempts = -2 } },
    };
    for (const auto &c : cases) {
        ManualTime time;
        FlakyAction flaky;
        const auto result = toFuture(retryWithJitteredDelay(flaky.action(), c.options));
        time.advance(0s);
        ASSERT_TRUE(result.isFinished()) << c.name;
        EXPECT_EQ(result.result(), std::nullopt) << c.name;
        EXPECT_EQ(flaky.calls, 0) << c.name;
    }
}

TEST(RetryWithJitteredDelay, ACancelAfterAFailureStopsWithoutWaiting)
{
    ManualTime time;
    FlakyAction flaky { 1000 };
    // The check turns true once the first call is counted, so the loop sees the cancel after the
    // failure and before it starts a timer.
    const auto result
        = toFuture(retryWithJitteredDelay(flaky.action(), { .isCancelled = [&flaky] { return flaky.calls >= 1; } }));

    time.advance(0s);

    ASSERT_TRUE(result.isFinished());
    EXPECT_EQ(flaky.calls, 1);
    EXPECT_EQ(time.timers.pendingCount(), 0);
}

TEST(RetryWithJitteredDelay, AZeroDelayIsWaitedWithoutJitterAndAnActionWithoutValueReportsSuccess)
{
    ManualTime time;
    tavoni::test::FixedJitter random(0.999999);
    int calls = 0;
    const auto result = toFuture(retryWithJitteredDelay(
        [&calls]() -> QCoro::Task<void> {
            co_await Future<void>::ready();
            if (++calls < 3)
                throw 7; // not even a std::exception
        },
        { .delay = 0s }));

    // With no delay between them, all three attempts fit into a single advance by zero.
    time.advance(0s);

    ASSERT_TRUE(result.isFinished());
    // Without a value to hand back, the result still has to tell success from giving up, so it
    // converts to true.
    EXPECT_TRUE(result.result());
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(time.elapsed(), 0s);
}

} // namespace
