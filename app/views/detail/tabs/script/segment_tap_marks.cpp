/*
 * Keeps two short-lived marks per tapped row, each held as a hash entry from the segment number to
 * the timer that will remove it. A tap starts both timers, and each expiry removes its own entry
 * and emits changed(), so readers fetch the id lists again. An entry exists exactly as long as its
 * timer is pending.
 */
#include "app/views/detail/tabs/script/segment_tap_marks.h"

#include "platform/async/timers.h"

#include <chrono>
#include <type_traits>

namespace tavoni {

namespace {

constexpr std::chrono::milliseconds pressedFor { 200 };
constexpr std::chrono::milliseconds flashingFor { 450 };
static_assert(std::is_same_v<async::Timers::Id, quint64>);

QVariantList idsOf(const QHash<qint64, quint64> &marks)
{
    QVariantList ids;
    ids.reserve(marks.size());
    for (auto it = marks.cbegin(); it != marks.cend(); ++it)
        ids.append(it.key());
    return ids;
}

void cancelAll(QHash<qint64, quint64> &marks)
{
    for (const quint64 timer : std::as_const(marks))
        async::timers().cancel(timer);
    marks.clear();
}

} // namespace

SegmentTapMarks::SegmentTapMarks(QObject *parent)
    : QObject(parent)
{
}

SegmentTapMarks::~SegmentTapMarks()
{
    // The timer callbacks hold this object and a reference to one of its hashes, so none may
    // outlive it.
    cancelAll(m_pressed);
    cancelAll(m_flashing);
}

void SegmentTapMarks::tap(qint64 segment)
{
    mark(m_pressed, segment, true);
    mark(m_flashing, segment, false);
    Q_EMIT changed();
}

void SegmentTapMarks::clear()
{
    const bool had = !m_pressed.isEmpty() || !m_flashing.isEmpty();
    cancelAll(m_pressed);
    cancelAll(m_flashing);
    if (had)
        Q_EMIT changed();
}

QVariantList SegmentTapMarks::pressedIds() const
{
    return idsOf(m_pressed);
}

QVariantList SegmentTapMarks::flashingIds() const
{
    return idsOf(m_flashing);
}

void SegmentTapMarks::mark(QHash<qint64, quint64> &marks, qint64 segment, bool pressing)
{
    const std::chrono::milliseconds lasting = pressing ? pressedFor : flashingFor;
    // Without this the earlier timer would end the new mark too soon: taps at 0 and 100 ms would
    // lose the pressed mark at 200 ms instead of 300.
    if (const auto running = marks.constFind(segment); running != marks.constEnd())
        async::timers().cancel(*running);
    marks.insert(segment, async::timers().start(lasting, [this, &marks, segment] {
        marks.remove(segment);
        Q_EMIT changed();
    }));
}

} // namespace tavoni
