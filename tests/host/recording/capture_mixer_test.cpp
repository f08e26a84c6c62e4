/*
 * Drives a mixer that adds float samples from one or two inputs by absolute timeline position and
 * hands them out as 16-bit samples. A run starts with reset(start, input count), then each input
 * is written in unbroken order, and take() removes samples up to the confirmed position. That
 * position follows the slowest input not yet finished, so finish() is what lets the other run on.
 * The taken position carries over into the next reset when a recording resumes.
 */
#include "host/recording/capture_mixer.h"

#include "host/recording/audio_error.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using tavoni::CaptureMixer;

// A constant level makes each mixed value depend only on which inputs cover that position.
std::vector<float> constant(std::size_t count, float value)
{
    return std::vector<float>(count, value);
}

// The position is absolute on the timeline, not relative to the reset. The buffer dies when this
// returns, so the mixer must be done with the pointer by then.
void write(CaptureMixer &mixer, int input, std::int64_t position, std::size_t count, float value)
{
    const std::vector<float> samples = constant(count, value);
    mixer.write(input, position, samples.data(), std::int64_t(count));
}

/// Runs `action` and returns the message it failed with, or "" when it did not fail. Every failure must be an
/// audio error that names the source as unavailable: that is how the session and the channel report it.
template<typename Action> std::string failureOf(Action &&action)
{
    // An exception of another type is not caught here and fails the calling test.
    try {
        action();
    } catch (const tavoni::AudioError &error) {
        EXPECT_EQ(error.code(), tavoni::AudioErrorCode::SourceUnavailable) << error.what();
        return error.what();
    }
    return {};
}

TEST(CaptureMixer, ReleasesOnlyWhatEveryLiveInputHasDelivered)
{
    CaptureMixer mixer;
    mixer.reset(0, 2);
    write(mixer, 0, 0, 300, 0.1f);
    // The second input has not delivered yet: it might still add to any position.
    EXPECT_EQ(mixer.confirmedPosition(), 0);

    // The first write of an input may begin after the start of the timeline. It ends at 200 and
    // the other at 300, so the lower end counts.
    write(mixer, 1, 100, 100, 0.1f);
    EXPECT_EQ(mixer.confirmedPosition(), 200);

    // A finished input no longer holds the other back.
    mixer.finish(1);
    EXPECT_EQ(mixer.confirmedPosition(), 300);
    mixer.finish(0);
    // With no live input left, the furthest end counts: 300, not the 200 where input 1 stopped.
    EXPECT_EQ(mixer.confirmedPosition(), 300);
}

TEST(CaptureMixer, MixesByTimelinePositionAtTheSessionsInputCount)
{
    CaptureMixer mixer;
    mixer.reset(1000, 2);
    write(mixer, 0, 1000, 200, 0.5f);
    write(mixer, 1, 1100, 150, 0.25f);
    // Input 0 ends at 1200. Unless it is finished, the take of 250 samples up to 1250 would go
    // past the confirmed position.
    mixer.finish(0);

    // Each input is divided by the input count of 2 and scaled by 32,768: 0.5 alone gives 0.25 *
    // 32,768 = 8192, 0.25 alone gives 4096, and both together give 12288. Index 0 is position
    // 1000.
    const std::vector<std::int16_t> mix = mixer.take(250);
    // Where only one of the two inputs plays, it plays at half level; where both play, they add up.
    EXPECT_EQ(mix[0], 8192);
    // The index pairs 99/100 and 199/200 sit on either side of the places where an input joins or
    // leaves, so a shift by one sample would show.
    EXPECT_EQ(mix[99], 8192);
    EXPECT_EQ(mix[100], 12288);
    EXPECT_EQ(mix[199], 12288);
    EXPECT_EQ(mix[200], 4096);
    EXPECT_EQ(mix[249], 4096);
    EXPECT_EQ(mixer.takenPosition(), 1250);
}

