#include "host/recording/aac_capture_writer.h"
#include "tests/host/recording/capture_test_support.h"
#include "tests/host/recording/scripted_input.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>

namespace {

using namespace tavoni;
using namespace tavoni::testing;

constexpr std::int64_t kAnchor = 1'000'000'000;

/// Stereo 44,100 Hz float samples of what sox makes with `effects` (e.g. "synth 3 sine 440").
std::shared_ptr<const std::vector<float>> soxStereo(const QStringList &input, const QStringList &effects)
{
    const QStringList output { "-r", "44100", "-c", "2", "-b", "16", "-e", "signed-integer", "-t", "raw", "-" };
    return std::make_shared<const std::vector<float>>(floatsFromS16(runTool("sox", input + output + effects)));
}

/// Runs `inputs` through clocks, mixer and writer into `target`, as a recording from start to stop.
std::uint64_t record(const std::filesystem::path &target, const std::vector<ScriptedInput> &inputs, double seconds)
{
    AacCaptureWriter writer;
    writer.open(target);
    ScriptedCapture capture(inputs, kAnchor, [&](std::span<const std::int16_t> chunk) { writer.writeSamples(chunk); });
    capture.runUntil(kAnchor + std::int64_t(seconds * 1e7));
    capture.finish();
    writer.finalize();
    return writer.samplesWritten();
}

ScriptedInput deviceInput(SignalFill signal, double ppm, std::int64_t latency)
{
    ScriptedInput input { std::move(signal), ppm };
    input.firstFrameTime = kAnchor + latency;
    return input;
}

/// Checks what a player needs of a finished capture: every frame decodes, and there is exactly one frame of
/// encoder priming beyond the samples written.
void expectPlayable(const DecodedCapture &decoded, std::uint64_t samples)
{
    EXPECT_EQ(decoded.failedPackets, 0);
    EXPECT_EQ(decoded.packets, std::int64_t((samples + 1023) / 1024 + 1));
    EXPECT_EQ(decoded.samples.size(), std::size_t(decoded.packets) * 1024);
}

class RealAudio : public ::testing::Test
{
protected:
    std::filesystem::path path(const char *name) const
    {
        return std::filesystem::path(m_dir.path().toStdString()) / name;
    }
    QTemporaryDir m_dir;
};

TEST_F(RealAudio, AToneComesOutAtItsFrequencyAndLevel)
{
    const auto tone = soxStereo({ "-n" }, { "synth", "3", "sine", "440", "vol", "0.5" });
    const std::uint64_t samples = record(path("tone.aac"), { deviceInput(recording(tone), 0, 0) }, 3.0);
    const DecodedCapture decoded = decodeCapture(path("tone.aac"));
    expectPlayable(decoded, samples);

    const std::span<const float> middle = std::span(decoded.samples).subspan(22'050, 88'200);
    EXPECT_NEAR(toneAmplitude(middle, 440), 0.5, 0.02);
    EXPECT_LT(toneAmplitude(middle, 1000), 0.005);
}

TEST_F(RealAudio, TwoDriftingInputsAreMixedAtHalfLevelEachAtTheirTrueFrequency)
{
    // Two tones in the room, heard by devices whose clocks run 150 ppm fast and slow, the microphone starting a
    // little later. On the timeline both must be back at their true frequency, or a 4 s window smears them.
    const std::uint64_t samples = record(path("mix.aac"),
        { deviceInput(sine(440, 0.5f), 150, 20 * 10'000), deviceInput(sine(1000, 0.5f), -150, 45 * 10'000) }, 6.0);
    const DecodedCapture decoded = decodeCapture(path("mix.aac"));
    expectPlayable(decoded, samples);

    const std::span<const float> middle = std::span(decoded.samples).subspan(44'100, 4 * 44'100);
    EXPECT_NEAR(toneAmplitude(middle, 440), 0.25, 0.02);
    EXPECT_NEAR(toneAmplitude(middle, 1000), 0.25, 0.02);
}

TEST_F(RealAudio, SpeechSurvivesTheWholeRoad)
{
    writeBytes(path("speech.wav"),
        runTool("espeak-ng",
            { "--stdout", "-v", "ko", "오늘 강의는 미분의 정의와 연쇄 법칙을 다룹니다. 질문은 끝나고 받겠습니다." }));
    const auto speech = soxStereo({ QString::fromStdString(path("speech.wav").string()) }, {});
    ASSERT_GT(speech->size(), 2u * 44'100);
    const double seconds = double(speech->size() / 2) / 44'100.0;

    const std::uint64_t samples = record(path("speech.aac"), { deviceInput(recording(speech), 0, 0) }, seconds);
    const DecodedCapture decoded = decodeCapture(path("speech.aac"));
    expectPlayable(decoded, samples);

    // The decoded voice follows the spoken one: after the one frame of priming, sample for sample.
    double best = 0.0;
    std::size_t bestLag = 0;
    for (std::size_t lag = 1000; lag <= 1050; ++lag) {
        double product = 0.0;
        double spoken = 0.0;
        double heard = 0.0;
        for (std::size_t i = 0; i + lag < decoded.samples.size() && 2 * i + 1 < speech->size(); ++i) {
            const double a = ((*speech)[2 * i] + (*speech)[2 * i + 1]) / 2.0;
            const double b = decoded.samples[i + lag];
            product += a * b;
            spoken += a * a;
            heard += b * b;
        }
        const double correlation = product / std::sqrt(spoken * heard);
        if (correlation > best) {
            best = correlation;
            bestLag = lag;
        }
    }
    EXPECT_EQ(bestLag, 1024u);
    EXPECT_GT(best, 0.95);
}

} // namespace
