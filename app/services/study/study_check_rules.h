#pragma once

#include "platform/time/instant.h"

#include <QJsonObject>
#include <QList>
#include <QMap>

#include <optional>

namespace tavoni {

/// A lecture's ticked checklist items and the server's time of the last state it confirmed (none while the server
/// has confirmed nothing).
struct StudyCheckValue
{
    QList<qint64> indices;
    std::optional<time::Instant> updatedAt;

    friend bool operator==(const StudyCheckValue &, const StudyCheckValue &) = default;
};

/// The later of two server stamps; a missing side yields the other, and on a tie the first is kept.
std::optional<time::Instant> laterServerStamp(std::optional<time::Instant> first, std::optional<time::Instant> second);

/// Whether a value fetched from the server may replace the device's: only when the device has none, or the server
/// confirmed a time the device lacks, or a strictly later one. An undated server value never replaces a device
/// value, so ticks not yet confirmed are not lost to a stale read.
bool serverSnapshotSupersedes(const std::optional<StudyCheckValue> &local, const StudyCheckValue &server);

/// `indices` with each index of `toggles` added (true) or removed (false); ascending, without repeats.
QList<qint64> applyPreloadToggles(const QList<qint64> &indices, const QMap<qint64, bool> &toggles);

/// True when both are none, or both hold the same set of indices (order and repeats aside) and the same stamp.
bool sameStudyCheckPayload(const std::optional<StudyCheckValue> &a, const std::optional<StudyCheckValue> &b);

/// Reads a study-check answer of the server: "checked_indices" (absent or null: none ticked) and "updated_at".
/// Throws FormatError for an index that is not an integer, a stamp that is not text or one that does not parse.
StudyCheckValue parseStudyCheckPayload(const QJsonObject &reply);

} // namespace tavoni
