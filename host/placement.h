#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace tavoni::host {

/// A rectangle with exclusive right and bottom edges, in device-independent pixels. 64-bit so that arithmetic on
/// values read from the settings file can never overflow.
struct Rect
{
    qint64 left = 0;
    qint64 top = 0;
    qint64 right = 0;
    qint64 bottom = 0;

    qint64 width() const { return right - left; }
    qint64 height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    Rect intersected(const Rect &other) const;
    friend bool operator==(const Rect &, const Rect &) = default;
};

/// One monitor as the window system reports it: its whole area and the part windows may use.
struct Monitor
{
    Rect geometry;
    Rect workArea;
};

struct Monitors
{
    std::vector<Monitor> list;
    /// Index of the primary monitor in `list`.
    std::size_t primary = 0;
};

/// The stored placement: the window's normal (not maximised) client rectangle, the work area of its monitor at
/// the time, and whether it was maximised (also when minimised from maximised).
struct PlacementRecord
{
    Rect normal;
    Rect workArea;
    bool maximised = false;
    friend bool operator==(const PlacementRecord &, const PlacementRecord &) = default;
};

/// The record's bytes: nine int32 little-endian (normal rect, work area, maximised), 36 bytes.
inline constexpr qsizetype kPlacementRecordSize = 36;
QByteArray encodePlacement(const PlacementRecord &record);
/// Nothing unless exactly 36 bytes.
std::optional<PlacementRecord> decodePlacement(QByteArrayView bytes);

/// Where to put the window at start.
struct Placement
{
    Rect rect;
    /// True only when it came from a valid stored record.
    bool restored = false;
    bool maximised = false;
    friend bool operator==(const Placement &, const Placement &) = default;
};

/// The smallest client area the layouts are made for.
inline constexpr qint64 kMinimumClientWidth = 720;
inline constexpr qint64 kMinimumClientHeight = 540;

/// The minimum client size on a monitor: 720 x 540, each lowered to the work area when that is smaller.
Rect minimumClientSize(const Rect &workArea);

/// 75 % of the primary work area's height, 1.5 times as wide, within the minimum size and the work area, centred.
Placement defaultPlacement(const Monitors &monitors);

/// The stored record when it is sound and still reachable on today's monitors, fitted into its work area when
/// that changed; otherwise the default. A record is unsound when it is empty, absurdly large or far out, lies on
/// no monitor, or leaves less than 120 x 16 of its top strip inside the work area (the user could not grab it).
Placement restorePlacement(const std::optional<PlacementRecord> &record, const Monitors &monitors);

/// The record to store for a window whose normal rectangle is `normal`: the work area is that of the monitor
/// nearest to it. Nothing when there is no monitor.
std::optional<PlacementRecord> placementToSave(const Rect &normal, bool maximised, const Monitors &monitors);

} // namespace tavoni::host
