/*
 * Exercises the turn-taking of EditWriteGate: writers under one key run one after another in call
 * order, while writers under different keys overlap. Each test spawns its writers through
 * follow(), which detaches them from the test body and stores how they ended. The writers append
 * to a shared log and then wait on a promise, so the test picks the moment a writer finishes and
 * reads the order from the log.
 */
#include "app/services/study/edit_write_gate.h"

#include "platform/async/future.h"
#include "platform/async/spawn.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>

namespace tavoni {
namespace {

/// A writer that notes when it starts and finishes only when its test lets it.
struct HeldWriter
{
    QString name;
    QStringList *log;
    async::Promise<int> release;

    // The coroutine reaches the writer through its captured this after it resumes, so the writer
    // and the function object returned here must both stay alive until the body ends.
    std::function<QCoro::Task<int>()> action()
    {
        return [this]() -> QCoro::Task<int> {
            log->append(name + QStringLiteral(" starts"));
            const async::Future<int> released = release.future();
            // An exception set on the promise is rethrown here, which skips the "ends" entry. That
            // is why a failed writer shows up in the log with its start alone.
            const int value = co_await released;
            log->append(name + QStringLiteral(" ends"));
            co_return value;
        };
    }
};

/// Runs a turn of `gate` to its end without a caller awaiting it; keeps its outcome.
struct Outcome
{
    std::optional<int> value;
    QString failure;
    bool done = false;
};

// The key and action are taken by value because the coroutine frame must own them once spawn
// returns; the gate and outcome stay with the test and must outlive the turn. done is set last on
// both paths, so a test that sees it can read value or failure.
QCoro::Task<void> follow(EditWriteGate &gate, QString key, std::function<QCoro::Task<int>()> action, Outcome *out)
{
    try {
        QCoro::Task<int> turn = gate.run<int>(key, std::move(action));
        out->value = co_await std::move(turn);
    } catch (const std::exception &e) {
        out->failure = QString::fromUtf8(e.what());
    }
    out->done = true;
}

TEST(EditWriteGate, WritersOfOneKeyTakeTurnsInCallOrderEvenAfterAFailure)
{
    EditWriteGate gate;
    QStringList log;
    HeldWriter a { QStringLiteral("A"), &log }, b { QStringLiteral("B"), &log }, c { QStringLiteral("C"), &log };
    Outcome outA, outB, outC;
    const QString key = QStringLiteral("study-check:L1");

    async::spawn(follow(gate, key, a.action(), &outA), {});
    // Started within the call: nobody held the key.
    EXPECT_EQ(log, QStringList { QStringLiteral("A starts") });
    async::spawn(follow(gate, key, b.action(), &outB), {});
    async::spawn(follow(gate, key, c.action(), &outC), {});
    // Draining gives B and C the chance to run, so the unchanged log shows that they wait for A
    // and not merely for the event loop.
    test::drainEvents();
    EXPECT_EQ(log, QStringList { QStringLiteral("A starts") });

    a.release.setException(std::make_exception_ptr(std::runtime_error("A failed")));
    ASSERT_TRUE(test::spinUntil([&] { return log.contains(QStringLiteral("B starts")); }));
    EXPECT_FALSE(log.contains(QStringLiteral("C starts")));
    c.release.setValue(3); // C's own work is ready, yet it still waits for B
    test::drainEvents();
    EXPECT_FALSE(log.contains(QStringLiteral("C starts")));

    b.release.setValue(2);
    ASSERT_TRUE(test::spinUntil([&] { return outC.done; }));
    EXPECT_EQ(log,
        (QStringList { QStringLiteral("A starts"), QStringLiteral("B starts"), QStringLiteral("B ends"),
            QStringLiteral("C starts"), QStringLiteral("C ends") }));
    EXPECT_EQ(outA.failure, QStringLiteral("A failed"));
    EXPECT_EQ(outB.value, 2);
    EXPECT_EQ(outC.value, 3);
    EXPECT_FALSE(gate.isHeld(key));
}

TEST(EditWriteGate, WritersOfDifferentKeysDoNotWaitForEachOther)
{
    EditWriteGate gate;
    QStringList log;
    HeldWriter a { QStringLiteral("A"), &log }, b { QStringLiteral("B"), &log };
    Outcome outA, outB;

    async::spawn(follow(gate, QStringLiteral("study-check:L1"), a.action(), &outA), {});
    async::spawn(follow(gate, QStringLiteral("study-check:L2"), b.action(), &outB), {});
    EXPECT_EQ(log, (QStringList { QStringLiteral("A starts"), QStringLiteral("B starts") }));

    // B, the later starter, finishes first while A still holds its own key, so neither the start
    // nor the end of a turn depends on the other key.
    b.release.setValue(2);
    ASSERT_TRUE(test::spinUntil([&] { return outB.done; }));
    EXPECT_FALSE(outA.done);
    EXPECT_TRUE(gate.isHeld(QStringLiteral("study-check:L1")));
    a.release.setValue(1);
    ASSERT_TRUE(test::spinUntil([&] { return outA.done; }));
    EXPECT_EQ(outA.value, 1);
}

} // namespace
} // namespace tavoni
