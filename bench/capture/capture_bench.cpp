// Speed of the capture pipeline: 600 s of two stereo 44,100 Hz inputs on slightly different clocks through clock,
// resampler, mixer and AAC writer. Beside it, the ffmpeg CLI twice: encoding the mix we made (the encoder alone),
// and doing the same work from the two inputs written as WAV (drift-compensating resample, mix, mono, AAC 128k,
// ADTS). Each input is a tone with a little noise, the same on both channels, so the mono mix is far from silent;
// the run fails if any output is.
// Times are CPU seconds (user + system, the ffmpeg CLI's threads included), so other work on the machine does not
// tilt the comparison; wall-clock seconds are printed beside them. Last line: ours / ffmpeg doing the same work.

#include "host/recording/aac_capture_writer.h"
#include "tests/host/recording/scripted_input.h"

#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern "C" {
#include <libavutil/log.h>
}

extern char **environ;

using namespace tavoni;

namespace {

constexpr double kSeconds = 600.0;
constexpr std::int64_t kAnchor = 1'000'000'000;
/// Encoded bytes per second of audio below which an AAC file at 128 kbit/s holds next to nothing.
constexpr double kLeastBytesPerSecond = 8'000.0;

struct Cost
{
    double cpu = 0.0;
    double wall = 0.0;
};

double wallNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double processCpuNow()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

/// One second of a tone with a little noise, equal on both channels, looped: the signal costs next to nothing.
testing::SignalFill loopedSecond(double frequency, float level)
{
    auto table = std::make_shared<std::vector<float>>(44'100);
    std::uint32_t seed = std::uint32_t(frequency);
    for (std::size_t i = 0; i < 44'100; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = float(seed >> 8) / float(1 << 24) * 0.1f - 0.05f;
        (*table)[i] = level * float(std::sin(2.0 * M_PI * frequency * double(i) / 44'100.0)) + noise;
    }
    return [table](std::uint64_t first, std::uint32_t frames, std::uint32_t channels, double, float *out) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float value = (*table)[std::size_t((first + i) % 44'100)];
            for (std::uint32_t c = 0; c < channels; ++c)
                *out++ = value;
        }
    };
}

std::vector<testing::ScriptedInput> inputs()
{
    testing::ScriptedInput system { loopedSecond(440, 0.4f), 120 };
    system.firstFrameTime = kAnchor + 20 * kTicksPerMillisecond;
    testing::ScriptedInput microphone { loopedSecond(1000, 0.4f), -80 };
    microphone.firstFrameTime = kAnchor + 35 * kTicksPerMillisecond;
    return { system, microphone };
}

void put16(std::ofstream &out, std::uint16_t v)
{
    out.put(char(v & 0xff)).put(char(v >> 8));
}

void put32(std::ofstream &out, std::uint32_t v)
{
    put16(out, std::uint16_t(v & 0xffff));
    put16(out, std::uint16_t(v >> 16));
}

/// The frames a device delivers until `end`, as a 16-bit stereo WAV file: what the ffmpeg CLI reads.
void writeDeviceWav(testing::ScriptedInput input, std::int64_t end, const std::filesystem::path &path)
{
    std::vector<std::int16_t> samples;
    while (input.nextTime() < end) {
        for (const float value : input.next().samples)
            samples.push_back(std::int16_t(std::clamp(value * 32'768.0f, -32'768.0f, 32'767.0f)));
    }
    const auto bytes = std::uint32_t(samples.size() * sizeof(std::int16_t));
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 2);
    put32(out, 44'100);
    put32(out, 44'100 * 4);
    put16(out, 4);
    put16(out, 16);
    out.write("data", 4);
    put32(out, bytes);
    out.write(reinterpret_cast<const char *>(samples.data()), std::streamsize(bytes));
}

/// Runs a command and returns its cost, or a negative CPU time when it failed.
Cost run(const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    const double start = wallNow();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return { -1.0, 0.0 };
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    const double wall = wallNow() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return { -1.0, wall };
    const auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return { seconds(usage.ru_utime) + seconds(usage.ru_stime), wall };
}

std::vector<std::string> ffmpeg(std::vector<std::string> arguments, const std::filesystem::path &output)
{
    std::vector<std::string> command { "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y" };
    command.insert(command.end(), arguments.begin(), arguments.end());
    for (const char *argument : { "-ac", "1", "-ar", "44100", "-c:a", "aac", "-b:a", "128k", "-f", "adts" })
        command.emplace_back(argument);
    command.push_back(output.string());
    return command;
}

bool audible(const std::filesystem::path &aac, double seconds, const char *what)
{
    const double rate = double(std::filesystem::file_size(aac)) / seconds;
    if (rate >= kLeastBytesPerSecond)
        return true;
    std::printf("%s: only %.0f bytes per second of audio: the output is (nearly) silent\n", what, rate);
    return false;
}

void print(const char *what, double audio, Cost cost)
{
    std::printf("%s: %.0f s of audio in %.2f s CPU (%.2f s wall), %.0fx real time\n", what, audio, cost.cpu, cost.wall,
        audio / cost.cpu);
}

} // namespace

int main()
{
    av_log_set_level(AV_LOG_ERROR);
    QTemporaryDir dir;
    const auto file = [&](const char *name) { return std::filesystem::path(dir.filePath(name).toStdString()); };
    const std::int64_t end = kAnchor + std::int64_t(kSeconds * double(kTicksPerSecond));
    writeDeviceWav(inputs()[0], end, file("system.wav"));
    writeDeviceWav(inputs()[1], end, file("microphone.wav"));

    // The mix is kept for the CLI, in memory touched beforehand, so page faults of the bench's own copy do not
    // count as ours.
    std::vector<std::int16_t> mixed(std::size_t((kSeconds + 1) * 44'100), 1);
    std::size_t mixedCount = 0;
    const double wallStart = wallNow();
    const double cpuStart = processCpuNow();
    AacCaptureWriter writer;
    writer.open(file("ours.aac"));
    testing::ScriptedCapture capture(inputs(), kAnchor, [&](std::span<const std::int16_t> chunk) {
        writer.writeSamples(chunk);
        const std::size_t count = std::min(chunk.size(), mixed.size() - mixedCount);
        std::copy_n(chunk.begin(), count, mixed.begin() + std::ptrdiff_t(mixedCount));
        mixedCount += count;
    });
    // Checkpoints once a second of audio, as a recording does.
    for (std::int64_t time = kAnchor; time < end; time += kTicksPerSecond) {
        capture.runUntil(time + kTicksPerSecond);
        writer.checkpoint();
    }
    capture.finish();
    writer.finalize();
    const Cost ours { processCpuNow() - cpuStart, wallNow() - wallStart };
    mixed.resize(mixedCount);
    const double audio = double(mixed.size()) / 44'100.0;

    double energy = 0.0;
    for (const std::int16_t sample : mixed)
        energy += double(sample) * double(sample);
    const double rms = std::sqrt(energy / double(std::max<std::size_t>(mixed.size(), 1)));
    if (rms < 1'000.0) {
        std::printf("the mix is (nearly) silent: RMS %.0f of 32768\n", rms);
        return 1;
    }
    if (!audible(file("ours.aac"), audio, "ours"))
        return 1;
    print("ours (2 drifting inputs: clock + resampler + mixer + AAC)", audio, ours);

    std::ofstream(file("mixed.raw"), std::ios::binary)
        .write(reinterpret_cast<const char *>(mixed.data()), std::streamsize(mixed.size() * sizeof(std::int16_t)));
    const Cost encodeOnly = run(
        ffmpeg({ "-f", "s16le", "-ar", "44100", "-ac", "1", "-i", file("mixed.raw").string() }, file("encoded.aac")));
    if (encodeOnly.cpu < 0 || !audible(file("encoded.aac"), audio, "ffmpeg CLI, same mixed PCM")) {
        std::printf("ffmpeg CLI failed on the mixed PCM\n");
        return 1;
    }
    print("ffmpeg CLI, AAC of the same mixed PCM", audio, encodeOnly);

    const Cost sameWork
        = run(ffmpeg({ "-i", file("system.wav").string(), "-i", file("microphone.wav").string(), "-filter_complex",
                         "[0:a]aresample=44100:async=1000[a];[1:a]aresample=44100:async=1000[b];"
                         "[a][b]amix=inputs=2[m]",
                         "-map", "[m]" },
            file("same-work.aac")));
    if (sameWork.cpu < 0 || !audible(file("same-work.aac"), audio, "ffmpeg CLI, same work")) {
        std::printf("ffmpeg CLI failed on the two inputs\n");
        return 1;
    }
    print("ffmpeg CLI, same work from the two inputs as WAV (aresample async, amix, mono, AAC)", audio, sameWork);
    std::printf("wall-clock ratio (ours / ffmpeg same work): %.2f\n", ours.wall / sameWork.wall);
    std::printf("ratio (ours / ffmpeg same work): %.2f\n", ours.cpu / sameWork.cpu);
    return 0;
}
