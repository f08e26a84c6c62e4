// Records a scripted tone as fast as it can, checkpointing the capture and rewriting the manifest every 0.1 s of
// audio, and reports each checkpoint on standard output once it is done: "checkpoint <samples> <revision>".
// The crash test kills it at random moments.

#include "host/recording/aac_capture_writer.h"
#include "host/recording/capture_manifest.h"
#include "tests/host/recording/scripted_input.h"

#include <cstdio>
#include <exception>

using namespace tavoni;

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <capture path>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path capturePath = argv[1];
    try {
        constexpr std::int64_t anchor = 1'000'000'000;
        constexpr std::uint64_t checkpointEvery = 4'410;
        AacCaptureWriter writer;
        writer.open(capturePath);
        testing::ScriptedInput input { testing::sine(440, 0.5f), 80 };
        input.firstFrameTime = anchor + 15 * 10'000;
        testing::ScriptedCapture capture(
            { input }, anchor, [&](std::span<const std::int16_t> chunk) { writer.writeSamples(chunk); });

        std::int64_t revision = 0;
        std::uint64_t nextCheckpoint = checkpointEvery;
        // Ten minutes of audio, far more than any kill waits for.
        for (std::int64_t time = anchor; time < anchor + 600 * 10'000'000LL; time += 100'000) {
            capture.runUntil(time);
            if (writer.samplesWritten() < nextCheckpoint)
                continue;
            writer.checkpoint();
            channels::EncodableMap snapshot;
            snapshot[channels::EncodableValue("revision")] = channels::EncodableValue(++revision);
            snapshot[channels::EncodableValue("state")] = channels::EncodableValue("recording");
            snapshot[channels::EncodableValue("durationMs")]
                = channels::EncodableValue(std::int64_t(writer.samplesWritten() * 1000 / 44'100));
            writeCaptureManifest(capturePath, snapshot);
            std::printf("checkpoint %llu %lld\n", static_cast<unsigned long long>(writer.samplesWritten()),
                static_cast<long long>(revision));
            std::fflush(stdout);
            nextCheckpoint = writer.samplesWritten() + checkpointEvery;
        }
        writer.finalize();
        std::printf("done\n");
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
