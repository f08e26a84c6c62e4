/*
 * Prints start-up timings to standard error, measured from the first mark made while logging is
 * on. One shared state holds that first time and the switch, which is read from the environment
 * once, at the first call.
 */
#include "platform/log/timing_mark.h"

#include <QByteArray>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>

namespace tavoni::log {

namespace {

struct MarkState
{
    std::mutex mutex;
    bool enabled = qgetenv("TAVONI_LOG") == "stderr";
    std::optional<std::chrono::steady_clock::time_point> first;
};

MarkState &markState()
{
    static MarkState state;
    return state;
}

} // namespace

void mark(const QString &step)
{
    MarkState &state = markState();
    if (!state.enabled)
        return;
    // steady_clock is CLOCK_MONOTONIC on Linux, the clock the start-up benchmark reads.
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(state.mutex);
    if (!state.first)
        state.first = now;
    // With the first mark at 5000 ms, one at 5012.5 ms prints 12.5 and monotonic 5012.500.
    const auto sinceFirst = std::chrono::duration<double, std::milli>(now - *state.first).count();
    const auto monotonic = std::chrono::duration<double, std::milli>(now.time_since_epoch()).count();
    std::fprintf(
        stderr, "[startup] %.1f ms %s (monotonic %.3f ms)\n", sinceFirst, step.toUtf8().constData(), monotonic);
}

} // namespace tavoni::log
