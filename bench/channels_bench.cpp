/*
 * Times the message codec in both directions on one nested map of strings, integers, booleans and
 * nulls. The encode benchmark serialises that map over and over; the decode benchmark first
 * encodes it, then parses the resulting bytes. Both also report throughput in bytes.
 */
#include "platform/channels/standard_message_codec.h"

#include <benchmark/benchmark.h>

using namespace tavoni::channels;

namespace {

// The recorder publishes a map like this at least once a second, so it is the message that matters most.
EncodableValue snapshot()
{
    const QString path = QStringLiteral("/home/u/Documents/audio_assets/3f9a0c1e5b7d4e2f8a6b1c0d9e8f7a6b/capture.aac");
    return EncodableMap {
        { "sessionId", "3f9a0c1e5b7d4e2f8a6b1c0d9e8f7a6b" },
        { "assetId", "3f9a0c1e5b7d4e2f8a6b1c0d9e8f7a6b" },
        { "ownerUserId", "6a1d2c3e-0000-4000-8000-00000000abcd" },
        { "filePath", path },
        { "state", "recording" },
        { "revision", std::int64_t(5) },
        { "recoveryPath", nullptr },
        { "durationMs", std::int64_t(3'600'000) },
        { "durationSeconds", std::int64_t(3600) },
        { "startedAt", "2025-03-04T01:02:03.045Z" },
        { "stoppedAt", nullptr },
        { "userPaused", false },
        { "interruptionReason", nullptr },
        { "error", nullptr },
        { "format", "aac" },
        { "validBytes", std::int64_t(0) },
        { "input", EncodableMap { { "kind", "system" }, { "includeMicrophone", true }, { "microphoneId", "마이크" } } },
        { "inputStatus", EncodableMap { { "system", "active" }, { "microphone", "active" } } },
        { "sourceLocation",
            EncodableMap { { "root", "documents" },
                { "relativePath", "audio_assets/3f9a0c1e5b7d4e2f8a6b1c0d9e8f7a6b/capture.aac" } } },
    };
}

void BM_EncodeSnapshot(benchmark::State &state)
{
    // Built once outside the loop, so the cost of making the map stays out of the timing.
    const EncodableValue value = snapshot();
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeMessage(value));
    // Timing ends with the loop, so this extra encode, done only to learn the message size, is not
    // measured. For example, 1,000 iterations of an 800-byte message count as 800,000 bytes.
    state.SetBytesProcessed(state.iterations() * encodeMessage(value).size());
}
BENCHMARK(BM_EncodeSnapshot);

void BM_DecodeSnapshot(benchmark::State &state)
{
    // The input comes from the encoder, so a change to its output also changes what this benchmark
    // measures.
    const QByteArray bytes = encodeMessage(snapshot());
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeMessage(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeSnapshot);

} // namespace

BENCHMARK_MAIN();
