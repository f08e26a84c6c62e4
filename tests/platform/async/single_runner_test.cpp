/*
 * Checks how a runner folds requests: those made while a run is in progress share one further run,
 * which starts after the current one ends, even if that one failed. Each case in a table starts a
 * run, may ask again during it, ends the runs through their gates and compares the count of
 * started runs and the outcome each future carries.
 */
#include "platform/async/next_turn.h"
#include "platform/async/single_runner.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace {

using tavoni::async::Future;
using tavoni::async::Promise;
using tavoni::async::runPostedTurns;
using tavoni::async::SingleRunner;

// Each run waits for a gate of its own, so the test decides when a run ends and how.
struct GatedRuns
{
    int started = 0;
    QList<Promise<void>> gates;

    SingleRunner::Run run()
    {
        return [this]() -> QCoro::Task<void> {
            ++started;
            gates.append(Promise<void>());
            // Kept in the coroutine frame, so the wait does not depend on `gates`, which later
            // runs append to.
            Future<void> gate = gates.last().future();
            co_await gate;
        };
    }

    // `run` counts from 0 in starting order, and that run must have started, or its gate does not
    // exist yet. The posted turns run here, so a follow-up run has started by the time this
    // returns.
    void end(int run, bool fails)
    {
        if (fails)
            gates[run].setException(std::make_exception_ptr(std::runtime_error("send failed")));
        else
            gates[run].setValue();
        runPostedTurns();
    }
};

TEST(SingleRunner, RequestsDuringARunFoldIntoExactlyOneMoreRunWhateverTheRunsOutcome)
{
    const struct
    {
        const char *name;
        bool firstFails;
        bool askDuringFirst;
        bool secondFails;
        // Runs started before the `later` request: 1, plus 1 if asked during the first, whoever
        // fails.
        int runs;
    } cases[] = {
        { "one run, nobody asks again", false, false, false, 1 },
        { "asked during a run that succeeds", false, true, false, 2 },
        { "asked during a run that fails", true, true, false, 2 },
        { "a failed run nobody asked again after", true, false, false, 1 },
        { "asked during a run, and the run after fails", false, true, true, 2 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GatedRuns runs;
        // Declared after `runs` and so destroyed before it, as its callable holds a pointer to it.
        SingleRunner runner(runs.run());
        const Future<void> first = runner.request();
        std::optional<Future<void>> during;
        if (c.askDuringFirst) {
            during = runner.request();
            EXPECT_TRUE(runner.request() == *during) << "every request during one run shares the next run";
            EXPECT_FALSE(during->isFinished()) << "a request during a run waits for the run that serves it";
        }
        EXPECT_EQ(runs.started, 1);

        runs.end(0, c.firstFails);
        EXPECT_TRUE(first.isFinished());
        EXPECT_EQ(first.hasFailed(), c.firstFails) << "the first run's outcome reaches who asked before it";
        if (during) {
            EXPECT_FALSE(during->isFinished()) << "completed by a run that started before it was asked for";
            ASSERT_EQ(runs.started, 2);
            EXPECT_TRUE(runner.isRunning());
            runs.end(1, c.secondFails);
            EXPECT_TRUE(during->isFinished());
            EXPECT_EQ(during->hasFailed(), c.secondFails);
        }
        EXPECT_EQ(runs.started, c.runs);
        EXPECT_FALSE(runner.isRunning());

        const Future<void> later = runner.request();
        EXPECT_EQ(runs.started, c.runs + 1) << "a request after the runs ended starts afresh";
        // Gates count from 0: after 2 runs, indexes 0 and 1 are used and the fresh run waits on
        // gate 2.
        runs.end(c.runs, false);
        EXPECT_TRUE(later.isFinished() && !later.hasFailed());
    }
}

} // namespace
