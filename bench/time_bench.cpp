/*
 * Times a single SystemClock::now() call; DoNotOptimize keeps the unused result from being
 * optimised away.
 */
#include "platform/time/clock.h"

#include <benchmark/benchmark.h>

static void BM_SystemClockNow(benchmark::State &state)
{
    tavoni::time::SystemClock clock;
    for (auto _ : state)
        benchmark::DoNotOptimize(clock.now());
}
BENCHMARK(BM_SystemClockNow);

BENCHMARK_MAIN();
