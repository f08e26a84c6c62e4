#include "platform/async/next_turn.h"
#include "platform/async/single_runner.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using tavoni::async::Future;
using tavoni::async::Promise;
using tavoni::async::runPostedTurns;
using tavoni::async::SingleRunner;

// Each run waits for a gate of its own, so the test decides when a run ends.
struct GatedRuns
{
    int started = 0;
    QList<Promise<void>> gates;

    SingleRunner::Run run()
    {
        return [this]() -> QCoro::Task<void> {
            ++started;
            gates.append(Promise<void>());
            co_await gates.last().future();
        };
    }
};

TEST(SingleRunner, RequestsDuringARunFoldIntoExactlyOneMoreRun)
{
    GatedRuns runs;
    SingleRunner runner(runs.run());
    const Future<void> first = runner.request();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(runner.request().isFinished()) << "a request during a run waits for nothing";
    EXPECT_EQ(runs.started, 1);

    runs.gates[0].setValue();
    runPostedTurns();
    EXPECT_EQ(runs.started, 2);
    EXPECT_TRUE(runner.isRunning());

    runs.gates[1].setValue();
    runPostedTurns();
    EXPECT_EQ(runs.started, 2);
    EXPECT_FALSE(runner.isRunning());
    EXPECT_TRUE(first.isFinished());

    runner.request();
    EXPECT_EQ(runs.started, 3) << "a request after the runs ended starts afresh";
    runs.gates[2].setValue();
    runPostedTurns();
}

TEST(SingleRunner, AFailedRunEndsTheRunsAndReachesTheFirstRequester)
{
    int started = 0;
    SingleRunner runner([&]() -> QCoro::Task<void> {
        ++started;
        co_await Future<void>::ready();
        throw std::runtime_error("send failed");
    });
    const Future<void> first = runner.request();
    runner.request();

    runPostedTurns();

    EXPECT_EQ(started, 1);
    EXPECT_TRUE(first.hasFailed());
    EXPECT_FALSE(runner.isRunning());
    runner.request();
    runPostedTurns();
    EXPECT_EQ(started, 2);
}

} // namespace
