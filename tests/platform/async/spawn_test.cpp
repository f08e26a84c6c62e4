/*
 * Checks that work nobody awaits still reports its failures. Spawned tasks and futures fail in
 * several ways, posted turns are run, and the tag and message pairs that reached the error sink
 * are compared. Further tests cover the sink used when none is installed, which writes to the log,
 * and a sink that itself throws.
 */
#include "platform/async/future.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>

namespace {

using tavoni::async::Future;
using tavoni::async::Promise;
using tavoni::async::spawn;

// 0 throws a std::exception, 1 throws an int, and other values finish normally. The gate is taken
// by value, so the coroutine frame owns it across the wait.
QCoro::Task<void> throwAfter(Future<void> gate, int which)
{
    co_await gate;
    if (which == 0)
        throw std::runtime_error("disk full");
    if (which == 1)
        throw 42; // not a std::exception
}

class SpawnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tavoni::async::setErrorSink([this](const QString &tag, const QString &message) {
            reported.append({ tag, message });
        });
    }
    // The sink holds `this`, so it is removed before the fixture is destroyed.
    void TearDown() override { tavoni::async::setErrorSink({}); }

    QList<std::pair<QString, QString>> reported;
};

TEST_F(SpawnTest, EveryFailureOfDetachedWorkReachesTheSinkWithItsTag)
{
    Promise<void> gate;
    spawn(throwAfter(gate.future(), 0), QStringLiteral("[Sync] "));
    spawn(throwAfter(gate.future(), 1), QStringLiteral("[Odd] "));
    spawn(throwAfter(gate.future(), 2), QStringLiteral("[Fine] "));
    spawn(Future<int>::failed(std::make_exception_ptr(std::logic_error("shared work failed"))),
        QStringLiteral("[Shared] "));

    gate.setValue();
    tavoni::async::runPostedTurns();

    // [Shared] comes first though spawned last, because its future had already failed while the
    // others still waited for the gate. [Fine] succeeds and leaves no entry; the thrown int has no
    // text of its own, hence "unknown failure".
    const QList<std::pair<QString, QString>> expected {
        { QStringLiteral("[Shared] "), QStringLiteral("shared work failed") },
        { QStringLiteral("[Sync] "), QStringLiteral("disk full") },
        { QStringLiteral("[Odd] "), QStringLiteral("unknown failure") },
    };
    EXPECT_EQ(reported, expected);
}

TEST(SpawnDefaultSink, WritesTheTaggedLineToTheLog)
{
    QStringList lines;
    tavoni::log::setSink([&](const QString &line) { lines << line; });
    // No error sink is installed here, so the failure takes the default path to the log, where tag
    // and message are joined as they are.
    spawn(Future<void>::failed(std::make_exception_ptr(std::runtime_error("boom"))), QStringLiteral("[ZoneError] "));
    tavoni::async::runPostedTurns();
    tavoni::log::setSink({});

    EXPECT_EQ(lines, QStringList { QStringLiteral("[ZoneError] boom") });
}

TEST(ErrorSink, ASinkThatThrowsIsContained)
{
    tavoni::async::setErrorSink([](const QString &, const QString &) { throw std::runtime_error("sink broke"); });
    EXPECT_NO_THROW(tavoni::async::reportError(QStringLiteral("[x] "), QStringLiteral("y")));
    tavoni::async::setErrorSink({});
}

} // namespace
