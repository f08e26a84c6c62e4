/*
 * Checks that queued coroutine steps run strictly one after another and that a failing step does
 * not hold up those behind it. A helper builds steps that write to a shared log on both sides of a
 * gate; the tests open the gates by hand and call runPostedTurns() to let the chain move before
 * comparing the log. Failures are read from the installed error sink, not from the futures that
 * enqueue returns.
 */
#include "platform/async/next_turn.h"
#include "platform/async/serial_chain.h"
#include "platform/async/spawn.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>

namespace {

using tavoni::async::Future;
using tavoni::async::Promise;
using tavoni::async::runPostedTurns;
using tavoni::async::SerialChain;

// A step that logs its start, waits for its gate, then logs its end (or fails).
SerialChain::Step step(QStringList *log, QString name, Future<void> gate, bool fails = false)
{
    // The captures live in the closure, not in the coroutine frame, so the Step must stay alive
    // until its task ends. `log` is a bare pointer and must outlive it too.
    return [=]() -> QCoro::Task<void> {
        log->append(name + QStringLiteral(" start"));
        co_await gate;
        if (fails)
            throw std::runtime_error("step broke");
        log->append(name + QStringLiteral(" end"));
    };
}

TEST(SerialChain, EachStepStartsOnlyAfterThePreviousOneFinished)
{
    QStringList log;
    Promise<void> first;
    Promise<void> second;
    SerialChain chain;
    chain.enqueue(step(&log, QStringLiteral("a"), first.future()), QStringLiteral("[t] "));
    const Future<void> b = chain.enqueue(step(&log, QStringLiteral("b"), second.future()), QStringLiteral("[t] "));
    runPostedTurns();
    EXPECT_EQ(log, QStringList { QStringLiteral("a start") });

    second.setValue(); // b's gate opening early must not let b jump the queue
    runPostedTurns();
    EXPECT_EQ(log, QStringList { QStringLiteral("a start") });

    first.setValue();
    runPostedTurns();
    EXPECT_EQ(log,
        (QStringList {
            QStringLiteral("a start"), QStringLiteral("a end"), QStringLiteral("b start"), QStringLiteral("b end") }));
    EXPECT_TRUE(b.isFinished());
    EXPECT_TRUE(chain.idle().isFinished());
}

TEST(SerialChain, AFailedStepIsReportedAndTheNextOneStillRuns)
{
    QList<std::pair<QString, QString>> reported;
    tavoni::async::setErrorSink([&](const QString &tag, const QString &message) { reported.append({ tag, message }); });
    QStringList log;
    Promise<void> open;
    // Completed in advance, so no step here waits for the test.
    open.setValue();
    SerialChain chain;
    const Future<void> failed = chain.enqueue(
        step(&log, QStringLiteral("a"), open.future(), true), QStringLiteral("[queue] tidy 실패(무시): "));
    // A step whose function throws before it returns a task counts as failed the same way.
    chain.enqueue([]() -> QCoro::Task<void> { throw std::runtime_error("no task"); }, QStringLiteral("[t] "));
    chain.enqueue(step(&log, QStringLiteral("b"), open.future()), QStringLiteral("[t] "));

    runPostedTurns();
    // The sink refers to the local `reported`, so it has to go before that list does.
    tavoni::async::setErrorSink({});

    // The failure goes to the sink alone: the future still completes normally.
    EXPECT_FALSE(failed.hasFailed());
    // No "a end", since the throw comes between the two log lines.
    EXPECT_EQ(log, (QStringList { QStringLiteral("a start"), QStringLiteral("b start"), QStringLiteral("b end") }));
    const QList<std::pair<QString, QString>> expected { { QStringLiteral("[queue] tidy 실패(무시): "),
                                                            QStringLiteral("step broke") },
        { QStringLiteral("[t] "), QStringLiteral("no task") } };
    EXPECT_EQ(reported, expected);
}

} // namespace
