/*
 * Picks what the script tab's body shows and shapes segments into nested variants for QML.
 * scriptTabRows asks groupScript for a layout: ungrouped, it emits the segments as they come;
 * grouped, it first deals them into one bucket per subsection, numbered across all majors, and
 * then walks the majors and gives each its own run of buckets.
 */
#include "app/views/detail/script_tab_rows.h"

#include "app/services/export/script_grouping.h"
#include "app/views/detail/script_row_logic.h"

#include <QVariantMap>

namespace tavoni {

namespace {

QVariantMap rowOf(const ScriptSegment &segment, const QHash<qint64, SegmentWords> &words)
{
    // QHash::value answers a default SegmentWords for an id it does not know, so the words key is
    // present in every row.
    return {
        { QStringLiteral("id"), segment.id },
        { QStringLiteral("start"), segment.start },
        { QStringLiteral("text"), segment.text },
        { QStringLiteral("words"), QVariant::fromValue(SegmentWordMap(words.value(segment.id))) },
    };
}

} // namespace

// The order of the checks matters: a failure wins even when a script is at hand, and
// awaitingDownload counts only for a script that is present but has no segments.
ScriptBody scriptBodyFor(
    bool loadingWithoutValue, bool failed, const std::optional<QList<ScriptSegment>> &script, bool awaitingDownload)
{
    if (loadingWithoutValue)
        return ScriptBody::loading;
    if (failed)
        return ScriptBody::failed;
    if (!script)
        return ScriptBody::empty;
    if (script->isEmpty())
        return awaitingDownload ? ScriptBody::notDownloaded : ScriptBody::empty;
    return ScriptBody::list;
}

QString scriptBodyName(ScriptBody body)
{
    switch (body) {
    case ScriptBody::loading:
        return QStringLiteral("loading");
    case ScriptBody::failed:
        return QStringLiteral("failed");
    case ScriptBody::empty:
        return QStringLiteral("empty");
    case ScriptBody::notDownloaded:
        return QStringLiteral("notDownloaded");
    case ScriptBody::list:
        break;
    }
    return QStringLiteral("list");
}

QVariantList scriptTabRows(
    const QList<ScriptSegment> &segments, const QList<Major> &majors, const QHash<qint64, SegmentWords> &words)
{
    const ScriptGrouping grouping = groupScript(majors, segments);
    QVariantList items;
    if (!grouping.grouped()) {
        items.reserve(segments.size());
        for (const ScriptSegment &segment : segments)
            items.append(rowOf(segment, words));
        return items;
    }
    // Segments are appended in their incoming order, so each bucket keeps the order of the script.
    // subsectionOfSegment must hold an entry for every segment, each below subsectionCount,
    // because neither lookup tolerates an index out of range.
    QList<QVariantList> groups(grouping.subsectionCount);
    for (int i = 0; i < segments.size(); ++i)
        groups[grouping.subsectionOfSegment.at(i)].append(rowOf(segments.at(i), words));
    items.reserve(majors.size());
    for (int i = 0; i < majors.size(); ++i) {
        const Major &major = majors.at(i);
        QVariantList subsections;
        QVariantList segmentGroups;
        // A major without subsections still gets an item, with both lists empty, so majorIndex
        // matches the item's position in the list.
        for (int k = 0; k < major.subsections.size(); ++k) {
            const Subsection &subsection = major.subsections.at(k);
            subsections.append(QVariantMap { { QStringLiteral("id"), subsection.id },
                { QStringLiteral("start"), subsection.start }, { QStringLiteral("title"), subsection.title } });
            // If the second major's first bucket is 2, its subsection k = 1 reads bucket 3. The
            // explicit QVariant keeps the rows together as one nested element; a bare QVariantList
            // would pick the append overload that splices its rows into segmentGroups one by one.
            segmentGroups.append(QVariant(groups.at(grouping.firstSubsectionOfMajor.at(i) + k)));
        }
        items.append(QVariantMap { { QStringLiteral("majorIndex"), i }, { QStringLiteral("title"), major.title },
            { QStringLiteral("subsections"), subsections }, { QStringLiteral("segmentGroups"), segmentGroups } });
    }
    return items;
}

} // namespace tavoni
