#pragma once

#include "platform/async/timers.h"
#include "platform/time/clock.h"
#include "tests/doubles/manual_clock.h"

#include <map>
#include <optional>
#include <utility>

namespace tavoni::async {

/// Timers that fire only when a test moves time with `advance`. Each due timer fires at its own deadline, in time
/// order (ties in the order started), with the clock moved to that deadline first, so monotonic time read inside a
/// callback agrees with the timer; turns posted by the callbacks run before the next timer, as on a real loop.
class ManualTimers final : public Timers
{
public:
    explicit ManualTimers(time::ManualClock &clock)
        : m_clock(clock)
    {
    }

    Id start(Micros delay, std::function<void()> callback) override;
    void cancel(Id id) override;

    /// Moves time forward by `by`, firing every timer that falls due on the way; `advance(Micros{0})` fires the
    /// timers already due and runs the posted turns.
    void advance(Micros by);
    /// How many timers are waiting.
    int pendingCount() const { return int(m_pending.size()); }
    /// How long until the earliest waiting timer falls due; none when nothing waits. Lets a test wait until work
    /// that runs on the real event loop (network answers) has armed its next timer before moving time.
    std::optional<Micros> nextDueIn() const;

private:
    using Key = std::pair<qint64, Id>; // deadline on the monotonic clock, then start order
    time::ManualClock &m_clock;
    std::map<Key, std::function<void()>> m_pending;
    Id m_nextId = 1;
};

/// A hand-moved clock and timers, installed as the process clock and timer source for the lifetime of this object.
class ManualTime
{
public:
    ManualTime();
    ~ManualTime();
    ManualTime(const ManualTime &) = delete;
    ManualTime &operator=(const ManualTime &) = delete;

    void advance(Micros by) { timers.advance(by); }
    /// Monotonic time passed since this object was made.
    Micros elapsed() const { return clock.monotonic() - m_start; }

    time::ManualClock clock;
    ManualTimers timers { clock };

private:
    Micros m_start;
};

} // namespace tavoni::async
