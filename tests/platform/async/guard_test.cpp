/*
 * Checks that an exception thrown by a slot, a callback or a timer ends at the guard, where it
 * becomes one tagged line in the error sink, and that later work still runs. The fixture collects
 * those lines in `reported`, and the tests compare them with exact text, tag included. Direct
 * calls show what the guard returns after a failure, signal connections show the effect on other
 * listeners, and the last test goes through a running event loop.
 */
#include "platform/async/guard.h"
#include "platform/async/next_turn.h"
#include "platform/async/timers.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <stdexcept>

namespace tavoni::async {
namespace {

class GuardTest : public ::testing::Test
{
protected:
    GuardTest()
    {
        // The sink captures `this`, so the destructor has to clear it before the fixture goes.
        setErrorSink([this](const QString &tag, const QString &message) { reported << tag + message; });
    }
    ~GuardTest() override { setErrorSink({}); }

    QStringList reported;
};

TEST_F(GuardTest, AFailingSlotIsReportedAndTheSignalsOtherListenersAndTheSenderGoOn)
{
    QObject sender;
    QStringList heard;
    // Throws the new object name as its message, so each reported line shows which emission caused
    // it.
    QObject::connect(&sender, &QObject::objectNameChanged, &sender,
        guarded(QStringLiteral("[first] "), [](const QString &name) { throw std::runtime_error(name.toStdString()); }));
    // A body that takes fewer arguments than the signal gives connects as it would without the guard.
    QObject::connect(&sender, &QObject::objectNameChanged, &sender,
        guarded(QStringLiteral("[second] "), [&] { heard << QStringLiteral("second"); }));

    sender.setObjectName(QStringLiteral("boom"));
    // A different name is needed, since setting the same one again emits no signal.
    sender.setObjectName(QStringLiteral("again"));

    EXPECT_EQ(reported, (QStringList { "[first] boom", "[first] again" }));
    EXPECT_EQ(heard, (QStringList { "second", "second" }));
}

TEST_F(GuardTest, AGuardedMemberFunctionEndsWithItsObject)
{
    struct Counter : QObject
    {
        void count() { ++calls; }
        int calls = 0;
    };
    QObject sender;
    auto *counter = new Counter;
    // `counter` is also the connection's receiver, so Qt disconnects it when the object is
    // deleted.
    QObject::connect(&sender, &QObject::objectNameChanged, counter, guarded(QString(), counter, &Counter::count));
    sender.setObjectName(QStringLiteral("a"));
    EXPECT_EQ(counter->calls, 1);
    delete counter;
    sender.setObjectName(QStringLiteral("b")); // would reach a deleted counter if the connection outlived it
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(GuardTest, GuardHandsBackTheResultOrAnEmptyOneAfterAFailure)
{
    EXPECT_EQ(guard(QStringLiteral("[t] "), [] { return 7; }), 7);
    // After a failure the result is a value-initialized one: 0 for an int, an empty text for a
    // QString.
    EXPECT_EQ(guard(QStringLiteral("[t] "), []() -> int { throw std::runtime_error("lost"); }), 0);
    // An int is thrown here, which carries no message, so the report reads "unknown failure" and
    // does not show the 42.
    EXPECT_EQ(guard(QStringLiteral("[t] "), []() -> QString { throw 42; }), QString());
    EXPECT_EQ(reported, (QStringList { "[t] lost", "[t] unknown failure" }));
}

// The event loop's own entry points into our code: each one fails once, and the loop keeps serving the next.
TEST_F(GuardTest, AFailureOfAQueuedCallOrTimerIsReportedAndTheLoopGoesOn)
{
    struct Case
    {
        const char *name;
        // Hands the given work to one entry point of the loop; `line` is the report expected when
        // that work throws.
        std::function<void(std::function<void()>)> schedule;
        const char *line;
    } cases[] = {
        { "posted turn", [](std::function<void()> work) { postToNextTurn(std::move(work)); }, "[async] turn broke" },
        { "timer", [](std::function<void()> work) { timers().start(Micros(1000), std::move(work)); },
            "[timer] turn broke" },
        { "single-shot timer",
            [](std::function<void()> work) {
                // Qt runs this callback itself, so the guard is put on here, while the two cases
                // above pass their work unguarded and rely on the called function to catch.
                QTimer::singleShot(0, QCoreApplication::instance(), guarded(QStringLiteral("[timer] "), work));
            },
            "[timer] turn broke" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's line, since the comparison below expects exactly one.
        reported.clear();
        bool nextRan = false;
        c.schedule([] { throw std::runtime_error("turn broke"); });
        c.schedule([&] { nextRan = true; });
        // The failing work was scheduled first, so `nextRan` turning true shows that the loop got
        // past the exception. The assertion stops the test if that does not happen.
        ASSERT_TRUE(test::spinUntil([&] { return nextRan; }));
        EXPECT_EQ(reported, QStringList { QString::fromUtf8(c.line) });
    }
}

} // namespace
} // namespace tavoni::async
