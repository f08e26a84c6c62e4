/*
 * Checks the three services of ProviderCycle: tokens that tell late work it is out of date,
 * futures tracked under a key while they run, and starting one piece of work after another has
 * ended. Completions arrive on posted turns, so the tests settle a promise, call runPostedTurns
 * and only then look at the outcome. Tokens depend on the current account as well as on the cycle,
 * so the fixture sets up an account boundary next to it. The chaining function is static and is
 * tested without the fixture.
 */
#include "app/core/provider_cycle.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"
#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using tavoni::CycleToken;
using tavoni::ProviderCycle;
using tavoni::async::Future;
using tavoni::async::Promise;
using tavoni::async::runPostedTurns;

const QString key = QStringLiteral("load");

class ProviderCycleTest : public ::testing::Test
{
protected:
    // Declared before the cycle, so it is built first and destroyed last, and the cycle has an
    // account boundary for its whole life.
    tavoni::test::ScopedAccountBoundary account;
    ProviderCycle cycle;
};

TEST_F(ProviderCycleTest, ATokenIsStaleAfterCloseAndStaysStaleAfterTheNextOpen)
{
    cycle.open();
    const CycleToken token = cycle.token();
    EXPECT_FALSE(cycle.isStale(token));

    cycle.close();
    EXPECT_TRUE(cycle.isStale(token));
    cycle.open();
    // Opening again starts a new cycle and does not bring the old one back, so work begun before
    // the close stays out of date.
    EXPECT_TRUE(cycle.isStale(token));
    EXPECT_FALSE(cycle.isStale(cycle.token()));
}

TEST_F(ProviderCycleTest, AnOpenOnAnOpenCycleStalesEarlierTokensAndATokenOfAClosedCycleIsStale)
{
    const CycleToken beforeOpen = cycle.token();
    cycle.open();
    EXPECT_TRUE(cycle.isStale(beforeOpen));
    const CycleToken first = cycle.token();
    // No close comes in between: a second open alone is enough to make the first token stale.
    cycle.open();
    EXPECT_TRUE(cycle.isStale(first));
}

TEST_F(ProviderCycleTest, ATokenTurnsStaleWhenTheAccountChangesWithTheCycleUnchanged)
{
    account.boundary.setAccountId(QStringLiteral("a"));
    cycle.open();
    // The cycle stays open for the rest of this test, so only the account can make the tokens
    // stale: first through a sign-out, then through a switch from a to b.
    const CycleToken signOut = cycle.token();
    account.boundary.openBoundary();
    account.boundary.setAccountId(std::nullopt);
    EXPECT_TRUE(cycle.isStale(signOut));

    account.boundary.setAccountId(QStringLiteral("a"));
    const CycleToken switched = cycle.token();
    account.boundary.setAccountId(QStringLiteral("b"));
    EXPECT_TRUE(cycle.isStale(switched));
}

TEST_F(ProviderCycleTest, LateCompletionOfReplacedWorkLeavesTheNewerWorkInFlight)
{
    cycle.open();
    Promise<int> first;
    Promise<int> second;
    const Future<int> trackedFirst = cycle.track(key, first.future());
    // The same key is used again, so this work takes the place of the first in the table.
    cycle.track(key, second.future());

    // The replaced work still delivers its result to whoever holds its future, but its end may
    // remove only its own entry. Removing by key alone would make the second load look finished
    // while it runs.
    first.setValue(1);
    runPostedTurns();

    EXPECT_EQ(trackedFirst.result(), 1);
    EXPECT_EQ(cycle.inFlight<int>(key), second.future());

    second.setValue(2);
    runPostedTurns();
    EXPECT_EQ(cycle.inFlight<int>(key), std::nullopt);
}

TEST_F(ProviderCycleTest, InFlightGivesTheRegisteredFutureAndTheEntryIsGoneBeforeTheReturnedOneCompletes)
{
    cycle.open();
    Promise<int> work;
    const Future<int> tracked = cycle.track(key, work.future());
    EXPECT_EQ(cycle.inFlight<int>(key), work.future());
    // inFlight returns the future that was handed in, while track returns another one that
    // completes after the clean-up.
    EXPECT_FALSE(tracked == work.future());

    // The outer optional tells whether the awaiter ran, the inner one what it found, so finding no
    // entry is not mistaken for never having run.
    std::optional<std::optional<Future<int>>> seenByAwaiter;
    // Everything the coroutine needs comes in as a parameter, which is kept in its frame. Captures
    // would belong to the temporary lambda, which is gone by the time the coroutine resumes.
    [](Future<int> f, ProviderCycle *c, std::optional<std::optional<Future<int>>> *seen) -> QCoro::Task<void> {
        co_await f;
        *seen = c->inFlight<int>(key);
    }(tracked, &cycle, &seenByAwaiter);
    work.setValue(3);
    runPostedTurns();

    ASSERT_TRUE(seenByAwaiter.has_value());
    EXPECT_EQ(*seenByAwaiter, std::nullopt);
}