TEST(CaptureMixer, ConvertsToSixteenBitsClampedAndTruncatedTowardZero)
{
    // Scaling by 32,768 turns 1.0 into a value one above the 16-bit maximum, so it is clamped,
    // while -1.0 just fits. The values of 1.75 steps tell truncation from rounding, which would
    // give 2, and from rounding down, which would give -2 for the negative one.
    const struct
    {
        float sample;
        std::int16_t expected;
    } cases[] = {
        { 1.5f, 32767 },
        { -1.5f, -32768 },
        { 1.0f, 32767 },
        { -1.0f, -32768 },
        { 1.75f / 32'768.0f, 1 },
        { -1.75f / 32'768.0f, -1 },
        { 0.0f, 0 },
    };
    for (const auto &c : cases) {
        CaptureMixer mixer;
        // With a single input nothing is halved, so the sample reaches the conversion at full
        // level.
        mixer.reset(0, 1);
        write(mixer, 0, 0, 1, c.sample);
        EXPECT_EQ(mixer.take(1).at(0), c.expected) << c.sample;
    }
}

TEST(CaptureMixer, RefusesWritesAndTakesThatWouldBreakTheTimeline)
{
    const std::string overwrite = "확정한 음성 위치를 덮어쓰거나 건너뛸 수 없습니다.";
    const std::string late = "입력 도착이 지연되어 혼합 버퍼가 찼습니다.";
    const std::string badInput = "혼합 입력이 올바르지 않습니다.";
    const std::string notArrived = "아직 도착하지 않은 음성을 확정할 수 없습니다.";

    // Each action starts with both inputs written up to 100 and 50 samples taken. Two seconds are
    // 88,200 samples, so a write may end at 50 + 88,200 = 88,250 at most: 88,150 samples from 100
    // just fit, one more is late. A take may cover the 50 confirmed samples that remain. A single
    // write of 88,201 samples would also end too late, but its size is what gets reported.
    const struct
    {
        const char *name;
        std::function<void(CaptureMixer &)> action;
        std::string failure;
    } cases[] = {
        { "a gap in one input", [](CaptureMixer &m) { write(m, 0, 101, 10, 0.1f); }, overwrite },
        { "an overlap in one input", [](CaptureMixer &m) { write(m, 0, 99, 10, 0.1f); }, overwrite },
        { "before what was taken", [](CaptureMixer &m) { write(m, 1, 49, 10, 0.1f); }, overwrite },
        { "after the input finished",
            [](CaptureMixer &m) {
                // Position 100 is where this input would continue, so only the finish explains the
                // refusal.
                m.finish(0);
                write(m, 0, 100, 1, 0.1f);
            },
            overwrite },
        { "more than 2 s ahead of what was taken", [](CaptureMixer &m) { write(m, 1, 100, 88'151, 0.1f); }, late },
        { "just 2 s ahead", [](CaptureMixer &m) { write(m, 1, 100, 88'150, 0.1f); }, "" },
        { "an input the session does not have", [](CaptureMixer &m) { write(m, 2, 100, 1, 0.1f); }, badInput },
        { "a negative input", [](CaptureMixer &m) { write(m, -1, 100, 1, 0.1f); }, badInput },
        { "more than 2 s at once", [](CaptureMixer &m) { write(m, 0, 100, 88'201, 0.1f); }, badInput },
        { "a take past what was confirmed", [](CaptureMixer &m) { m.take(51); }, notArrived },
        { "a take of more than 2 s", [](CaptureMixer &m) { m.take(88'201); }, notArrived },
        { "an empty take", [](CaptureMixer &m) { EXPECT_TRUE(m.take(0).empty()); }, "" },
    };
    for (const auto &c : cases) {
        // A fresh mixer for each case keeps one action from changing the timeline of the next.
        CaptureMixer mixer;
        mixer.reset(0, 2);
        write(mixer, 0, 0, 100, 0.1f);
        write(mixer, 1, 0, 100, 0.1f);
        mixer.take(50);
        EXPECT_EQ(failureOf([&] { c.action(mixer); }), c.failure) << c.name;
    }
}

TEST(CaptureMixer, ResetContinuesTheTimelineWithOneOrTwoInputs)
{
    CaptureMixer mixer;
    // These are the nearest counts outside the permitted one or two.
    for (const int count : { 0, 3 })
        EXPECT_EQ(failureOf([&] { mixer.reset(0, count); }), "입력 개수가 올바르지 않습니다.");

    mixer.reset(0, 1);
    write(mixer, 0, 0, 10, 0.1f);
    mixer.finish(0);
    mixer.take(10);

    // A resume starts empty slots at the taken position.
    mixer.reset(mixer.takenPosition(), 2);
    EXPECT_EQ(mixer.takenPosition(), 10);
    // Input 0 had started and finished before the reset, so this shows that the reset clears both.
    EXPECT_FALSE(mixer.slotStarted(0));
    // Until both inputs deliver, the confirmed position stays at the new start.
    EXPECT_EQ(mixer.confirmedPosition(), 10);
    write(mixer, 0, 10, 5, 0.1f);
    // Input 1 begins two samples late and ends at 17, while input 0 ends at 15, so 15 is
    // confirmed.
    write(mixer, 1, 12, 5, 0.1f);
    EXPECT_EQ(mixer.confirmedPosition(), 15);
}

} // namespace
