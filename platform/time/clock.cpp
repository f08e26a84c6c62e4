/*
 * Reads the machine's wall and steady clocks as whole microseconds and derives a faster clock from
 * the steady one. It also keeps the pointer that callers of `clock()` read on each call.
 */
#include "platform/time/clock.h"

#include <cmath>
#include <cstdint>

namespace tavoni::time {

Instant SystemClock::now() const
{
    using namespace std::chrono;
    return Instant { duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() };
}

Micros SystemClock::monotonic() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch());
}

// A factor of zero, below zero or NaN becomes 1.0, so `realFor` never divides by zero.
ScaledClock::ScaledClock(double factor, Instant start)
    : m_factor(factor > 0 ? factor : 1.0)
    , m_start(start)
    , m_realStart(SystemClock().monotonic())
{
}

Micros ScaledClock::monotonic() const
{
    // Counting from construction makes the reading start at zero; at factor 60, 2 real seconds
    // read as 120.
    const Micros real = SystemClock().monotonic() - m_realStart;
    return Micros { static_cast<std::int64_t>(double(real.count()) * m_factor) };
}

Micros ScaledClock::realFor(Micros scaled) const
{
    if (scaled.count() <= 0)
        return Micros { 0 };
    // 100 µs at factor 3 is 33.3 µs, which becomes 34.
    return Micros { static_cast<std::int64_t>(std::ceil(double(scaled.count()) / m_factor)) };
}

namespace {
SystemClock systemClock;
Clock *current = &systemClock;
} // namespace

Clock &clock()
{
    return *current;
}

void setClock(Clock *c)
{
    current = c ? c : &systemClock;
}

} // namespace tavoni::time