TEST_F(ProviderCycleTest, OpenForgetsTrackedWorkWhoseLateEndThenRemovesNothing)
{
    cycle.open();
    Promise<void> old;
    const Future<void> trackedOld = cycle.track(key, old.future());

    cycle.open();
    EXPECT_EQ(cycle.inFlight<void>(key), std::nullopt);
    Promise<void> fresh;
    cycle.track(key, fresh.future());

    // The old work ends after its entry was forgotten and its key given to new work. Its own
    // future must still finish without failure, and the new entry must stay.
    old.setValue();
    runPostedTurns();

    EXPECT_TRUE(trackedOld.isFinished());
    EXPECT_FALSE(trackedOld.hasFailed());
    EXPECT_EQ(cycle.inFlight<void>(key), fresh.future());
    fresh.setValue();
    runPostedTurns();
}

TEST_F(ProviderCycleTest, AFailedTrackedFutureIsRemovedAndItsFailurePassedOn)
{
    cycle.open();
    Promise<int> work;
    const Future<int> tracked = cycle.track(key, work.future());

    work.setException(std::make_exception_ptr(std::runtime_error("load failed")));
    runPostedTurns();

    // Failure clears the key just as success does, so a failed load does not block the next one.
    EXPECT_EQ(cycle.inFlight<int>(key), std::nullopt);
    ASSERT_TRUE(tracked.hasFailed());
    EXPECT_EQ(tavoni::async::describeFailure(tracked.exception()), QStringLiteral("load failed"));
}

TEST_F(ProviderCycleTest, TrackedWorkMayOutliveItsCycle)
{
    Promise<int> work;
    // Starts with a ready future only because the real one is assigned inside the block below.
    Future<int> tracked = Future<int>::ready(0);
    {
        ProviderCycle shortLived;
        shortLived.open();
        tracked = shortLived.track(key, work.future());
    }
    // The cycle is already destroyed, so the clean-up that runs on completion must not reach into
    // it.
    work.setValue(4);
    runPostedTurns();
    EXPECT_EQ(tracked.result(), 4);
}

// A coroutine, so that after is tried with a function returning a task as well as with functions
// returning a future.
QCoro::Task<int> answer(int value)
{
    co_return value;
}

TEST(ProviderCycleAfter, WithoutAPreviousFutureRunsTheFunctionOnALaterTurn)
{
    bool ran = false;
    const Future<int> next = ProviderCycle::after(std::nullopt, [&ran] {
        ran = true;
        return answer(5);
    });
    // Even with nothing to wait for, the function does not run inside the call, so the caller
    // holds the future before the work starts.
    EXPECT_FALSE(ran);

    runPostedTurns();
    EXPECT_TRUE(ran);
    EXPECT_EQ(next.result(), 5);
}

TEST(ProviderCycleAfter, RunsTheFunctionOnlyOnceThePreviousFutureEndedEvenInFailure)
{
    Promise<int> previous;
    bool ran = false;
    const Future<int> next = ProviderCycle::after(std::optional(previous.future()), [&ran] {
        ran = true;
        return Future<int>::ready(6);
    });
    // The previous work is still pending, so running the posted turns must not start the function.
    runPostedTurns();
    EXPECT_FALSE(ran);

    // The earlier failure only releases the next step; it is not passed on, and the result is the
    // function's own 6.
    previous.setException(std::make_exception_ptr(std::runtime_error("previous failed")));
    runPostedTurns();

    EXPECT_TRUE(ran);
    EXPECT_EQ(next.result(), 6);
}

TEST(ProviderCycleAfter, FollowsTheFailureOfTheFunctionsFuture)
{
    // The previous future holds an int and the new one nothing: the two types are independent, and
    // only the function's own failure reaches the result.
    const Future<void> next = ProviderCycle::after(Future<int>::ready(1),
        [] { return Future<void>::failed(std::make_exception_ptr(std::runtime_error("next failed"))); });
    runPostedTurns();
    ASSERT_TRUE(next.hasFailed());
    EXPECT_EQ(tavoni::async::describeFailure(next.exception()), QStringLiteral("next failed"));
}

} // namespace
