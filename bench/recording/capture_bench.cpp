// Speed of the capture pipeline: 600 s of two stereo 44,100 Hz inputs on slightly different clocks through
// clock, resampler, mixer and AAC writer, against the reference encoder CLI encoding the same mixed PCM.
// Prints both as multiples of real time; the last line is the ratio of the two times (ours / reference).

#include "host/recording/aac_capture_writer.h"
#include "tests/host/recording/scripted_input.h"

#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

// Two scripted inputs are run through a scripted capture one second at a time; each mixed chunk
// goes to the AAC writer and is also kept in memory. The kept samples are then written to a raw
// file, which ffmpeg encodes as a child process. Our time therefore includes the mixing and the
// copy, while the reference time includes starting the process and reading the file.
extern char **environ;

using namespace tavoni;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kSeconds = 600.0;
// Times here count 100 ns units, 10,000,000 to the second, so the anchor lies at 100 s.
constexpr std::int64_t kAnchor = 1'000'000'000;

/// One second of a stereo tone with a little noise, looped: the signal costs nothing, the pipeline everything.
testing::SignalFill loopedSecond(double frequency)
{
    // Shared ownership keeps the table alive inside the returned function after this one has
    // ended.
    auto table = std::make_shared<std::vector<float>>(2 * 44'100);
    std::uint32_t seed = std::uint32_t(frequency);
    for (std::size_t i = 0; i < 44'100; ++i) {
        // The unsigned arithmetic wraps by design, and the seed comes from the frequency, so every
        // run gets the same signal.
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits scale to 0 up to 1, then to -0.05 up to 0.05. With the 0.4 tone a sample
        // stays within about 0.45.
        const float noise = float(seed >> 8) / float(1 << 24) * 0.1f - 0.05f;
        const float value = 0.4f * float(std::sin(2.0 * M_PI * frequency * double(i) / 44'100.0)) + noise;
        (*table)[2 * i] = value;
        (*table)[2 * i + 1] = -value;
    }
    // Frames are looked up by absolute position, so a request may cross the loop's end: first
    // 44,099 with 2 frames reads entries 44,099 and 0. Two floats are written per frame whatever
    // channels says, so out must have room for 2 * frames.
    return [table](std::uint64_t first, std::uint32_t frames, std::uint32_t channels, double, float *out) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            const std::size_t at = std::size_t((first + i) % 44'100) * 2;
            *out++ = (*table)[at];
            *out++ = (*table)[at + 1];
        }
    };
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Gives the exit code, or -1 when the command could not be started or did not exit normally.
int run(const std::vector<const char *> &arguments)
{
    std::vector<char *> argv;
    for (const char *argument : arguments)
        argv.push_back(const_cast<char *>(argument));
    // posix_spawnp finds the end of the arguments by this null.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const std::filesystem::path ours = dir.filePath("ours.aac").toStdString();
    const std::filesystem::path pcm = dir.filePath("mixed.raw").toStdString();
    const std::filesystem::path reference = dir.filePath("reference.aac").toStdString();

    testing::ScriptedInput system { loopedSecond(440), 120 };
    // The inputs begin 20 ms and 35 ms after the anchor, so their starts do not line up.
    system.firstFrameTime = kAnchor + 20 * 10'000;
    testing::ScriptedInput microphone { loopedSecond(1000), -80 };
    microphone.firstFrameTime = kAnchor + 35 * 10'000;

    std::vector<std::int16_t> mixed;
    // Room for 601 s, or 26,504,100 samples, keeps reallocation out of the timed part.
    mixed.reserve(std::size_t(kSeconds * 44'100) + 44'100);
    const Clock::time_point start = Clock::now();
    AacCaptureWriter writer;
    writer.open(ours);
    testing::ScriptedCapture capture({ system, microphone }, kAnchor, [&](std::span<const std::int16_t> chunk) {
        writer.writeSamples(chunk);
        mixed.insert(mixed.end(), chunk.begin(), chunk.end());
    });
    // Checkpoints once a second of audio, as a recording does.
    for (std::int64_t time = kAnchor; time < kAnchor + std::int64_t(kSeconds * 1e7); time += 10'000'000) {
        capture.runUntil(time + 10'000'000);
        writer.checkpoint();
    }
    // The capture finishes first, so any samples it still delivers reach the writer before it is
    // finalized.
    capture.finish();
    writer.finalize();
    const double ourTime = secondsSince(start);
    // The mix is mono, so samples divided by the rate are seconds.
    const double audio = double(mixed.size()) / 44'100.0;
    std::printf("capture pipeline (2 inputs, clock + resampler + mixer + AAC): %.0f s of audio in %.2f s, %.1fx real "
                "time\n",
        audio, ourTime, audio / ourTime);

    // The temporary stream closes at the end of this statement, so the file is complete before
    // ffmpeg opens it. Neither timing includes this write.
    std::ofstream(pcm, std::ios::binary)
        .write(reinterpret_cast<const char *>(mixed.data()), std::streamsize(mixed.size() * sizeof(std::int16_t)));
    const Clock::time_point referenceStart = Clock::now();
    // Raw PCM has no header, so the format, rate and channel count must stand before -i to
    // describe the input.
    const int status = run({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "s16le", "-ar",
        "44100", "-ac", "1", "-i", pcm.c_str(), "-c:a", "aac", "-b:a", "128k", "-ar", "44100", "-ac", "1", "-f", "adts",
        reference.c_str() });
    const double referenceTime = secondsSince(referenceStart);
    if (status != 0) {
        std::printf("ffmpeg CLI failed (status %d)\n", status);
        return 1;
    }
    std::printf("ffmpeg CLI (AAC of the same mixed PCM): %.0f s of audio in %.2f s, %.1fx real time\n", audio,
        referenceTime, audio / referenceTime);
    // Below 1 means our pipeline took less time.
    std::printf("ratio (ours / ffmpeg): %.2f\n", ourTime / referenceTime);
    return 0;
}
