#include "host/recording/audio_clock.h"

#include "host/recording/audio_error.h"
#include "host/recording/capture_mixer.h"
#include "tests/host/recording/scripted_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using tavoni::AudioClock;
using tavoni::CaptureMixer;
using tavoni::CapturePacket;
using tavoni::testing::ScriptedCapture;
using tavoni::testing::ScriptedInput;
using tavoni::testing::sine;

constexpr std::int64_t kAnchor = 50'000'000;
constexpr std::int64_t kMs = 10'000;

/// Runs `action` and returns the message it failed with, or "" when it did not fail. Every failure must be an
/// audio error that names the source as unavailable: that is how the session and the channel report it.
template<typename Action> std::string failureOf(Action &&action)
{
    try {
        action();
    } catch (const tavoni::AudioError &error) {
        EXPECT_EQ(error.code(), tavoni::AudioErrorCode::SourceUnavailable) << error.what();
        return error.what();
    }
    return {};
}

/// A 10 ms stereo packet of a quiet tone, generation 1, starting at device frame `position`.
CapturePacket packetAt(std::int64_t time, std::uint64_t position = 0, std::uint32_t frames = 441)
{
    CapturePacket packet;
    packet.frames = frames;
    packet.channels = 2;
    packet.sampleRate = 44'100;
    packet.devicePosition = position;
    packet.generation = 1;
    packet.time = time;
    packet.samples.assign(std::size_t(frames) * 2, 0.25f);
    return packet;
}

/// A clock reset for generation 1 at the anchor with a one-input mixer.
struct Fixture
{
    Fixture(std::int64_t startPosition = 0)
    {
        clock.reset(1, kAnchor, startPosition);
        mixer.reset(startPosition, 1);
    }
    void add(const CapturePacket &packet) { clock.addPacket(packet, mixer, 0); }

    AudioClock clock;
    CaptureMixer mixer;
};

TEST(AudioClock, PlacesTheFirstPacketAsLateAsItWasCapturedAfterTheAnchor)
{
    const struct
    {
        std::int64_t after;
        std::int64_t startPosition;
        std::int64_t firstPosition;
    } cases[] = {
        { 0, 0, 0 },
        { 10 * kMs, 0, 441 },
        { 10 * kMs, 5000, 5441 },
        // Rounded half away from zero: 113 ticks are 0.498 samples, 114 are 0.503.
        { 113, 0, 0 },
        { 114, 0, 1 },
    };
    for (const auto &c : cases) {
        Fixture f(c.startPosition);
        f.add(packetAt(kAnchor + c.after));
        f.clock.flushTail(f.mixer, 0);
        EXPECT_EQ(f.mixer.slotFirstPosition(0), c.firstPosition) << c.after;
        // Everything given comes out: no sample is lost or made up at ratio 1.
        EXPECT_EQ(f.mixer.slotWritePosition(0), c.firstPosition + 441) << c.after;
    }

    Fixture early;
    EXPECT_EQ(failureOf([&] { early.add(packetAt(kAnchor - 1)); }), "음성 입력의 시작 시각이 녹음 요청보다 빠릅니다.");
}

