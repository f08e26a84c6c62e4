/*
 * Tests delays and time limits on a manual clock, so ten seconds pass without waiting. The helper
 * coroutines stop at a gate that the test opens, which decides whether the work or the limit comes
 * first. After opening it, `advance(0s)` lets the waiting coroutines go on without moving the
 * clock.
 */
#include "platform/async/delay.h"
#include "platform/async/spawn.h"
#include "tests/doubles/manual_timers.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using tavoni::async::delay;
using tavoni::async::Future;
using tavoni::async::ManualTime;
using tavoni::async::Promise;
using tavoni::async::TimeoutError;
using tavoni::async::toFuture;
using tavoni::async::withTimeout;

QCoro::Task<int> answerLater(Future<void> gate, int value)
{
    co_await gate;
    co_return value;
}

QCoro::Task<int> failLater(Future<void> gate)
{
    co_await gate;
    throw std::runtime_error("work failed");
}

TEST(Delay, CompletesWhenItsTimeHasPassed)
{
    ManualTime time;
    const Future<void> waited = toFuture(delay(2s));

    // One microsecond short of the limit, then exactly on it, pins the boundary: 1.999999 s is too
    // early and 2 s is enough.
    time.advance(2s - 1us);
    EXPECT_FALSE(waited.isFinished());
    time.advance(1us);
    EXPECT_TRUE(waited.isFinished());
}

TEST(WithTimeout, GivesTheResultOfWorkThatEndsInTime)
{
    ManualTime time;
    Promise<void> gate;
    const Future<int> result = toFuture(withTimeout(answerLater(gate.future(), 5), 10s));

    // Leaves one second of the ten, so the work wins.
    time.advance(9s);
    gate.setValue();
    time.advance(0s);

    ASSERT_TRUE(result.isFinished());
    EXPECT_EQ(result.result(), 5);
    // A timer left pending would still fire at ten seconds, for work that has already ended.
    EXPECT_EQ(time.timers.pendingCount(), 0) << "the time limit's timer outlived the work";
}

TEST(WithTimeout, FailsWithTimeoutWhenTheLimitPassesFirst)
{
    ManualTime time;
    Promise<void> gate;
    const Future<int> result = toFuture(withTimeout(answerLater(gate.future(), 5), 10s));

    time.advance(10s);
    ASSERT_TRUE(result.hasFailed());
    EXPECT_THROW(result.result(), TimeoutError);

    gate.setValue(); // the late answer changes nothing
    time.advance(0s);
    EXPECT_THROW(result.result(), TimeoutError);
}

TEST(WithTimeout, PassesOnTheWorksOwnFailure)
{
    ManualTime time;
    Promise<void> gate;
    const Future<int> result = toFuture(withTimeout(failLater(gate.future()), 10s));

    gate.setValue();
    time.advance(0s);

    ASSERT_TRUE(result.hasFailed());
    // The clock has not moved, so the failure must be the work's own message and not a timeout.
    EXPECT_EQ(tavoni::async::describeFailure(result.exception()), QStringLiteral("work failed"));
}

} // namespace
