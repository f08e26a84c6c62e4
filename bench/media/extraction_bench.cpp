// Speed of extracting a video's sound: a 10-minute video (48 kHz stereo AAC with a 16x16 picture) made by the
// ffmpeg CLI, its sound taken out by our extraction and, on the same input in the same run, by
// `ffmpeg -i in.mp4 -vn -ac 1 -ar 44100 -c:a aac -b:a 128k out.m4a`.
// Times are CPU seconds (user + system; ours in this process, the CLI's threads included for it), so other work
// on the machine does not tilt the comparison; wall-clock seconds are printed beside them. Last line: ours / ffmpeg.

#include "host/media/audio_track_extraction.h"

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern "C" {
#include <libavutil/log.h>
}

extern char **environ;

namespace {

constexpr int kSeconds = 600;
/// Bytes per second of audio below which a 128 kbit/s AAC file holds next to nothing.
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

bool audible(const std::filesystem::path &file, const char *what)
{
    const double rate = double(std::filesystem::file_size(file)) / kSeconds;
    if (rate >= kLeastBytesPerSecond)
        return true;
    std::printf("%s: only %.0f bytes per second of audio: the output is (nearly) silent\n", what, rate);
    return false;
}

void print(const char *what, Cost cost)
{
    std::printf("%s: %d s of audio in %.2f s CPU (%.2f s wall), %.0fx real time\n", what, kSeconds, cost.cpu, cost.wall,
        kSeconds / cost.cpu);
}

} // namespace

int main()
{
    av_log_set_level(AV_LOG_ERROR);
    QTemporaryDir dir;
    const auto file = [&](const char *name) { return std::filesystem::path(dir.filePath(name).toStdString()); };
    const std::string seconds = std::to_string(kSeconds);
    const Cost made = run({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=48000:duration=" + seconds, "-f", "lavfi", "-i",
        "color=size=16x16:rate=25:duration=" + seconds, "-ac", "2", "-c:a", "aac", "-b:a", "128k", "-c:v", "mpeg4",
        "-shortest", file("in.mp4").string() });
    if (made.cpu < 0) {
        std::printf("the ffmpeg CLI could not make the input video\n");
        return 1;
    }

    const std::atomic<bool> cancel { false };
    const double cpuStart = processCpuNow();
    const double wallStart = wallNow();
    try {
        tavoni::extractAudioTrack(file("in.mp4").string(), file("ours.m4a").string(), cancel);
    } catch (const std::exception &error) {
        std::printf("our extraction failed: %s\n", error.what());
        return 1;
    }
    const Cost ours { processCpuNow() - cpuStart, wallNow() - wallStart };

    const Cost cli
        = run({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", file("in.mp4").string(), "-vn",
            "-ac", "1", "-ar", "44100", "-c:a", "aac", "-b:a", "128k", file("cli.m4a").string() });
    if (cli.cpu < 0) {
        std::printf("the ffmpeg CLI failed to extract\n");
        return 1;
    }
    if (!audible(file("ours.m4a"), "ours") || !audible(file("cli.m4a"), "ffmpeg"))
        return 1;
    print("ours", ours);
    print("ffmpeg", cli);
    std::printf("ours / ffmpeg (CPU): %.2f\n", ours.cpu / cli.cpu);
    return 0;
}
