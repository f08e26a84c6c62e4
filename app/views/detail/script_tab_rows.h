#pragma once

#include "app/models/notes/major.h"
#include "app/models/script_segment.h"
#include "app/models/segment_words.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace tavoni {

/// What the script tab's body shows.
enum class ScriptBody { loading, failed, empty, notDownloaded, list };

/// The body for the script's state: loading only while there is no script to show yet; none, or no segments with a
/// stored copy that is simply empty, is the empty state; no segments while the last fetch of an incomplete copy
/// failed is the not-downloaded state.
ScriptBody scriptBodyFor(
    bool loadingWithoutValue, bool failed, const std::optional<QList<ScriptSegment>> &script, bool awaitingDownload);
/// "loading", "failed", "empty", "notDownloaded" or "list", for QML.
QString scriptBodyName(ScriptBody body);

/// The items of the script list for QML. Grouped (some major has subsections): one item per major,
/// {majorIndex, title, subsections: [{id, start, title}], segmentGroups: one list of rows per subsection}; flat:
/// one row per segment. A row is {id, start, text, words (a segmentWordMap)}; a segment without a word map gets an
/// unusable one.
QVariantList scriptTabRows(
    const QList<ScriptSegment> &segments, const QList<Major> &majors, const QHash<qint64, SegmentWords> &words);

} // namespace tavoni
