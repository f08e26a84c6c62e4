/*
 * Converts the window's placement to and from bytes and works out where the window can start.
 * decodePlacement() only unpacks a record; restorePlacement() judges it against the present
 * monitors and turns to defaultPlacement() when a check fails. placementToSave() pairs the
 * rectangle with its monitor's work area, and that stored area later shows whether the rectangle
 * can be used as it is or must be refitted. The functions keep no state between calls.
 */
#include "host/placement.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavoni::host {

namespace {

// Window systems address at most 16-bit coordinates; a stored value beyond that came from a damaged file.
constexpr qint64 kCoordinateLimit = 1 << 16;
// The strip below the top edge that must stay reachable for the user to move the window.
constexpr qint64 kGripStripHeight = 32;
constexpr qint64 kGripMinWidth = 120;
constexpr qint64 kGripMinHeight = 16;

qint64 area(const Rect &rect)
{
    // Without the check, an intersection that misses on both axes would have a negative width and
    // height, whose product is a positive area.
    return rect.isEmpty() ? 0 : rect.width() * rect.height();
}

// The monitor the rectangle overlaps most; none when it overlaps none.
const Monitor *monitorContaining(const Rect &rect, const Monitors &monitors)
{
    const Monitor *best = nullptr;
    qint64 bestArea = 0;
    for (const Monitor &monitor : monitors.list) {
        const qint64 overlap = area(rect.intersected(monitor.geometry));
        // Strictly greater, so touching edges do not count as overlap and the earlier monitor wins
        // a tie.
        if (overlap > bestArea) {
            best = &monitor;
            bestArea = overlap;
        }
    }
    return best;
}

// The squared gap, enough for comparing. An axis on which the two overlap adds 0; gaps of 30 and
// 40 give 2500.
qint64 distanceBetween(const Rect &a, const Rect &b)
{
    const qint64 dx = std::max<qint64>({ 0, b.left - a.right, a.left - b.right });
    const qint64 dy = std::max<qint64>({ 0, b.top - a.bottom, a.top - b.bottom });
    return dx * dx + dy * dy;
}

// Falls back to distance only when nothing overlaps, and returns null only for an empty list.
const Monitor *monitorNearest(const Rect &rect, const Monitors &monitors)
{
    if (const Monitor *containing = monitorContaining(rect, monitors))
        return containing;
    const Monitor *best = nullptr;
    for (const Monitor &monitor : monitors.list) {
        if (!best || distanceBetween(rect, monitor.geometry) < distanceBetween(rect, best->geometry))
            best = &monitor;
    }
    return best;
}

// Each edge may lie from -65536 to 65536. This also keeps the area products far inside 64 bits.
bool withinLimits(const Rect &rect)
{
    for (qint64 value : { rect.left, rect.top, rect.right, rect.bottom }) {
        if (value < -kCoordinateLimit || value > kCoordinateLimit)
            return false;
    }
    return true;
}

// Judges only the top strip. With a work area starting at 0, a top of -20 leaves rows 0 to 12 of
// the strip visible, less than the 16 needed, so the window counts as unreachable.
bool gripReachable(const Rect &rect, const Rect &workArea)
{
    const Rect strip { rect.left, rect.top, rect.right, rect.top + kGripStripHeight };
    const Rect visible = strip.intersected(workArea);
    return !visible.isEmpty() && visible.width() >= kGripMinWidth && visible.height() >= kGripMinHeight;
}

// Raised to the minimum, then lowered to the room there is.
qint64 fitLength(qint64 length, qint64 minimum, qint64 room)
{
    return std::min(std::max(length, minimum), room);
}

// Keeps the start inside [low, high - length], preferring the stored start.
qint64 fitStart(qint64 start, qint64 length, qint64 low, qint64 high)
{
    // In the range 0 to 1280, a length of 800 moves a start of 1000 to 480 and a start of -50 to
    // 0. The length must already fit the range, or the result falls below `low`.
    return start > high - length ? high - length : std::max(start, low);
}

Rect fitInto(const Rect &rect, const Rect &workArea)
{
    const Rect minimum = minimumClientSize(workArea);
    // The sizes are fitted first, because the starts depend on the final lengths.
    const qint64 width = fitLength(rect.width(), minimum.width(), workArea.width());
    const qint64 height = fitLength(rect.height(), minimum.height(), workArea.height());
    const qint64 left = fitStart(rect.left, width, workArea.left, workArea.right);
    const qint64 top = fitStart(rect.top, height, workArea.top, workArea.bottom);
    return { left, top, left + width, top + height };
}

void appendInt32(QByteArray &out, qint64 value)
{
    char bytes[4];
    // A value outside the int32 range is stored as the nearest limit instead of wrapping round.
    qToLittleEndian(
        qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max())),
        bytes);
    out.append(bytes, 4);
}

} // namespace

