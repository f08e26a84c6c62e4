/*
 * Checks the small pure functions behind the notes tab: numbering sections by their major
 * headings, finding the section that plays, and building a subtopic's anchor key. They take plain
 * values, so tables of cases are enough and no list or window is needed.
 */
#include "app/views/detail/tabs/notes/notes_tab_logic.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

NoteSection section(const char *text, std::optional<qint64> segmentId = std::nullopt)
{
    NoteSection made;
    made.text = QString::fromUtf8(text);
    made.segmentId = segmentId;
    return made;
}

// The number is a running count. A section without a valid major heading repeats the count so far:
// 0 before the first major, and 1 for "### B" after one major. Blank space before the heading does
// no harm.
TEST(NotesTabLogicTest, SectionsAreNumberedByTheirMajorHeadingsOnly)
{
    const struct
    {
        const char *name;
        QList<NoteSection> sections;
        QList<int> numbers;
    } cases[] = {
        { "a preamble, then two majors", { section("intro"), section("## A\nx"), section("## B") }, { 0, 1, 2 } },
        { "no preamble", { section("## A"), section("  \n## B") }, { 1, 2 } },
        { "a heading needs a blank and some text", { section("##A"), section("## \n"), section("## C") }, { 0, 0, 1 } },
        { "a tab counts as a blank; ### is no major", { section("##\tA"), section("### B") }, { 1, 1 } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(noteSectionNumbers(c.sections), c.numbers) << c.name;
}

// The result is a list index, so the preamble counts and the first major is 1. Sections without a
// segment are passed over: at 25, B (20) has started and D (30) has not, and C cannot claim the
// place, which leaves index 2.
TEST(NotesTabLogicTest, TheActiveSectionIsTheLastOneStartedWhileSomethingPlays)
{
    // A preamble without a segment, majors starting at segments 10 and 20, one without a match, one at 30.
    const QList<NoteSection> sections { section("p"), section("## A", 10), section("## B", 20), section("## C"),
        section("## D", 30) };
    const struct
    {
        const char *name;
        std::optional<qint64> playing;
        bool following;
        std::optional<int> active;
    } cases[] = {
        { "inside the first major", 12, true, 1 },
        { "at a major's own segment", 20, true, 2 },
        { "one segment before it", 19, true, 1 },
        { "past a major without a segment", 25, true, 2 },
        { "the last major", 99, true, 4 },
        { "before the first major's segment", 3, true, std::nullopt },
        { "in a gap: no segment plays", std::nullopt, true, std::nullopt },
        { "paused", 12, false, std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(activeNoteSection(sections, c.playing, c.following), c.active) << c.name;
}

TEST(NotesTabLogicTest, SubtopicAnchorsJoinTheSectionAndTheSubtopic)
{
    // Both parts count from zero, so 3#1 is the second subtopic of the fourth section.
    EXPECT_EQ(subtopicAnchorKey(3, 1), QStringLiteral("3#1"));
    EXPECT_EQ(subtopicAnchorKey(0, 0), QStringLiteral("0#0"));
}

} // namespace
} // namespace tavoni
