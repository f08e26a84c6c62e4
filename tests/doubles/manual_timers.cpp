/*
 * Runs timers from a table sorted by deadline, moving the shared manual clock along as they fire.
 * `ManualTime` installs that clock and these timers for the process, and takes them out again when
 * it is destroyed.
 */
#include "tests/doubles/manual_timers.h"

#include "platform/async/next_turn.h"

namespace tavoni::async {

Timers::Id ManualTimers::start(Micros delay, std::function<void()> callback)
{
    const Id id = m_nextId++;
    // A negative delay counts as zero, so a deadline never lies before the time of the call.
    const qint64 deadline = m_clock.monotonic().count() + std::max<qint64>(delay.count(), 0);
    m_pending.emplace(Key { deadline, id }, std::move(callback));
    return id;
}

void ManualTimers::cancel(Id id)
{
    // The table is sorted by deadline, so finding an id takes a scan. An id that has already fired
    // is simply not found.
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->first.second == id) {
            m_pending.erase(it);
            return;
        }
    }
}

std::optional<Micros> ManualTimers::nextDueIn() const
{
    if (m_pending.empty())
        return std::nullopt;
    return Micros { std::max<qint64>(m_pending.begin()->first.first - m_clock.monotonic().count(), 0) };
}

void ManualTimers::advance(Micros by)
{
    const qint64 target = m_clock.monotonic().count() + std::max<qint64>(by.count(), 0);
    // The first entry is looked up afresh each round, since callbacks and posted turns may change
    // the table. A timer of 10 that starts itself again fires at 10, 20 and 30 within
    // `advance(30)`.
    for (;;) {
        runPostedTurns();
        auto first = m_pending.begin();
        if (first == m_pending.end() || first->first.first > target)
            break;
        const qint64 deadline = first->first.first;
        if (deadline > m_clock.monotonic().count())
            m_clock.advance(Micros { deadline - m_clock.monotonic().count() });
        // The callback may start or cancel timers, so it leaves the table before it runs.
        std::function<void()> callback = std::move(first->second);
        m_pending.erase(first);
        callback();
    }
    // Covers the stretch after the last timer: with the only one at 10, `advance(30)` still ends
    // at 30.
    if (target > m_clock.monotonic().count())
        m_clock.advance(Micros { target - m_clock.monotonic().count() });
    runPostedTurns();
}

ManualTime::ManualTime()
    : m_start(clock.monotonic())
{
    time::setClock(&clock);
    setTimers(&timers);
}

ManualTime::~ManualTime()
{
    setTimers(nullptr);
    time::setClock(nullptr);
}

} // namespace tavoni::async
