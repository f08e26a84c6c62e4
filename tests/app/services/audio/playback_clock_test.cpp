/*
 * Drives a PlaybackClock through scripted timelines and checks the position it gives at chosen
 * moments. Small builder functions make the steps, each case lists them in order, and one loop
 * turns every step into a call on the clock or an expectation. Time is passed in with each step,
 * so nothing sleeps and the results don't depend on the speed of the machine.
 */
#include "app/services/audio/playback_clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tavoni {
namespace {

using Ms = PlaybackClock::Ms;

/// One thing that happens to the clock at a time on its monotonic clock, or a look at the position then.
struct Step
{
    enum class Kind { reset, read, sounding, silent, rate, expect } kind;
    long long at = 0;
    // A position in milliseconds: the one to reset to, the backend's reading, or the one expected.
    // Sounding, silent and rate steps leave it at 0 and the loop ignores it.
    long long value = 0;
    double rate = 1.0;
    // Used by expect steps alone; when empty, the position is asked for without a known end.
    std::optional<long long> duration = std::nullopt;
};

// The builders take the value before the time, the reverse of the field order in Step, so
// shows(990, 1000) means 990 expected at 1000.
Step resetTo(long long value, long long at)
{
    return { Step::Kind::reset, at, value };
}
Step reading(long long value, long long at)
{
    return { Step::Kind::read, at, value };
}
Step sounding(long long at)
{
    return { Step::Kind::sounding, at };
}
Step silent(long long at)
{
    return { Step::Kind::silent, at };
}
Step rate(double rate, long long at)
{
    return { Step::Kind::rate, at, 0, rate };
}
Step shows(long long value, long long at, std::optional<long long> duration = std::nullopt)
{
    return { Step::Kind::expect, at, value, 1.0, duration };
}

TEST(PlaybackClock, theBackendsMovingReadingKeepsTheSayAndAReadingStandingStillIsCarriedOnWhileSoundComesOut)
{
    // Carrying on starts late but counts in full from the last reading: after the lagging one at
    // 3150 the position still holds 3700 at 3300, 150 ms on, yet is 3700 + 250 = 3950 at 3400.
    const struct
    {
        const char *name;
        std::vector<Step> steps;
    } cases[] = {
        { "a moving reading shows at once",
            { resetTo(0, 0), sounding(0), reading(100, 100), shows(100, 100), reading(200, 200), shows(200, 250) } },
        { "a reading that stands still is carried on from the start of the sound",
            { resetTo(0, 0), sounding(0), reading(0, 10), shows(0, 150), shows(990, 1000), reading(0, 1000),
                shows(990, 1000) } },
        { "a reading that caught up is taken, one that lags holds the position",
            { resetTo(0, 0), sounding(0), reading(0, 0), shows(3000, 3000), reading(3700, 3100), shows(3700, 3100),
                reading(3650, 3150), shows(3700, 3150), shows(3700, 3300), shows(3950, 3400) } },
        { "a stream still waiting for its data plays in silence: nothing moves",
            { resetTo(0, 0), silent(0), reading(0, 0), shows(0, 5000) } },
        { "a pause keeps the carried position and a stale reading does not pull it back",
            { resetTo(0, 0), sounding(0), reading(208, 10), shows(2198, 2000), silent(2000), reading(208, 2100),
                shows(2198, 5000), reading(2150, 5100), shows(2150, 5100) } },
        { "the clock carries on at the playback rate",
            { resetTo(0, 0), sounding(0), reading(0, 0), rate(1.5, 0), shows(1500, 1000) } },
        { "never past the end", { resetTo(0, 0), sounding(0), reading(0, 0), shows(500, 1000, 500) } },
        { "a seek starts over and its first reading is believed",
            { resetTo(0, 0), sounding(0), reading(0, 0), shows(1000, 1000), resetTo(500, 1000), reading(490, 1010),
                shows(490, 1010) } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new clock for each case, so no position, rate or sounding state leaks from the one
        // before.
        PlaybackClock clock;
        for (const Step &step : c.steps) {
            const Ms at(step.at);
            switch (step.kind) {
            case Step::Kind::reset:
                clock.reset(Ms(step.value), at);
                break;
            case Step::Kind::read:
                clock.read(Ms(step.value), at);
                break;
            case Step::Kind::sounding:
                clock.setSounding(true, at);
                break;
            case Step::Kind::silent:
                clock.setSounding(false, at);
                break;
            case Step::Kind::rate:
                clock.setRate(step.rate, at);
                break;
            case Step::Kind::expect:
                // A failed expectation doesn't end the case; the time printed tells apart steps
                // that expect the same value.
                EXPECT_EQ(clock.position(at, step.duration ? std::optional(Ms(*step.duration)) : std::nullopt).count(),
                    step.value)
                    << "at " << step.at;
                break;
            }
        }
    }
}

} // namespace
} // namespace tavoni
