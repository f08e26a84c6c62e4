#pragma once

#include "platform/time/instant.h"

namespace tavoni::time {

/// Wall and monotonic time in one seam, so tests can move both together.
/// Age windows and time-outs read `monotonic()`; anything stored or sent reads `now()`.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
    /// Microseconds on a clock that never jumps; only differences mean anything.
    virtual Micros monotonic() const = 0;
};

/// The real clocks of the machine.
class SystemClock final : public Clock
{
public:
    Instant now() const override;
    Micros monotonic() const override;
};

/// The machine's clocks run `factor` times as fast from the moment this is made, so a test against a real server
/// can live through minutes of waits in seconds. Both readings start where given and move together.
class ScaledClock final : public Clock
{
public:
    explicit ScaledClock(double factor, Instant start = Instant::fromSeconds(1700000000));
    Instant now() const override { return m_start + monotonic(); }
    Micros monotonic() const override;
    double factor() const { return m_factor; }
    /// The real time that `scaled` of this clock's time takes, rounded up, so nothing timed by it ends early.
    Micros realFor(Micros scaled) const;

private:
    double m_factor;
    Instant m_start;
    Micros m_realStart;
};

/// The process-wide clock; the system clock unless a test installed another.
Clock &clock();

/// Installs `c` (not owned) as the process clock; nullptr restores the system clock.
void setClock(Clock *c);

} // namespace tavoni::time
