#include "platform/async/delay.h"
#include "platform/async/scaled_timers.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <vector>

namespace tavoni::async {
namespace {

using namespace std::chrono_literals;

TEST(ScaledClockTest, itsTimeRunsAtItsFactorOfRealTimeAndRealWaitsAreRoundedUp)
{
    time::ScaledClock clock(1000.0, time::Instant::fromSeconds(100));
    EXPECT_EQ(clock.realFor(60s), 60ms);
    EXPECT_EQ(clock.realFor(1500us), 2us) << "rounded up, so nothing ends early";
    EXPECT_EQ(clock.realFor(-5s), 0us);

    // The inner real span lies within the clock's span, which lies within the outer one, so both bounds hold up to
    // the microseconds the readings are truncated to (2 µs of real time, 2 ms of this clock).
    QElapsedTimer outer;
    outer.start();
    const time::Micros before = clock.monotonic();
    QElapsedTimer inner;
    inner.start();
    test::spinUntil([&] { return inner.elapsed() >= 20; });
    const time::Micros passed = clock.monotonic() - before;
    const auto outerPassed = std::chrono::microseconds(outer.nsecsElapsed() / 1000);
    EXPECT_GE(passed, 20s - 2ms) << "20 ms of real time are 20 s of this clock";
    EXPECT_LE(passed, (outerPassed + 2us) * 1000);
    // Its date is its start date moved on by its own time, read between two readings of that time.
    const time::Micros early = clock.monotonic();
    const time::Instant now = clock.now();
    const time::Micros late = clock.monotonic();
    EXPECT_LE(time::Instant::fromSeconds(100) + early, now);
    EXPECT_LE(now, time::Instant::fromSeconds(100) + late);
}

TEST(ScaledTimersTest, timersFireInDeadlineOrderNeverEarlyOnTheScaledClockAndCancelledOnesNever)
{
    ScaledTime time(200.0);
    std::vector<std::pair<int, bool>> fired; // which timer, and whether the clock had reached its deadline
    const time::Micros start = time.clock.monotonic();
    for (const auto &[which, delay] : { std::pair { 1, time::Micros(6s) }, { 2, time::Micros(2s) }, { 3, 4s } }) {
        timers().start(
            delay, [&, which, delay] { fired.emplace_back(which, time.clock.monotonic() - start >= delay); });
    }
    const Timers::Id cancelled = timers().start(3s, [&] { fired.emplace_back(9, true); });
    timers().cancel(cancelled);
    ASSERT_TRUE(test::spinUntil([&] { return fired.size() >= 3; }));
    test::drainEvents();
    EXPECT_EQ(fired, (std::vector<std::pair<int, bool>> { { 2, true }, { 3, true }, { 1, true } }));

    const time::Micros before = time.clock.monotonic();
    test::await(delay(10s));
    EXPECT_GE(time.clock.monotonic() - before, 10s) << "the shared waits run on the installed scaled time";
}

} // namespace
} // namespace tavoni::async
