/*
 * Exercises the guard that lets callers share one running refresh. single() either starts the
 * given run with a fresh ticket or hands back the future of the run in progress, provided that
 * run's ticket is still current. The tests hold runs open with unfinished promises, change the
 * cache or account state in between, and compare futures and run counts to see whether a caller
 * joined.
 */
#include "app/services/session/refresh_guard.h"
#include "tests/doubles/manual_account_boundary.h"

#include "tests/support/core_test_support.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QList>

#include <functional>
#include <stdexcept>

namespace {

using tavoni::CacheRefreshGuard;
using tavoni::ManualAccountBoundary;
using tavoni::RefreshTicket;
using tavoni::async::Future;
using tavoni::async::Promise;
using tavoni::test::ScopedAccountBoundary;

/// Runs that finish only when the test says so, with the tickets they were started with.
struct Runs
{
    // Entry i belongs to tickets[i], as both lists grow in the same call. The size doubles as the
    // number of runs that were really started.
    QList<Promise<int>> pending;
    QList<RefreshTicket> tickets;

    auto run()
    {
        // Captures this, so the Runs object must outlive any call the guard makes to it.
        return [this](const RefreshTicket &ticket) {
            tickets.append(ticket);
            pending.append(Promise<int>());
            return pending.last().future();
        };
    }
};

int resultOf(const Future<int> &future)
{
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. The wait comes
    // first since the result may arrive only after event loop turns.
    EXPECT_TRUE(tavoni::test::spinUntil([&] { return future.isFinished(); }));
    return future.result();
}

TEST(CacheRefreshGuard, ACallerJoinsTheRunningRefreshOnlyWhileItsTicketIsCurrent)
{
    struct Case
    {
        const char *name;
        std::function<void(CacheRefreshGuard<int> &, ManualAccountBoundary &)> between;
        bool joins;
    };
    // The last two rows differ on purpose: going from user-a to user-b ends the ticket, while
    // going from user-a to an unknown account does not, so the second caller still joins.
    const Case cases[] = {
        { "nothing happened", [](auto &, auto &) {}, true },
        { "the cache was reset", [](auto &guard, auto &) { guard.reset(); }, false },
        { "an account boundary opened", [](auto &, auto &boundary) { boundary.openBoundary(); }, false },
        { "another account signed in", [](auto &, auto &boundary) { boundary.setAccountId("user-b"); }, false },
        { "the account became unknown", [](auto &, auto &boundary) { boundary.setAccountId(std::nullopt); }, true },
    };
    for (const auto &c : cases) {
        ScopedAccountBoundary scope;
        scope.boundary.setAccountId("user-a");
        CacheRefreshGuard<int> guard;
        Runs runs;

        const Future<int> first = guard.single(runs.run());
        c.between(guard, scope.boundary);
        const Future<int> second = guard.single(runs.run());

        // Equal futures mean one shared run. The count below confirms it from the other side: 1
        // run when joined, 2 when not.
        EXPECT_EQ(first == second, c.joins) << c.name;
        EXPECT_EQ(runs.pending.size(), c.joins ? 1 : 2) << c.name;
        // Finishes what was started before the guard and the runs leave scope, so that nothing is
        // left pending into the next row.
        for (auto &p : runs.pending)
            p.setValue(7);
        tavoni::test::drainEvents();
    }
}

TEST(CacheRefreshGuard, AnOlderRunEndingLateLeavesTheNewerRunInPlace)
{
    ScopedAccountBoundary scope;
    CacheRefreshGuard<int> guard;
    Runs runs;

    const Future<int> old = guard.single(runs.run());
    guard.reset();
    const Future<int> newer = guard.single(runs.run());
    // The older run ends while the newer one holds the slot. Its clean-up must not empty that
    // slot, yet its own caller still gets the value 1.
    runs.pending[0].setValue(1);
    EXPECT_EQ(resultOf(old), 1);

    EXPECT_EQ(guard.single(runs.run()), newer) << "the newer run still takes joiners";
    // The third call found the newer run and started nothing, so the count stays at 2.
    EXPECT_EQ(runs.pending.size(), 2);
    EXPECT_FALSE(guard.isCurrentTicket(runs.tickets[0]));
    EXPECT_TRUE(guard.isCurrentTicket(runs.tickets[1]));

    runs.pending[1].setValue(2);
    EXPECT_EQ(resultOf(newer), 2);
    const Future<int> after = guard.single(runs.run());
    EXPECT_NE(after, newer) << "a finished run frees the slot";
    EXPECT_EQ(runs.pending.size(), 3);
    runs.pending[2].setValue(3);
    tavoni::test::drainEvents();
}

TEST(CacheRefreshGuard, AFailedRunFailsEveryJoinerAndFreesTheSlot)
{
    ScopedAccountBoundary scope;
    CacheRefreshGuard<int> guard;
    Runs runs;

    const Future<int> first = guard.single(runs.run());
    const Future<int> joined = guard.single(runs.run());
    runs.pending[0].setException(std::make_exception_ptr(std::runtime_error("offline")));
    ASSERT_TRUE(tavoni::test::spinUntil([&] { return joined.isFinished(); }));

    EXPECT_THROW(first.result(), std::runtime_error);
    EXPECT_THROW(joined.result(), std::runtime_error);
    // This run is a coroutine Task, not a Future; single() takes both. It could not return 5 if
    // the failed run still held the slot.
    const Future<int> retry = guard.single([](const RefreshTicket &) -> QCoro::Task<int> { co_return 5; });
    EXPECT_EQ(resultOf(retry), 5);

    // Throws before there is any future to return, so single() has to catch it and make a failed
    // future itself.
    const Future<int> thrown
        = guard.single([](const RefreshTicket &) -> Future<int> { throw std::runtime_error("could not start"); });
    ASSERT_TRUE(tavoni::test::spinUntil([&] { return thrown.isFinished(); }));
    EXPECT_THROW(thrown.result(), std::runtime_error) << "a run that cannot start fails its future, never the caller";
}

} // namespace