Rect Rect::intersected(const Rect &other) const
{
    return { std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
        std::min(bottom, other.bottom) };
}

QByteArray encodePlacement(const PlacementRecord &record)
{
    QByteArray out;
    out.reserve(kPlacementRecordSize);
    // This order is the stored format: decodePlacement() reads the normal rectangle from fields 0
    // to 3, the work area from 4 to 7 and the flag from 8.
    for (const Rect &rect : { record.normal, record.workArea }) {
        appendInt32(out, rect.left);
        appendInt32(out, rect.top);
        appendInt32(out, rect.right);
        appendInt32(out, rect.bottom);
    }
    appendInt32(out, record.maximised ? 1 : 0);
    return out;
}

std::optional<PlacementRecord> decodePlacement(QByteArrayView bytes)
{
    // The loop below reads exactly 36 bytes, so any other size must be turned away first.
    if (bytes.size() != kPlacementRecordSize)
        return std::nullopt;
    qint64 fields[9];
    for (int i = 0; i < 9; ++i)
        fields[i] = qFromLittleEndian<qint32>(bytes.data() + 4 * i);
    return PlacementRecord { { fields[0], fields[1], fields[2], fields[3] },
        { fields[4], fields[5], fields[6], fields[7] }, fields[8] != 0 };
}

Rect minimumClientSize(const Rect &workArea)
{
    return { 0, 0, std::min(kMinimumClientWidth, std::max<qint64>(workArea.width(), 0)),
        std::min(kMinimumClientHeight, std::max<qint64>(workArea.height(), 0)) };
}

Placement defaultPlacement(const Monitors &monitors)
{
    // Without any monitor Qt cannot show a window either; a common laptop area keeps the numbers sane.
    Rect workArea { 0, 0, 1280, 800 };
    // The monitor covering the point (0, 0) is preferred; the primary index is used only when
    // there is none, and only if it is within the list.
    const Rect origin { 0, 0, 1, 1 };
    if (const Monitor *atOrigin = monitorContaining(origin, monitors))
        workArea = atOrigin->workArea;
    else if (monitors.primary < monitors.list.size())
        workArea = monitors.list[monitors.primary].workArea;

    const Rect minimum = minimumClientSize(workArea);
    // llround rounds halves away from zero.
    const qint64 height
        = fitLength(std::llround(0.75 * double(workArea.height())), minimum.height(), workArea.height());
    // Derived from the height already fitted. A work area of 1280 x 800 gives a height of 600, a
    // width of 900, and a start at 190, 100.
    const qint64 width = fitLength(std::llround(1.5 * double(height)), minimum.width(), workArea.width());
    // Integer division truncates toward zero, as centring should.
    const qint64 left = workArea.left + (workArea.width() - width) / 2;
    const qint64 top = workArea.top + (workArea.height() - height) / 2;
    return { { left, top, left + width, top + height }, false, false };
}

Placement restorePlacement(const std::optional<PlacementRecord> &record, const Monitors &monitors)
{
    if (!record || record->normal.isEmpty() || !withinLimits(record->normal))
        return defaultPlacement(monitors);
    const Monitor *monitor = monitorContaining(record->normal, monitors);
    if (!monitor || !gripReachable(record->normal, monitor->workArea))
        return defaultPlacement(monitors);
    // With an unchanged work area the rectangle returns exactly as stored, even if it hangs partly
    // over an edge. After a change it is moved and resized to lie wholly inside.
    const Rect rect
        = monitor->workArea == record->workArea ? record->normal : fitInto(record->normal, monitor->workArea);
    return { rect, true, record->maximised };
}

std::optional<PlacementRecord> placementToSave(const Rect &normal, bool maximised, const Monitors &monitors)
{
    // The nearest monitor is enough here, so a window lying off every monitor still gets a record.
    const Monitor *monitor = monitorNearest(normal, monitors);
    if (!monitor)
        return std::nullopt;
    return PlacementRecord { normal, monitor->workArea, maximised };
}

} // namespace tavoni::host
