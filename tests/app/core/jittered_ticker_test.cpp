/*
 * Runs JitteredTicker on manual time, so minutes of ticking take no real waiting. A FixedJitter
 * supplies the random fractions, advancing the time runs the timers that fall due, and the
 * callbacks note when they were called. The tests then compare those moments, or the number of
 * timers still pending, with what the period and the jitter should give.
 */
#include "app/core/jittered_ticker.h"
#include "platform/async/spawn.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;
using tavoni::JitteredTicker;
using tavoni::async::ManualTime;

class JitteredTickerTest : public ::testing::Test
{
protected:
    // Records the moment of every call on the monotonic clock.
    std::function<void()> recorder()
    {
        return [this] { calls.append(time.elapsed()); };
    }

    // Elapsed time starts with the fixture, so a ticker made later has its first call counted from
    // that later moment.
    ManualTime time;
    QList<microseconds> calls;
};

TEST_F(JitteredTickerTest, EachPeriodGetsAFreshJitterAndTheFirstCallWaitsOnePeriod)
{
    tavoni::test::FixedJitter random({ 0.0, 0.5, 0.999999 });
    JitteredTicker ticker(30s, recorder());

    time.advance(2min);

    // The jitter adds up to half a period: 0.5 of 15s makes the second wait 37.5s, and 0.999999 of
    // 15s makes the third 44.999985s. The calls add up to about 112.5s, and a fourth would need at
    // least 30s more, past the two minutes.
    const QList<microseconds> expected { 30s, 30s + 37500ms, 30s + 37500ms + 44999985us };
    EXPECT_EQ(calls, expected);
}

TEST_F(JitteredTickerTest, APeriodIsMeasuredFromTheEndOfTheCallback)
{
    tavoni::test::FixedJitter random(0.0);
    // The first callback runs from 30s to 35s, so the next call comes at 65s, not at 60s.
    JitteredTicker ticker(30s, [this] {
        calls.append(time.elapsed());
        time.clock.advance(5s); // a callback that takes five seconds
    });

    time.advance(70s);

    EXPECT_EQ(calls, (QList<microseconds> { 30s, 65s }));
}

TEST_F(JitteredTickerTest, CancelStopsItForGoodFromOutsideOrInsideTheCallback)
{
    tavoni::test::FixedJitter random(0.0);
    JitteredTicker outside(30s, recorder());
    time.advance(30s);
    outside.cancel();

    int insideCalls = 0;
    std::unique_ptr<JitteredTicker> inside;
    // Made at 30s, this ticker fires at 40s and cancels itself while its callback is still
    // running, so it must not arm another timer on return.
    inside = std::make_unique<JitteredTicker>(10s, [&] {
        ++insideCalls;
        inside->cancel();
    });

    time.advance(10min);

    EXPECT_EQ(calls, QList<microseconds> { 30s });
    EXPECT_EQ(insideCalls, 1);
    EXPECT_EQ(time.timers.pendingCount(), 0);
}

TEST_F(JitteredTickerTest, AnOwnerMayDestroyTheTickerFromItsOwnCallback)
{
    tavoni::test::FixedJitter random(0.0);
    int ticks = 0;
    std::unique_ptr<JitteredTicker> ticker;
    ticker = std::make_unique<JitteredTicker>(10s, [&] {
        ++ticks;
        // The ticker is destroyed while its own callback is on the stack, so it may not touch its
        // members once the callback returns.
        ticker.reset();
    });

    time.advance(1min);

    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(time.timers.pendingCount(), 0);
}

TEST_F(JitteredTickerTest, AFailingCallbackIsReportedAndTheTickerGoesOn)
{
    tavoni::test::FixedJitter random(0.0);
    QStringList reported;
    tavoni::async::setErrorSink([&](const QString &tag, const QString &message) { reported << tag + message; });
    JitteredTicker ticker(10s, [this] {
        calls.append(time.elapsed());
        throw std::runtime_error("wake failed");
    });

    time.advance(20s);
    // The sink refers to the local list, so it has to be removed before the test ends.
    tavoni::async::setErrorSink({});

    EXPECT_EQ(calls, (QList<microseconds> { 10s, 20s }));
    EXPECT_EQ(reported.size(), 2);
    EXPECT_EQ(reported.value(0), QStringLiteral("[JitteredTicker] wake failed"));
}

} // namespace
