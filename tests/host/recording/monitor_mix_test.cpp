/*
 * Checks at which frame each monitor's sound lands when several are mixed into one stereo stream.
 * A test adds pieces with a capture time, each monitor keeping its position in a Place, and take
 * then hands on the next frames of the sum. Because take moves the stream forward, the order of
 * add and take decides what still counts as on time. Constant sample values make position and
 * loudness easy to read from the result.
 */
#include "host/recording/monitor_mix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using tavoni::MonitorMix;

/// `frames` stereo frames of one constant value.
std::vector<std::int16_t> piece(std::uint32_t frames, std::int16_t value)
{
    // Left and right samples alternate, so one frame takes two entries.
    return std::vector<std::int16_t>(std::size_t(frames) * 2, value);
}

/// The first frame at or after `from` that holds sound, or -1.
std::int64_t firstSound(const std::vector<std::int16_t> &mix, std::int64_t from = 0)
{
    // Works on single samples, so a frame counts as sound when either channel is not zero; i / 2
    // turns the index back into a frame.
    for (std::size_t i = std::size_t(from) * 2; i < mix.size(); ++i) {
        if (mix[i] != 0)
            return std::int64_t(i / 2);
    }
    return -1;
}

TEST(MonitorMix, AMonitorContinuesFrameByFrameUntilItTrailsItsCaptureTimesTooFar)
{
    struct Case
    {
        const char *name;
        /// Capture time of the second piece against the end of the first.
        std::int64_t lateBy;
        // Counted from the start of the stream. A gap of 8,820 frames is kept as silence, so the
        // piece lands at 9,261, while smaller or negative offsets still continue at 441.
        std::int64_t landsAt;
    };
    const std::vector<Case> cases = {
        { "on time", 0, 441 },
        { "within the times' noise", MonitorMix::kLargestTrail, 441 },
        { "after 200 ms the stream was starved", 8'820, 441 + 8'820 },
        { "read in a burst, ahead of its times", -8'820, 441 },
    };
    for (const Case &c : cases) {
        MonitorMix mix;
        MonitorMix::Place place;
        const std::vector<std::int16_t> first = piece(441, 100);
        mix.add(place, first.data(), 441, 0);
        EXPECT_EQ(firstSound(mix.take(441)), 0) << c.name;
        const std::vector<std::int16_t> second = piece(441, 100);
        mix.add(place, second.data(), 441, 441 + c.lateBy);
        const std::vector<std::int16_t> rest = mix.take(20'000);
        // The first 441 frames were already taken, so index 0 of the rest is frame 441 of the
        // stream.
        EXPECT_EQ(firstSound(rest) + 441, c.landsAt) << c.name;
    }
}

// A monitor's first pieces may still hold what the application played just before the start.
TEST(MonitorMix, WhatAMonitorHeardBeforeTheStartIsDropped)
{
    struct Case
    {
        const char *name;
        std::int64_t capturedAt;
        // What remains after the part before frame 0 is cut off: 441 - 220 = 221.
        std::int64_t soundFrames;
    };
    const std::vector<Case> cases = {
        { "wholly before the start", -441, 0 },
        { "half before the start", -220, 221 },
        { "at the start", 0, 441 },
    };
    for (const Case &c : cases) {
        MonitorMix mix;
        MonitorMix::Place place;
        const std::vector<std::int16_t> early = piece(441, 100);
        mix.add(place, early.data(), 441, c.capturedAt);
        const std::vector<std::int16_t> out = mix.take(1'000);
        // Both channels of a frame hold the value, so the count is halved.
        const auto heard = std::count(out.begin(), out.end(), std::int16_t(100)) / 2;
        EXPECT_EQ(heard, c.soundFrames) << c.name;
        // The rest keeps its time and starts at frame 0; the dropped part leaves no silence
        // behind.
        EXPECT_EQ(firstSound(out), c.soundFrames > 0 ? 0 : -1) << c.name;
    }
}

TEST(MonitorMix, WhatArrivesTooLateIsStillHeardAsSoonAsItCanBe)
{
    MonitorMix mix;
    MonitorMix::Place late;
    MonitorMix::Place timely;
    const std::vector<std::int16_t> loud = piece(441, 1'000);
    mix.add(late, loud.data(), 441, 0);
    mix.add(timely, loud.data(), 441, 0);
    EXPECT_EQ(mix.take(441), piece(441, 2'000)) << "summed";
    // Brings the stream to frame 4,410, so anything captured earlier can no longer go where it
    // belongs.
    mix.take(4'410 - 441);

    // The late monitor's next piece belongs to frames handed on long ago, the other's on time.
    mix.add(late, loud.data(), 441, 441);
    mix.add(timely, loud.data(), 441, 4'410);
    // The late piece was moved to the first frame not yet handed on, and its monitor continues
    // from there: 4,410 + 441 = 4,851.
    EXPECT_EQ(late.next, 4'410 + 441);
    EXPECT_EQ(mix.take(441), piece(441, 2'000)) << "both heard at once";
    EXPECT_EQ(firstSound(mix.take(441)), -1);
    // Silent frames count as handed on too: two takes of 441 after frame 4,410.
    EXPECT_EQ(mix.emitted(), 4'410 + 882);
}

TEST(MonitorMix, ClipsTheSumAndHearsNothingInAHole)
{
    MonitorMix mix;
    MonitorMix::Place a;
    MonitorMix::Place b;
    MonitorMix::Place hole;
    const std::vector<std::int16_t> high = piece(10, 30'000);
    const std::vector<std::int16_t> low = piece(10, -30'000);
    mix.add(a, high.data(), 10, 0);
    mix.add(b, high.data(), 10, 0);
    // A null pointer stands for frames without data. They move the monitor's position from 5 to 15
    // and add nothing to the sum.
    mix.add(hole, nullptr, 10, 5);
    EXPECT_EQ(hole.next, 15);
    // The sum of 60,000 must stop at the largest 16-bit value; cut to 16 bits it would turn into
    // -5,536. The hole overlaps frames 5 to 9 and must not silence the others.
    EXPECT_EQ(mix.take(10), piece(10, 32'767));
    mix.add(a, low.data(), 10, 10);
    mix.add(b, low.data(), 10, 10);
    EXPECT_EQ(mix.take(10), piece(10, -32'768));
}

} // namespace
