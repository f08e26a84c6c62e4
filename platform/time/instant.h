/*
 * Holds a point in time as one microsecond count, with the arithmetic that keeps points and
 * durations apart: two instants subtract to a `Micros`, and only a `Micros` can be added to an
 * instant.
 */
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>

namespace tavoni::time {

using Micros = std::chrono::microseconds;

/// A point in time: whole microseconds since 1970-01-01T00:00:00Z. Always UTC; zones exist only in text.
struct Instant
{
    std::int64_t micros = 0;

    static constexpr Instant fromMicros(std::int64_t us) { return Instant { us }; }
    static constexpr Instant fromMillis(std::int64_t ms) { return Instant { ms * 1000 }; }
    static constexpr Instant fromSeconds(std::int64_t s) { return Instant { s * 1000000 }; }
    // Rounds towards the past on both sides of 1970, where plain division would round towards
    // zero: -1 gives -(1000 / 1000) = -1, and -1001 gives -(2000 / 1000) = -2.
    constexpr std::int64_t millis() const { return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000); }

    friend constexpr auto operator<=>(Instant, Instant) = default;
    friend constexpr Instant operator+(Instant t, Micros d) { return Instant { t.micros + d.count() }; }
    friend constexpr Instant operator-(Instant t, Micros d) { return Instant { t.micros - d.count() }; }
    friend constexpr Micros operator-(Instant a, Instant b) { return Micros { a.micros - b.micros }; }
    constexpr Instant &operator+=(Micros d)
    {
        micros += d.count();
        return *this;
    }
};

} // namespace tavoni::time
