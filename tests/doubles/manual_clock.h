#pragma once

#include "platform/time/clock.h"

namespace tavoni::time {

/// A clock that moves only when told to; `advance` moves both readings.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(Instant start = Instant::fromSeconds(1700000000))
        : m_now(start)
    {
    }
    Instant now() const override { return m_now; }
    Micros monotonic() const override { return m_mono; }
    void advance(Micros d)
    {
        m_now += d;
        m_mono += d;
    }
    /// Moves the wall clock only, as when the user changes the system time.
    void setNow(Instant t) { m_now = t; }

private:
    Instant m_now;
    Micros m_mono { 0 };
};

} // namespace tavoni::time
