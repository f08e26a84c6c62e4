/*
 * Checks timers driven by a hand-moved clock, timers on the Qt event loop, and the process-wide
 * access to whichever source is installed. With manual time nothing fires until advance() is
 * called; callbacks then record names or clock readings, which show the order and the moment of
 * firing. The Qt test has to spin a real event loop instead.
 */
#include "platform/async/next_turn.h"
#include "tests/doubles/manual_clock.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QStringList>

namespace {

using namespace std::chrono_literals;
using tavoni::async::ManualTime;
using tavoni::async::ManualTimers;
using tavoni::async::Micros;
using tavoni::async::QtTimers;
using tavoni::async::setTimers;
using tavoni::async::timers;

TEST(ManualTimers, FireInTimeOrderWithTheClockAtEachDeadline)
{
    ManualTime time;
    QList<std::pair<QString, Micros>> fired;
    const auto note = [&](QString name) {
        return [&fired, &time, name] { fired.append({ name, time.clock.monotonic() }); };
    };
    time.timers.start(3s, note(QStringLiteral("3s")));
    time.timers.start(1s, note(QStringLiteral("1s")));
    time.timers.start(1s, note(QStringLiteral("1s, started later")));
    time.timers.start(10s, note(QStringLiteral("10s")));

    time.advance(5s);

    // Callbacks see the clock at their own deadline, 1 s or 3 s, not at the 5 s the advance ends
    // on. Equal deadlines fire in the order they were started.
    const QList<std::pair<QString, Micros>> expected { { QStringLiteral("1s"), 1s },
        { QStringLiteral("1s, started later"), 1s }, { QStringLiteral("3s"), 3s } };
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(time.elapsed(), 5s);
    // Only the 10 s timer is left.
    EXPECT_EQ(time.timers.pendingCount(), 1);
}

TEST(ManualTimers, ATimerStartedByACallbackFiresInTheSameAdvanceWhenItFallsDue)
{
    ManualTime time;
    QStringList fired;
    time.timers.start(1s, [&] {
        fired << QStringLiteral("outer");
        time.timers.start(2s, [&] { fired << QStringLiteral("inner at ") + QString::number(time.elapsed().count()); });
    });

    time.advance(3s);

    // The inner timer starts when the clock stands at 1 s, so it is due at 1 s + 2 s = 3 s, or
    // 3000000 µs. That is exactly where the advance ends, so a deadline equal to the end still
    // fires.
    EXPECT_EQ(fired, (QStringList { QStringLiteral("outer"), QStringLiteral("inner at 3000000") }));
}

TEST(ManualTimers, TurnsPostedByACallbackRunBeforeTheNextTimer)
{
    ManualTime time;
    QStringList order;
    time.timers.start(1s, [&] { tavoni::async::postToNextTurn([&] { order << QStringLiteral("posted"); }); });
    time.timers.start(2s, [&] { order << QStringLiteral("second timer"); });

    time.advance(2s);

    // Firing both due timers first and running the posted turns afterwards would reverse this
    // order.
    EXPECT_EQ(order, (QStringList { QStringLiteral("posted"), QStringLiteral("second timer") }));
}

TEST(ManualTimers, ACancelledTimerNeverFiresAndZeroDelayWaitsForAnAdvance)
{
    ManualTime time;
    int cancelledCalls = 0;
    int zeroCalls = 0;
    const auto id = time.timers.start(1s, [&] { ++cancelledCalls; });
    time.timers.start(0s, [&] { ++zeroCalls; });
    time.timers.cancel(id);
    EXPECT_EQ(zeroCalls, 0);

    // Moves no time, yet fires what is already due.
    time.advance(0s);
    EXPECT_EQ(zeroCalls, 1);
    time.advance(2s);
    EXPECT_EQ(cancelledCalls, 0);
}

TEST(QtTimers, FireOnTheEventLoopUnlessCancelled)
{
    QtTimers timers;
    bool fired = false;
    bool cancelledFired = false;
    // Shorter than the other delay, so it would have been due by the time the other timer fires.
    const auto cancelled = timers.start(1ms, [&] { cancelledFired = true; });
    timers.start(2ms, [&] { fired = true; });
    timers.cancel(cancelled);
    EXPECT_FALSE(fired) << "fired inside start";

    ASSERT_TRUE(tavoni::test::spinUntil([&] { return fired; }));
    tavoni::test::drainEvents();
    EXPECT_FALSE(cancelledFired);
}

TEST(ProcessTimers, ACancelReachesTheSourceThatStartedTheTimerNotTheOneInstalledNow)
{
    tavoni::time::ManualClock clock;
    ManualTimers first(clock);
    auto second = std::make_unique<ManualTimers>(clock);
    QStringList fired;
    const auto note = [&](QString name) { return [&fired, name] { fired << name; }; };

    // Declared after both sources, so on leaving the test it uninstalls the current one before
    // either is destroyed.
    const auto restore = qScopeGuard([] { setTimers(nullptr); });
    setTimers(&first);
    const auto onFirst = timers().start(1s, note(QStringLiteral("on first")));
    setTimers(second.get());
    const auto onSecond = timers().start(1s, note(QStringLiteral("on second")));
    // Makes two pending timers on the second source, so a cancel that wrongly landed there would
    // show in its count.
    timers().start(1s, note(QStringLiteral("kept on second")));

    timers().cancel(onFirst);
    EXPECT_EQ(first.pendingCount(), 0) << "the cancel went to another source";
    EXPECT_EQ(second->pendingCount(), 2);

    // Once its source is gone, a timer's cancel touches nobody else's timers.
    second.reset();
    setTimers(&first);
    timers().start(1s, note(QStringLiteral("on first again")));
    // The source of `onSecond` is destroyed by now. The cancel must leave the new timer on `first`
    // alone, which then falls due at 1 s within the 2 s advance.
    timers().cancel(onSecond);
    first.advance(2s);

    EXPECT_EQ(fired, QStringList { QStringLiteral("on first again") });
}

} // namespace
