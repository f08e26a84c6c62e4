/*
 * Tests the script tab's logic without a window: which body a load state leads to, how segments
 * and majors become cards or flat rows, and how long a tapped row stays marked. The first two are
 * plain functions fed with small made-up values. The marks run on a manual clock, so their limits
 * can be checked to the millisecond.
 */
#include "app/views/detail/tabs/script/script_row_logic.h"
#include "app/views/detail/tabs/script/script_tab_rows.h"
#include "app/views/detail/tabs/script/segment_tap_marks.h"
#include "tests/doubles/manual_timers.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

// The end is 5 s after the start, so there are gaps between segments: 101 runs from 12 to 17 and
// 102 begins at 25.
ScriptSegment segment(qint64 id, double start)
{
    ScriptSegment made;
    made.id = id;
    made.start = start;
    made.end = start + 5;
    made.text = QStringLiteral("문장 %1").arg(id);
    return made;
}

TEST(ScriptBodyTest, WhatTheBodyShowsForTheScriptsState)
{
    const QList<ScriptSegment> some { segment(1, 0) };
    const struct
    {
        const char *name;
        bool loadingWithoutValue;
        bool failed;
        // No value means that nothing is stored, an empty list that a script without segments is.
        // The difference shows while a download is awaited: the first gives `empty`, the second
        // `notDownloaded`. Segments are listed whatever that flag says.
        std::optional<QList<ScriptSegment>> script;
        bool awaitingDownload;
        ScriptBody body;
    } cases[] = {
        { "loading", true, false, std::nullopt, false, ScriptBody::loading },
        { "failed", false, true, std::nullopt, false, ScriptBody::failed },
        { "no stored script", false, false, std::nullopt, true, ScriptBody::empty },
        { "no segments, the copy is complete", false, false, QList<ScriptSegment> {}, false, ScriptBody::empty },
        { "no segments, the last fetch failed", false, false, QList<ScriptSegment> {}, true,
            ScriptBody::notDownloaded },
        { "segments", false, false, some, true, ScriptBody::list },
    };
    for (const auto &c : cases)
        EXPECT_EQ(scriptBodyFor(c.loadingWithoutValue, c.failed, c.script, c.awaitingDownload), c.body) << c.name;
}

TEST(ScriptTabRowsTest, GroupedRowsGoUnderTheirSubsectionAndFlatRowsStandAlone)
{
    // Major A with subsections 1 (at 0) and 2 (at 10), major B without subsections, major C with 3 (at 30).
    const QList<Major> majors {
        { QStringLiteral("A"), 0, { { 1, 0, QStringLiteral("a1") }, { 2, 10, QStringLiteral("a2") } } },
        { QStringLiteral("B"), 20, {} },
        { QStringLiteral("C"), 30, { { 3, 30, QStringLiteral("c1") } } },
    };
    // The start decides the place: 12 and 25 both go to subsection 2, the last one to have begun
    // by then. 25 also lies past the start of major B at 20, but B has no subsection to take it.
    const QList<ScriptSegment> segments { segment(100, 0), segment(101, 12), segment(102, 25), segment(103, 31) };
    SegmentWords usable;
    usable.usable = true;
    // Only 101 has an entry, so the other segments show what a failed lookup leads to.
    const QHash<qint64, SegmentWords> words { { 101, usable } };

    const ScriptTabRows grouped = scriptTabRows(segments, majors, words);
    ASSERT_TRUE(grouped.grouped);
    EXPECT_TRUE(grouped.lines.isEmpty());
    ASSERT_EQ(grouped.majors.size(), 3) << "one card per major";
    const auto idsOf = [](const ScriptSubsectionBlock &subsection) {
        QList<qint64> ids;
        for (const ScriptLine &line : subsection.lines)
            ids.append(line.id);
        return ids;
    };
    const ScriptMajorBlock &a = grouped.majors[0];
    EXPECT_EQ(a.title, QStringLiteral("A"));
    ASSERT_EQ(a.subsections.size(), 2);
    EXPECT_EQ(idsOf(a.subsections[0]), QList<qint64> { 100 });
    EXPECT_EQ(idsOf(a.subsections[1]), (QList<qint64> { 101, 102 })) << "a major without subsections owns nothing";
    EXPECT_TRUE(grouped.majors[1].subsections.isEmpty());
    const ScriptMajorBlock &c = grouped.majors[2];
    EXPECT_EQ(c.majorIndex, 2);
    EXPECT_EQ(idsOf(c.subsections[0]), QList<qint64> { 103 });
    EXPECT_EQ(c.subsections[0].id, 3);
    EXPECT_EQ(c.subsections[0].title, QStringLiteral("c1"));
    EXPECT_TRUE(a.subsections[1].lines[0].words.usable());
    EXPECT_FALSE(a.subsections[0].lines[0].words.usable()) << "no word map: an unusable one";

    // Segments and words stay the same and only the subsections go, so the choice between cards
    // and flat rows rests on them alone.
    const QList<Major> noSubsections { { QStringLiteral("A"), 0, {} } };
    const ScriptTabRows flat = scriptTabRows(segments, noSubsections, words);
    EXPECT_FALSE(flat.grouped);
    EXPECT_TRUE(flat.majors.isEmpty());
    ASSERT_EQ(flat.lines.size(), 4) << "majors without subsections: one row per segment";
    EXPECT_EQ(flat.lines[2].id, 102);
    EXPECT_EQ(flat.lines[2].start, 25);
}

TEST(SegmentTapMarksTest, ATapPressesForAMomentAndOutlinesUntil450MsAfterTheLastTap)
{
    async::ManualTime time;
    SegmentTapMarks marks;
    int changes = 0;
    QObject::connect(&marks, &SegmentTapMarks::changed, [&changes] { ++changes; });

    marks.tap(7);
    EXPECT_TRUE(marks.pressed(7));
    EXPECT_TRUE(marks.flashing(7));
    time.advance(199ms);
    EXPECT_TRUE(marks.pressed(7));
    time.advance(1ms);
    EXPECT_FALSE(marks.pressed(7));
    EXPECT_TRUE(marks.flashing(7));

    // 200 ms have passed since the first tap, whose outline would end 250 ms from here. The 300 ms
    // step goes past that point, so row 7 is still outlined only if this tap started its time
    // anew.
    marks.tap(7);
    marks.tap(9);
    time.advance(300ms);
    EXPECT_TRUE(marks.flashing(7)) << "the second tap started the outline again";
    EXPECT_TRUE(marks.flashing(9)) << "each row keeps its own marks";
    EXPECT_EQ(marks.flashingIds().size(), 2);
    time.advance(150ms);
    EXPECT_FALSE(marks.flashing(7));
    EXPECT_FALSE(marks.flashing(9));
    EXPECT_GT(changes, 0);

    marks.tap(7);
    marks.clear();
    EXPECT_FALSE(marks.pressed(7));
    EXPECT_FALSE(marks.flashing(7));
    // Counted after clear(), which may signal a change itself. The second that follows is longer
    // than both the 200 ms press and the 450 ms outline.
    const int afterClear = changes;
    time.advance(1s);
    EXPECT_EQ(changes, afterClear) << "a cleared mark's timers never fire";
}

} // namespace
} // namespace tavoni
