#pragma once

#include "app/models/notes/major.h"
#include "app/models/script_segment.h"
#include "app/models/segment_words.h"
#include "app/views/detail/tabs/script/script_row_logic.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace script_body {
Q_NAMESPACE
QML_NAMED_ELEMENT(ScriptBody)
/// What the script tab's body shows.
enum class ScriptBody {
    loading,
    failed,
    empty,
    notDownloaded,
    list,
    // QML reads only keys that start upper-case.
    Loading = loading,
    Failed = failed,
    Empty = empty,
    NotDownloaded = notDownloaded,
    List = list
};
Q_ENUM_NS(ScriptBody)
} // namespace script_body

using script_body::ScriptBody;

/// The body for the script's state: loading only while there is no script to show yet; none, or no segments with a
/// stored copy that is simply empty, is the empty state; no segments while the last fetch of an incomplete copy
/// failed is the not-downloaded state.
ScriptBody scriptBodyFor(
    bool loadingWithoutValue, bool failed, const std::optional<QList<ScriptSegment>> &script, bool awaitingDownload);

/// One row of the script: a segment with its word map; a segment without a word map gets an unusable one.
struct ScriptLine
{
    Q_GADGET
    QML_VALUE_TYPE(scriptLine)
    /// QML reads segment numbers as int, as everywhere else.
    Q_PROPERTY(int id READ idValue)
    Q_PROPERTY(double start MEMBER start)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(tavoni::SegmentWordMap words MEMBER words)

public:
    qint64 id = 0;
    double start = 0;
    QString text;
    SegmentWordMap words;

    int idValue() const { return int(id); }

    friend bool operator==(const ScriptLine &, const ScriptLine &) = default;
};

/// A subsection of a grouped script with the rows of its segments.
struct ScriptSubsectionBlock
{
    Q_GADGET
    QML_VALUE_TYPE(scriptSubsection)
    Q_PROPERTY(int id READ idValue)
    Q_PROPERTY(double start MEMBER start)
    Q_PROPERTY(QString title MEMBER title)

public:
    qint64 id = 0;
    double start = 0;
    QString title;
    QList<ScriptLine> lines;

    int idValue() const { return int(id); }

    friend bool operator==(const ScriptSubsectionBlock &, const ScriptSubsectionBlock &) = default;
};

/// A major of a grouped script: one card with its subsections.
struct ScriptMajorBlock
{
    Q_GADGET
    QML_VALUE_TYPE(scriptMajor)
    /// Counted from 0; the title reads from 1.
    Q_PROPERTY(int majorIndex MEMBER majorIndex)
    Q_PROPERTY(QString title MEMBER title)

public:
    int majorIndex = 0;
    QString title;
    QList<ScriptSubsectionBlock> subsections;

    friend bool operator==(const ScriptMajorBlock &, const ScriptMajorBlock &) = default;
};

/// The items of the script list: grouped (some major has subsections), one card per major; flat, one row per segment.
struct ScriptTabRows
{
    bool grouped = false;
    /// Grouped only.
    QList<ScriptMajorBlock> majors;
    /// Flat only.
    QList<ScriptLine> lines;
};

ScriptTabRows scriptTabRows(
    const QList<ScriptSegment> &segments, const QList<Major> &majors, const QHash<qint64, SegmentWords> &words);

} // namespace tavoni
