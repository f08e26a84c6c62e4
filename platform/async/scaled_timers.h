#pragma once

#include "platform/async/timers.h"
#include "platform/time/clock.h"

#include <map>

namespace tavoni::async {

/// Real timers on the scale of a ScaledClock: a delay of this clock's time waits that delay divided by the clock's
/// factor of real time, and a timer that the real loop fires a little early on the scaled clock waits out the rest,
/// so a callback never reads a monotonic time before its deadline.
class ScaledTimers final : public Timers
{
public:
    explicit ScaledTimers(const time::ScaledClock &clock)
        : m_clock(clock)
    {
    }

    Id start(Micros delay, std::function<void()> callback) override;
    void cancel(Id id) override;

private:
    void arm(Id id, Micros deadline, std::function<void()> callback);

    const time::ScaledClock &m_clock;
    QtTimers m_real;
    std::map<Id, QtTimers::Id> m_pending; // our id to the real timer that now stands for it
    Id m_nextId = 1;
};

/// A fast clock and its timers, installed as the process clock and timer source for the lifetime of this object.
class ScaledTime
{
public:
    explicit ScaledTime(double factor);
    ~ScaledTime();
    ScaledTime(const ScaledTime &) = delete;
    ScaledTime &operator=(const ScaledTime &) = delete;

    time::ScaledClock clock;
    ScaledTimers timers { clock };
};

} // namespace tavoni::async
