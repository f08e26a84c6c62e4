/*
 * Checks how `groupScript` sorts timed script segments into subsections, and how those map back to
 * their majors. Subsections are numbered in one run across all majors, in list order, and the
 * results are positions in that run. The tests build their input from bare start times with
 * `givenMajor` and `givenSegmentsAt`, so each case reads as a small timeline.
 */
#include "app/services/export/script_grouping.h"

#include <gtest/gtest.h>

#include <QList>

#include <initializer_list>

namespace {

using tavoni::groupScript;
using tavoni::Major;
using tavoni::ScriptGrouping;
using tavoni::ScriptSegment;
using tavoni::Subsection;

/// A major whose subsections start at `starts` (seconds).
Major givenMajor(std::initializer_list<double> starts)
{
    // Titles and the zero fields are filler; only the number of subsections and their starts
    // differ between cases. An empty list gives a major without subsections.
    Major major { QStringLiteral("대단원"), 0, {} };
    for (double start : starts)
        major.subsections.append(Subsection { 0, start, QStringLiteral("소단원") });
    return major;
}

QList<ScriptSegment> givenSegmentsAt(std::initializer_list<double> starts)
{
    QList<ScriptSegment> segments;
    for (double start : starts)
        segments.append(ScriptSegment { 0, start, start + 1, QStringLiteral("문장"), {} });
    return segments;
}

TEST(ScriptGrouping, EachSegmentGoesToTheLatestSubsectionStartedByThen)
{
    // In the first case the positions 0 to 3 start at 0, 10, 10 and 20. A segment at 10 matches
    // positions 1 and 2, and the later one wins; 99 stays with the last. In the third case the
    // starts are 20 and 10, so at 15 only position 1 has begun, while at 25 position 0 has the
    // latest start.
    const struct
    {
        const char *name;
        QList<Major> majors;
        QList<ScriptSegment> segments;
        // Where each major's subsections begin in the shared numbering. A major without any gets
        // the position that the next subsection would take, which may be past the last one.
        QList<int> firstSubsectionOfMajor;
        QList<int> subsectionOfSegment;
    } cases[] = {
        { "starts shared across majors go to the later subsection", { givenMajor({ 0, 10 }), givenMajor({ 10, 20 }) },
            givenSegmentsAt({ 5, 10, 15, 20, 99 }), { 0, 2 }, { 0, 2, 2, 3, 3 } },
        { "segments before every subsection go to the first", { givenMajor({ 30, 40 }) },
            givenSegmentsAt({ 0, 29.9, 30, 45 }), { 0 }, { 0, 0, 0, 1 } },
        { "subsections out of time order are chosen by start, not by list order", { givenMajor({ 20, 10 }) },
            givenSegmentsAt({ 15, 25 }), { 0 }, { 1, 0 } },
        { "a major without subsections shares its first position with the next",
            { givenMajor({ 0 }), givenMajor({}), givenMajor({ 50 }) }, givenSegmentsAt({ 10, 60 }), { 0, 1, 1 },
            { 0, 1 } },
        { "without subsections everything sits at position 0", { givenMajor({}), givenMajor({}) },
            givenSegmentsAt({ 0, 100 }), { 0, 0 }, { 0, 0 } },
        { "no segments", { givenMajor({ 0 }) }, {}, { 0 }, {} },
    };
    for (const auto &c : cases) {
        const ScriptGrouping grouping = groupScript(c.majors, c.segments);
        EXPECT_EQ(grouping.firstSubsectionOfMajor, c.firstSubsectionOfMajor) << c.name;
        EXPECT_EQ(grouping.subsectionOfSegment, c.subsectionOfSegment) << c.name;
    }
}

TEST(ScriptGrouping, GroupedOnlyWhenSomeMajorHasSubsections)
{
    EXPECT_FALSE(groupScript({ givenMajor({}), givenMajor({}) }, givenSegmentsAt({ 1 })).grouped());
    EXPECT_FALSE(groupScript({}, givenSegmentsAt({ 1 })).grouped());

    // No segments are passed, so being grouped depends on the subsections alone: 0 + 2 + 1 makes
    // the count of 3.
    const ScriptGrouping grouping = groupScript({ givenMajor({}), givenMajor({ 0, 5 }), givenMajor({ 9 }) }, {});
    EXPECT_TRUE(grouping.grouped());
    EXPECT_EQ(grouping.subsectionCount, 3);
}

TEST(ScriptGrouping, AMajorWithoutSubsectionsOwnsNone)
{
    // Majors 1 and 3 have none: positions 0-1 are major 0's, position 2 is major 2's.
    const ScriptGrouping grouping
        = groupScript({ givenMajor({ 0, 5 }), givenMajor({}), givenMajor({ 9 }), givenMajor({}) }, {});
    ASSERT_EQ(grouping.firstSubsectionOfMajor, (QList<int> { 0, 2, 2, 3 }));
    const struct
    {
        int subsection;
        int major;
    } cases[] = { { 0, 0 }, { 1, 0 }, { 2, 2 }, { -1, -1 } };
    // Majors 1 and 2 both begin at position 2, so looking up the first major with that start would
    // give 1. The owner has to be the one that has subsections, major 2. Position -1 belongs to no
    // major and gives -1.
    for (const auto &c : cases)
        EXPECT_EQ(grouping.majorOfSubsection(c.subsection), c.major) << "subsection " << c.subsection;
}

} // namespace
