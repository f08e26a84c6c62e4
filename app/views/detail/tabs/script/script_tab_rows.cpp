/*
 * Turns a script, its majors and its word data into what the tab draws. One function picks the
 * body state from the load flags, the other builds rows in one of two layouts, flat lines or a
 * card per major, and leaves the other layout's list empty. Neither keeps state, so a changed
 * input shows only after calling them again.
 */
#include "app/views/detail/tabs/script/script_tab_rows.h"

#include "app/services/export/script_grouping.h"

namespace tavoni {

namespace {

ScriptLine lineOf(const ScriptSegment &segment, const QHash<qint64, SegmentWords> &words)
{
    return { segment.id, segment.start, segment.text, SegmentWordMap(words.value(segment.id)) };
}

} // namespace

ScriptBody scriptBodyFor(
    bool loadingWithoutValue, bool failed, const std::optional<QList<ScriptSegment>> &script, bool awaitingDownload)
{
    // The order of the checks decides: a failed load wins even when a script is passed along.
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

ScriptTabRows scriptTabRows(
    const QList<ScriptSegment> &segments, const QList<Major> &majors, const QHash<qint64, SegmentWords> &words)
{
    const ScriptGrouping grouping = groupScript(majors, segments);
    ScriptTabRows rows;
    if (!grouping.grouped()) {
        rows.lines.reserve(segments.size());
        for (const ScriptSegment &segment : segments)
            rows.lines.append(lineOf(segment, words));
        return rows;
    }
    rows.grouped = true;
    QList<QList<ScriptLine>> groups(grouping.subsectionCount);
    // Appending in segment order keeps each subsection's lines in script order.
    for (int i = 0; i < segments.size(); ++i)
        groups[grouping.subsectionOfSegment.at(i)].append(lineOf(segments.at(i), words));
    rows.majors.reserve(majors.size());
    for (int i = 0; i < majors.size(); ++i) {
        const Major &major = majors.at(i);
        ScriptMajorBlock block { i, major.title, {} };
        for (int k = 0; k < major.subsections.size(); ++k) {
            const Subsection &subsection = major.subsections.at(k);
            // Groups are numbered across all majors: if major 1 starts at group 2, its second
            // subsection (k = 1) takes groups.at(3).
            block.subsections.append({ subsection.id, subsection.start, subsection.title,
                groups.at(grouping.firstSubsectionOfMajor.at(i) + k) });
        }
        rows.majors.append(std::move(block));
    }
    return rows;
}

} // namespace tavoni
