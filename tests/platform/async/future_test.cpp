/*
 * Pins down the contract between a promise, its futures and the coroutines that await them.
 * Completing a promise stores the outcome at once, but awaiters continue only on a later turn,
 * which the tests trigger with `runPostedTurns`. That gap is what the checks before and after the
 * call observe. The helper coroutines write what they receive to a log or pass it on as a task's
 * result.
 */
#include "platform/async/future.h"
#include "platform/async/next_turn.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>
#include <thread>

namespace {

using tavoni::async::Future;
using tavoni::async::Promise;
using tavoni::async::runPostedTurns;
using tavoni::async::toFuture;

// Future and name are taken by value so the coroutine's frame owns them across the suspension.
// `log` is only a pointer, so the list must outlive the coroutine. The callers drop the returned
// task; the coroutine still runs on to its end.
QCoro::Task<void> record(Future<int> f, QString name, QStringList *log)
{
    try {
        const int v = co_await f;
        log->append(name + QStringLiteral("=") + QString::number(v));
    } catch (const std::exception &e) {
        log->append(name + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<int> doubled(Future<int> f)
{
    co_return 2 * co_await f;
}

QCoro::Task<int> failing(Future<void> gate)
{
    co_await gate;
    throw std::runtime_error("broken");
}

TEST(Future, CopiesAreOneFutureAndSeparateFuturesAreNot)
{
    Promise<int> p;
    const Future<int> a = p.future();
    const Future<int> copy = a;
    const Future<int> other = Future<int>::ready(1);

    EXPECT_TRUE(a == copy);
    EXPECT_TRUE(a == p.future());
    EXPECT_FALSE(a == other);
    // Equality compares identity, not content: both hold 1 and still differ.
    EXPECT_FALSE(Future<int>::ready(1) == Future<int>::ready(1));
}

TEST(Future, EveryAwaiterResumesOnALaterTurnNotInsideTheCompleter)
{
    QStringList log;
    Promise<int> p;
    record(p.future(), QStringLiteral("first"), &log);
    record(p.future(), QStringLiteral("second"), &log);

    p.setValue(7);
    // Resuming here would run awaiters' code in the middle of whatever the completer is doing.
    EXPECT_TRUE(log.isEmpty()) << "resumed inside setValue";

    runPostedTurns();
    EXPECT_EQ(log, (QStringList { QStringLiteral("first=7"), QStringLiteral("second=7") }));
}

TEST(Future, AwaitingAFinishedFutureStillResumesOnALaterTurn)
{
    QStringList log;
    record(Future<int>::ready(3), QStringLiteral("late"), &log);
    // Even with the value already there, `co_await` suspends, so the code after it runs at the
    // same point in either case.
    EXPECT_TRUE(log.isEmpty());

    runPostedTurns();
    EXPECT_EQ(log, QStringList { QStringLiteral("late=3") });
}

TEST(Future, AFailureReachesEveryAwaiter)
{
    QStringList log;
    Promise<int> p;
    record(p.future(), QStringLiteral("a"), &log);
    record(p.future(), QStringLiteral("b"), &log);

    p.setException(std::make_exception_ptr(std::runtime_error("gone")));
    runPostedTurns();

    EXPECT_EQ(log, (QStringList { QStringLiteral("a failed: gone"), QStringLiteral("b failed: gone") }));
    EXPECT_TRUE(p.future().hasFailed());
    // The failure stays stored, so it can be read again after the awaiters had it.
    EXPECT_THROW(p.future().result(), std::runtime_error);
}

TEST(Future, OnlyTheFirstCompletionCounts)
{
    Promise<int> p;
    EXPECT_TRUE(p.setValue(1));
    // The return value tells whether this call completed the future; refused calls leave the 1 in
    // place.
    EXPECT_FALSE(p.setValue(2));
    EXPECT_FALSE(p.setException(std::make_exception_ptr(std::runtime_error("late"))));
    EXPECT_EQ(p.future().result(), 1);
}

TEST(Future, AskingTheResultOfAnUnfinishedFutureIsRefused)
{
    Promise<void> p;
    // Reading too early throws instead of blocking or giving a default value.
    EXPECT_THROW(p.future().result(), std::logic_error);
}

TEST(Future, ATaskSharesItsValueOrFailureThroughAFuture)
{
    Promise<int> input;
    const Future<int> value = toFuture(doubled(input.future()));
    Promise<void> gate;
    const Future<int> failure = toFuture(failing(gate.future()));
    // `doubled` is still suspended on `input`; once that gets 21, the task's result is 42.
    EXPECT_FALSE(value.isFinished());

    input.setValue(21);
    gate.setValue();
    runPostedTurns();

    ASSERT_TRUE(value.isFinished());
    EXPECT_EQ(value.result(), 42);
    ASSERT_TRUE(failure.hasFailed());
    EXPECT_THROW(failure.result(), std::runtime_error);
}

TEST(Future, CompletingFromAnotherThreadThanTheEventLoopsIsFatal)
{
    // A worker completing a future would resume its awaiters on the worker, racing the UI thread.
    Promise<int> value;
    Promise<void> nothing;
    // Joining inside the helper makes the work finish, or end the process, within the checked
    // statement.
    const auto onWorker = [](auto work) { std::thread(work).join(); };
    // A death test runs its statement in a child process, so the promises here stay uncompleted
    // and can still be set below.
    EXPECT_DEATH(onWorker([&] { value.setValue(1); }), "another thread");
    EXPECT_DEATH(onWorker([&] { nothing.setValue(); }), "another thread");
    EXPECT_DEATH(
        onWorker([&] { value.setException(std::make_exception_ptr(std::runtime_error("x"))); }), "another thread");
    EXPECT_DEATH(onWorker([] { tavoni::async::postToNextTurn([] {}); }), "another thread");

    // The thread that runs the loop still completes them.
    EXPECT_TRUE(value.setValue(2));
    EXPECT_TRUE(nothing.setValue());
}

} // namespace
