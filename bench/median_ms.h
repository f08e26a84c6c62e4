#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <vector>

namespace tavoni::bench {

/// The median of `runs` runs of `work`, in milliseconds; `prepare` runs before each, untimed. `work` answers a size
/// that is summed, so the compiler cannot drop it.
inline double medianMs(int runs, const std::function<void()> &prepare, const std::function<std::size_t()> &work)
{
    std::vector<double> times;
    std::size_t sink = 0;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto begin = std::chrono::steady_clock::now();
        sink += work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    if (sink == 0)
        std::fputs("(nothing shown)\n", stderr);
    return times[runs / 2];
}

} // namespace tavoni::bench
