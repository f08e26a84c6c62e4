/*
 * Runs an UploadOwnerQueue with passes whose end the test controls, to pin down when an owner
 * waits, runs again or is dropped. HeldPasses supplies the work coroutine: a pass records its
 * owner in started, then suspends on a gate until finishCurrent opens it. While a pass is held,
 * the tests queue more owners and look at pending() and runner(). The queue calls back into
 * HeldPasses, so the tests declare it before the queue and thus destroy it after.
 */
#include "app/services/upload/upload_owner_queue.h"
#include "platform/async/future.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace tavoni {
namespace {

/// Passes that each wait until the test lets them end, so the test can queue owners while one runs.
class HeldPasses
{
public:
    UploadOwnerQueue::Work work()
    {
        // The coroutine reads failing through the captured this after it resumes, and captures
        // live in the closure, not in the coroutine frame. The queue must therefore keep this Work
        // object alive while a pass is suspended.
        return [this](QString owner) -> QCoro::Task<void> {
            started.append(owner);
            async::Promise<void> gate;
            m_gates.push_back(gate);
            const async::Future<void> released = gate.future();
            co_await released;
            if (owner == failing)
                throw std::runtime_error("the pass failed");
        };
    }

    /// Ends the pass that runs now and waits until the queue has moved on to the next or gone idle.
    void finishCurrent(const UploadOwnerQueue &queue)
    {
        // Read before the gate opens: a next pass that starts as soon as this one is released
        // would otherwise already be in the count, and the wait would miss it. At least one pass
        // must have started, since back() needs a gate.
        const qsizetype before = started.size();
        m_gates.back().setValue();
        ASSERT_TRUE(test::spinUntil([&] { return started.size() > before || !queue.runner(); }));
    }

    QStringList started;
    QString failing;

private:
    std::vector<async::Promise<void>> m_gates;
};

TEST(UploadOwnerQueue, anOwnerQueuedAgainWhileItsPassRunsGetsExactlyOneMorePassAfterIt)
{
    HeldPasses passes;
    UploadOwnerQueue queue(passes.work(), QStringLiteral("[test] "));

    queue.schedule(QStringLiteral("u1"));
    EXPECT_EQ(passes.started, QStringList { QStringLiteral("u1") });
    ASSERT_TRUE(queue.runner());

    queue.schedule(QStringLiteral("u1"));
    queue.schedule(QStringLiteral("u2"));
    queue.schedule(QStringLiteral("u1"));
    queue.schedule(QStringLiteral("u2"));
    // The running pass of u1 doesn't count as waiting, so u1 is pending although it also runs.
    EXPECT_EQ(queue.pending(), (QStringList { QStringLiteral("u1"), QStringLiteral("u2") }))
        << "queued twice while waiting, each owner waits once, in the order first queued";

    // Three ends for three passes: the first u1, its one repeat, then u2, which leaves the queue
    // idle.
    passes.finishCurrent(queue);
    passes.finishCurrent(queue);
    passes.finishCurrent(queue);

    EXPECT_EQ(passes.started, (QStringList { QStringLiteral("u1"), QStringLiteral("u1"), QStringLiteral("u2") }));
    EXPECT_FALSE(queue.runner());
    EXPECT_TRUE(queue.pending().isEmpty());
}

TEST(UploadOwnerQueue, aRequestCompletesOnlyOnceEveryQueuedPassHasRunAndAFailedPassStopsNone)
{
    HeldPasses passes;
    passes.failing = QStringLiteral("u1");
    UploadOwnerQueue queue(passes.work(), QStringLiteral("[test] "));

    const async::Future<void> requested = async::toFuture(queue.request(QStringLiteral("u1")));
    queue.schedule(QStringLiteral("u2"));
    queue.schedule(QStringLiteral("u3"));
    queue.forget(QStringLiteral("u2"));

    passes.finishCurrent(queue);
    // Gives a request that completes too early the chance to show it before the check below.
    test::drainEvents();
    EXPECT_FALSE(requested.isFinished()) << "u3 still waits for its pass";
    EXPECT_EQ(passes.started, (QStringList { QStringLiteral("u1"), QStringLiteral("u3") }))
        << "the failure of u1's pass is logged and the next owner runs; the forgotten owner does not";

    passes.finishCurrent(queue);
    ASSERT_TRUE(test::spinUntil([&] { return requested.isFinished(); }));
    // The error of u1's pass stays inside the queue and doesn't reach the caller who requested u1.
    EXPECT_FALSE(requested.hasFailed());
    EXPECT_FALSE(queue.runner());

    // An idle queue starts a new drain for the next owner.
    queue.schedule(QStringLiteral("u2"));
    // Checked without turning the event loop: on an idle queue the pass starts within schedule()
    // itself. Having been forgotten earlier doesn't bar u2 from a new pass.
    EXPECT_EQ(passes.started.back(), QStringLiteral("u2"));
    passes.finishCurrent(queue);
    EXPECT_FALSE(queue.runner());
}

TEST(UploadOwnerQueue, waitingForAnIdleQueueReturnsAtOnceAndAPassThatNeverWaitsStillLeavesItIdle)
{
    QStringList ran;
    UploadOwnerQueue queue(
        [&](QString owner) -> QCoro::Task<void> {
            // This pass finishes without ever suspending, so the queue has to clear its runner
            // even when the work is over before control returns to it.
            ran.append(owner);
            co_return;
        },
        QStringLiteral("[test] "));

    test::await(queue.waitForRunner());
    test::await(queue.request(QStringLiteral("u1")));
    EXPECT_EQ(ran, QStringList { QStringLiteral("u1") });
    EXPECT_FALSE(queue.runner());
    // An owner whose pass is over isn't remembered as done, so asking again runs it again.
    test::await(queue.request(QStringLiteral("u1")));
    EXPECT_EQ(ran.size(), 2);
}

} // namespace
} // namespace tavoni