TEST(AudioClock, RefusesPacketsOfAnotherStartOrFormat)
{
    const std::string format = "음성 패킷의 세대·형식·길이가 일치하지 않습니다.";
    const std::string continuity = "음성 입력 연속성이 끊겼습니다.";
    const struct
    {
        const char *name;
        std::function<void(CapturePacket &)> change;
        std::string failure;
    } cases[] = {
        { "48 kHz", [](CapturePacket &p) { p.sampleRate = 48'000; }, format },
        { "3 channels",
            [](CapturePacket &p) {
                p.channels = 3;
                p.samples.resize(441 * 3);
            },
            format },
        { "no frames",
            [](CapturePacket &p) {
                p.frames = 0;
                p.samples.clear();
            },
            format },
        { "88,201 frames",
            [](CapturePacket &p) {
                p.frames = 88'201;
                p.samples.resize(88'201 * 2);
            },
            format },
        { "88,200 frames",
            [](CapturePacket &p) {
                p.frames = 88'200;
                p.samples.resize(88'200 * 2);
            },
            "" },
        { "fewer samples than frames", [](CapturePacket &p) { p.samples.pop_back(); }, format },
        { "an earlier start", [](CapturePacket &p) { p.generation = 0; }, format },
        { "a timestamp error", [](CapturePacket &p) { p.flags = CapturePacket::kTimestampError; }, continuity },
        { "a discontinuity on the first packet", [](CapturePacket &p) { p.flags = CapturePacket::kDataDiscontinuity; },
            "" },
        { "a silent packet without samples",
            [](CapturePacket &p) {
                p.flags = CapturePacket::kSilent;
                p.samples.clear();
            },
            "" },
        { "a sample that is not a number",
            [](CapturePacket &p) { p.samples[7] = std::numeric_limits<float>::quiet_NaN(); },
            "음성 입력에 유효하지 않은 표본이 있습니다." },
        { "an infinite sample", [](CapturePacket &p) { p.samples[0] = std::numeric_limits<float>::infinity(); },
            "음성 입력에 유효하지 않은 표본이 있습니다." },
    };
    for (const auto &c : cases) {
        Fixture f;
        CapturePacket packet = packetAt(kAnchor);
        c.change(packet);
        EXPECT_EQ(failureOf([&] { f.add(packet); }), c.failure) << c.name;
    }
}

TEST(AudioClock, SilentPacketsContributeSilence)
{
    Fixture f;
    CapturePacket packet = packetAt(kAnchor);
    packet.flags = CapturePacket::kSilent;
    packet.samples.clear();
    f.add(packet);
    f.clock.flushTail(f.mixer, 0);
    for (const std::int16_t sample : f.mixer.take(441))
        ASSERT_EQ(sample, 0);
}

TEST(AudioClock, DemandsThatLaterPacketsContinueTheDeviceWithoutGaps)
{
    const struct
    {
        const char *name;
        CapturePacket second;
        std::string failure;
    } cases[] = {
        { "10 ms later", packetAt(kAnchor + 10 * kMs, 441), "" },
        { "8 ms later", packetAt(kAnchor + 8 * kMs, 441), "" },
        { "12 ms later", packetAt(kAnchor + 12 * kMs, 441), "" },
        { "12.1 ms later", packetAt(kAnchor + 121'000, 441), "음성 장치의 시각이 불연속입니다." },
        { "7.9 ms later", packetAt(kAnchor + 79'000, 441), "음성 장치의 시각이 불연속입니다." },
        { "a skipped device frame", packetAt(kAnchor + 10 * kMs, 442), "음성 장치 위치 또는 시각이 건너뛰었습니다." },
        { "the same time", packetAt(kAnchor, 441), "음성 장치 위치 또는 시각이 건너뛰었습니다." },
        { "a discontinuity",
            [] {
                CapturePacket p = packetAt(kAnchor + 10 * kMs, 441);
                p.flags = CapturePacket::kDataDiscontinuity;
                return p;
            }(),
            "음성 입력 연속성이 끊겼습니다." },
    };
    for (const auto &c : cases) {
        Fixture f;
        f.add(packetAt(kAnchor));
        EXPECT_EQ(failureOf([&] { f.add(c.second); }), c.failure) << c.name;
    }

    // After a 200 ms packet the tolerance is 2 % of it: 4 ms.
    for (const auto &[step, failure] :
        { std::pair { 204 * kMs, "" }, { 2'041'000, "음성 장치의 시각이 불연속입니다." } }) {
        Fixture f;
        f.add(packetAt(kAnchor, 0, 8'820));
        EXPECT_EQ(failureOf([&] { f.add(packetAt(kAnchor + step, 8'820, 441)); }), failure) << step;
    }
}

TEST(AudioClock, FollowsADeviceWithinOnePercentAndRefusesOneFurtherOff)
{
    const struct
    {
        double ppm;
        std::string failure;
    } cases[] = {
        { 9'000, "" },
        { -9'000, "" },
        { 15'000, "음성 장치 속도가 지원 범위를 벗어났습니다." },
        { -15'000, "음성 장치 속도가 지원 범위를 벗어났습니다." },
    };
    for (const auto &c : cases) {
        ScriptedInput input { sine(440, 0.5f), c.ppm };
        input.firstFrameTime = kAnchor;
        ScriptedCapture capture({ input }, kAnchor, [](auto) {});
        EXPECT_EQ(failureOf([&] { capture.runUntil(kAnchor + 3 * 10'000'000); }), c.failure) << c.ppm;
    }
}

TEST(AudioClock, ChangesTheRatioOnlyAfterAQuarterSecondAndOnlyGradually)
{
    // A device 0.5 % fast wants a ratio near 0.995 at once; the clock gets there slowly.
    ScriptedInput input { sine(440, 0.5f), 5'000 };
    input.firstFrameTime = kAnchor;
    AudioClock clock;
    CaptureMixer mixer;
    clock.reset(1, kAnchor, 0);
    mixer.reset(0, 1);

    double previous = clock.ratio();
    std::int64_t previousTime = 0;
    for (int i = 0; i < 300; ++i) {
        const CapturePacket packet = input.next();
        clock.addPacket(packet, mixer, 0);
        const double seconds = double(packet.time - kAnchor) / 1e7;
        if (seconds < 0.25) {
            ASSERT_EQ(clock.ratio(), 1.0) << seconds;
        }
        if (i > 0) {
            const double step = double(packet.time - previousTime) / 1e7;
            ASSERT_LE(std::abs(clock.ratio() - previous), 0.002 * step + 1e-12) << seconds;
        }
        previous = clock.ratio();
        previousTime = packet.time;
        mixer.take(mixer.confirmedPosition() - mixer.takenPosition());
    }
    EXPECT_LT(clock.ratio(), 1.0);
}

TEST(AudioClock, KeepsDriftingDevicesOnWallClockTime)
{
    // Two devices, one fast and one slow, each started a little after the anchor. Left alone, 20 s of their
    // frames would land some 175 samples away from where wall-clock time puts them.
    const struct
    {
        double ppm;
        std::int64_t latency;
    } devices[] = { { 200, 30 * kMs }, { -200, 55 * kMs } };
    std::vector<ScriptedInput> inputs;
    for (const auto &d : devices) {
        ScriptedInput input { sine(440, 0.4f), d.ppm };
        input.firstFrameTime = kAnchor + d.latency;
        inputs.push_back(input);
    }
    // Several lengths, so the stop falls at different points of the converter's fractional position.
    for (const std::int64_t seconds : { 10, 20, 30 }) {
        std::int64_t released = 0;
        ScriptedCapture capture(inputs, kAnchor, [&](auto chunk) { released += std::int64_t(chunk.size()); });
        capture.runUntil(kAnchor + seconds * tavoni::kTicksPerSecond);
        capture.finish();

        for (std::size_t i = 0; i < 2; ++i) {
            const std::int64_t first = capture.mixer().slotFirstPosition(int(i));
            EXPECT_EQ(first, std::llround(double(devices[i].latency) * 44'100 / 1e7)) << seconds << " s, input " << i;
            // The input's output ends where wall-clock time says its last frame ended, counted from where its
            // first one landed (which was rounded to a whole sample): within half a sample.
            const double wallClockEnd
                = double(first) + double(capture.input(i).nextTime() - capture.input(i).firstFrameTime) * 44'100 / 1e7;
            EXPECT_NEAR(double(capture.mixer().slotWritePosition(int(i))), wallClockEnd, 0.5)
                << seconds << " s, input " << i;
        }
        EXPECT_EQ(released, capture.mixer().confirmedPosition()) << seconds << " s";
    }
}

TEST(AudioClock, FlushesTheTailOnceAndOnlyAfterAudioArrived)
{
    Fixture unstarted;
    EXPECT_EQ(failureOf([&] { unstarted.clock.flushTail(unstarted.mixer, 0); }), "음성 입력이 시작되지 않았습니다.");

    Fixture f;
    f.add(packetAt(kAnchor));
    f.clock.flushTail(f.mixer, 0);
    EXPECT_TRUE(f.clock.finished());
    EXPECT_TRUE(f.mixer.slotFinished(0));
    const std::int64_t written = f.mixer.slotWritePosition(0);
    f.clock.flushTail(f.mixer, 0);
    EXPECT_EQ(f.mixer.slotWritePosition(0), written);

    // A finished clock takes nothing more until the next start, which only takes its own generation.
    EXPECT_EQ(failureOf([&] { f.add(packetAt(kAnchor + 10 * kMs, 441)); }),
        "음성 패킷의 세대·형식·길이가 일치하지 않습니다.");
    f.clock.reset(2, kAnchor + 100 * kMs, written);
    f.mixer.reset(written, 1);
    EXPECT_EQ(
        failureOf([&] { f.add(packetAt(kAnchor + 100 * kMs)); }), "음성 패킷의 세대·형식·길이가 일치하지 않습니다.");
    CapturePacket resumed = packetAt(kAnchor + 100 * kMs);
    resumed.generation = 2;
    f.add(resumed);
    f.clock.flushTail(f.mixer, 0);
    EXPECT_EQ(f.mixer.slotFirstPosition(0), written);
}

TEST(AudioClock, FailsTheInputThatRunsTooFarAheadOfASilentOne)
{
    // The second input never delivers, so nothing can be released and the first fills the mixer.
    ScriptedInput first { sine(440, 0.5f) };
    first.firstFrameTime = kAnchor;
    ScriptedInput silent { sine(440, 0.5f) };
    silent.firstFrameTime = kAnchor + 600'000'000;
    ScriptedCapture capture({ first, silent }, kAnchor, [](auto) {});
    EXPECT_EQ(failureOf([&] { capture.runUntil(kAnchor + 30'000'000); }), "입력 도착이 지연되어 혼합 버퍼가 찼습니다.");
    EXPECT_EQ(capture.mixer().takenPosition(), 0);
}

} // namespace
