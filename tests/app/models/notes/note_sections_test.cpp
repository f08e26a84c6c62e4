/*
 * Checks how resolveNoteSections cuts notes at their headings and joins the pieces with the
 * majors, subsections and boxes of a lecture. Headings and majors meet through the key that
 * normalizeSectionTitle makes from a title, and boxes meet majors by time. The helpers build
 * majors and sections from short arguments, and sectionsOf feeds a fixture file through the
 * resolver. Expected texts are slices of those fixtures, so a fixture and its expectations must
 * change together.
 */
#include "app/models/notes/note_sections.h"
#include "tests/app/models/notes/notes_fixture.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

using tavoni::CoreBox;
using tavoni::Major;
using tavoni::NoteLayout;
using tavoni::NoteLocation;
using tavoni::NoteSection;
using tavoni::ResolvedNoteSections;
using tavoni::resolveNoteSections;
using tavoni::Subsection;
using test::notesFixture;
constexpr std::nullopt_t none = std::nullopt;
using Starts = QList<std::optional<double>>;
using Ids = QList<std::optional<qint64>>;

// The title is decoded as UTF-8 from a narrow literal. Subsections are written as id, start,
// title, so { 7, 6, "예제 1/x" } is id 7 at 6 seconds.
Major major(const char *title, double start, QList<Subsection> subsections = {})
{
    return { QString::fromUtf8(title), start, std::move(subsections) };
}

// With just the text set, comparing a section to this also proves that it got no major, segment,
// start or sub ids.
NoteSection preamble(const QString &text)
{
    return { .text = text };
}

// The layout is dropped here, so a test that cares about it must call resolveNoteSections itself.
// A missing fixture is reported as a failure and read as empty text.
QList<NoteSection> sectionsOf(const char *fixture, const QList<Major> &majors, const QList<CoreBox> &boxes = {})
{
    return resolveNoteSections(notesFixture(fixture), majors, boxes).sections;
}

TEST(NoteSections, NotesWithoutMatchableMajorsStayWhole)
{
    const QList<Major> someMajors { major("1. 극한", 0) };
    const struct
    {
        const char *name;
        QString notes;
        QList<Major> majors;
    } cases[] = {
        { "no majors in the contents", notesFixture("preamble_text.md"), {} },
        { "no major heading in the notes", notesFixture("plain.md"), someMajors },
        { "only fenced headings", QStringLiteral("\n```\n## 1. 극한\n```\n"), someMajors },
        { "a heading without a title", QStringLiteral(" 머리\n## \n본문\n"), someMajors },
        { "empty notes", QString(), someMajors },
    };
    for (const auto &c : cases) {
        // The notes come back untouched, leading line breaks included, and empty notes still give
        // one section with empty text. The result is never an empty list in these rows.
        const ResolvedNoteSections expected { NoteLayout::whole, { NoteSection { .text = c.notes } } };
        EXPECT_EQ(resolveNoteSections(c.notes, c.majors, {}), expected) << c.name;
    }
}

TEST(NoteSections, HeadingsTakeMajorsByTitleKeyInOrder)
{
    // Three headings with one key and two majors: the third heading gets nothing.
    const QList<Major> majors { major("복습", 10, { { 1, 10, QStringLiteral("문제") } }),
        major("복습", 20, { { 2, 21, QStringLiteral("문제") } }) };
    const ResolvedNoteSections resolved = resolveNoteSections(notesFixture("duplicates.md"), majors, {});
    EXPECT_EQ(resolved.layout, NoteLayout::majorCollapsible);
    // The fields run segment id, text, box, major index, major start, sub starts, sub ids. The
    // major index counts headings, not matches, so the third heading has index 2 with no start.
    // Its sub lists still hold one none for its one sub heading, which keeps positions in step
    // with the text.
    const QList<NoteSection> expected {
        { 1, QStringLiteral("## 복습\n첫 복습\n### 문제\n하나"), none, 0, 10.0, { 10.0 }, { 1 } },
        { 2, QStringLiteral("## 복습\n둘째 복습\n### 문제\n둘"), none, 1, 20.0, { 21.0 }, { 2 } },
        { none, QStringLiteral("## 복습!\n셋째 복습\n### 문제\n셋"), none, 2, none, { none }, { none } },
    };
    EXPECT_EQ(resolved.sections, expected);

    // Titles match under their keys: emoji, dashes and punctuation fall away. A major without subsections gives
    // its section no segment and its subtopics nothing.
    const QList<NoteSection> emoji = sectionsOf("emoji_titles.md",
        { major("1. 극한 정의", 5,
              { { 7, 6, QStringLiteral("예제 1/x") }, { 8, 5, QStringLiteral("정의") },
                  { 9, 7, QStringLiteral("예제 1/x") } }),
            major("2 연속", 30) });
    // A fatal check, since the lines below index the list and must not run on a shorter one.
    ASSERT_EQ(emoji.size(), 2);
    // 7 belongs to the first listed subsection. Id 8 starts earlier, at 5.0, and comes first in
    // the notes, but neither decides the segment.
    EXPECT_EQ(emoji[0].segmentId, 7);
    // Sub starts and sub ids follow the order of the sub headings in the notes, not the order in
    // the contents: id 8 at 5.0 comes before id 7 at 6.0.
    EXPECT_EQ(emoji[0].subStarts, (Starts { 5.0, 6.0 }));
    EXPECT_EQ(emoji[0].subIds, (Ids { 8, 7 }));
    EXPECT_EQ(emoji[1].majorStart, 30.0);
    EXPECT_EQ(emoji[1].segmentId, none);

    const QList<NoteSection> bare = sectionsOf("no_subsections.md", { major("1. 개요", 3) });
    ASSERT_EQ(bare.size(), 1);
    EXPECT_EQ(bare[0].segmentId, none);
    // The lists have one slot for each sub heading even when nothing matches, here two.
    EXPECT_EQ(bare[0].subStarts, (Starts { none, none }));
    EXPECT_EQ(bare[0].subIds, (Ids { none, none }));
}

TEST(NoteSections, TitleKeysKeepOnlyLettersDigitsSyllablesAndSpaces)
{
    // ASCII letters, digits, the underscore, composed Hangul syllables and plain spaces survive;
    // space runs then collapse and the ends are trimmed. A tab, a line feed, U+00A0 or U+3000 is
    // dropped and not turned into a space, so "극\t한\n정의" closes up to "극한정의". Accented letters,
    // single jamo, Chinese and Greek letters go as well, which leaves the last row with an empty
    // key.
    const struct
    {
        QString title;
        QString key;
    } cases[] = {
        { QStringLiteral("🧠 1. 극한 — 정의"), QStringLiteral("1 극한 정의") },
        { QStringLiteral("1. 극한 정의"), QStringLiteral("1 극한 정의") },
        { QStringLiteral("  snake_case  Word2 "), QStringLiteral("snake_case Word2") },
        { QStringLiteral("극\t한\n정의"), QStringLiteral("극한정의") },
        { QStringLiteral("1.\u3000극한\u00a0정의"), QStringLiteral("1극한정의") },
        { QStringLiteral("Ä é ㄱㄴ 漢字 ε-δ"), QString() },
    };
    for (const auto &c : cases)
        EXPECT_EQ(tavoni::normalizeSectionTitle(c.title), c.key) << c.title.toStdString();
}

TEST(NoteSections, PreamblesFencesAndLineEndsShapeTheSections)
{
    const QList<Major> fencedMajors { major("하나", 1, { { 1, 1, QStringLiteral("코드 안 소제목") } }),
        major("여섯", 6, { { 6, 6, QStringLiteral("여섯의 소제목") }, { 7, 7, QStringLiteral("숨은 소제목") } }),
        major("숨음", 9) };
    const QList<NoteSection> fenced = sectionsOf("fences.md", fencedMajors);
    // Six sections come from three listed majors, so a heading that is absent from the contents
    // still opens a section.
    ASSERT_EQ(fenced.size(), 6);
    EXPECT_EQ(fenced[0].subIds, Ids {}); // its only sub heading is fenced
    EXPECT_EQ(fenced[5].majorStart, 6.0);
    EXPECT_EQ(fenced[5].subIds, Ids { 6 }); // the unclosed fence hides the rest of the text
    EXPECT_TRUE(fenced[5].text.endsWith(u"```\n## 숨음\n### 숨은 소제목"));

    const QList<NoteSection> crlf = sectionsOf("crlf.md",
        { major("1. 극한", 0, { { 11, 0, QStringLiteral("정의") }, { 12, 5, QStringLiteral("빈 소제목") } }),
            major("2. 연속", 60, { { 21, 60, QStringLiteral("성질") } }) });
    // CRLF inside a section is kept and the line breaks at its end are cut. A sub heading with
    // nothing below it still takes its slot, here id 12 at 5.0. Major indexes start at 0 after the
    // preamble, so they are one less than the position in this list.
    const QList<NoteSection> expectedCrlf {
        preamble(QStringLiteral("머리말")),
        { 11, QStringLiteral("## 1. 극한\r\n  도입 문단\r\n\r\n### 정의\r\n첫 줄\r\n둘째 줄\r\n\r\n### 빈 소제목"),
            none, 0, 0.0, { 0.0, 5.0 }, { 11, 12 } },
        { 21, QStringLiteral("## 2. 연속\r\n### 성질\r\n끝"), none, 1, 60.0, { 60.0 }, { 21 } },
    };
    EXPECT_EQ(crlf, expectedCrlf);

    const QList<NoteSection> separated = sectionsOf("line_separators.md", { major("1. 극한", 1), major("2. 연속", 2) });
    ASSERT_EQ(separated.size(), 3);
    EXPECT_EQ(separated[0], preamble(QStringLiteral("머리말")));
    // The U+2028 characters stay in the text and are not turned into line feeds.
    EXPECT_EQ(separated[1].text, QStringLiteral("## 1. 극한\u2028### 정의\u2028극한의 정의"));
    EXPECT_EQ(separated[2].majorStart, 2.0);

    // A blank preamble (U+3000 and U+FEFF) gives no section; U+00A0 after "##" makes no heading; the title is
    // trimmed of U+00A0 and its U+3000 joins the words of the key.
    const QList<NoteSection> wide
        = sectionsOf("wide_spaces.md", { major("1극한", 4, { { 40, 4, QStringLiteral("정의") } }) });
    ASSERT_EQ(wide.size(), 1);
    EXPECT_EQ(wide[0].majorStart, 4.0);
    EXPECT_EQ(wide[0].subIds, Ids { 40 });
    EXPECT_TRUE(wide[0].text.endsWith(u"##\u00a0연속\n이어지는 글"));

    // Marks and two blanks are a major whose title is empty; a text preamble becomes the first section.
    const QList<NoteSection> emptyTitle
        = resolveNoteSections(QStringLiteral("머리\n## \n본문\n##  \n빈 제목"), { major("🧠", 3) }, {}).sections;
    // "🧠" reduces to an empty key, as does the blank title, and two empty keys match: the heading
    // takes the start 3.0. The "## " line with a single blank stays inside the preamble.
    const QList<NoteSection> expectedEmptyTitle { preamble(QStringLiteral("머리\n## \n본문")),
        { none, QStringLiteral("##  \n빈 제목"), none, 0, 3.0, {}, {} } };
    EXPECT_EQ(emptyTitle, expectedEmptyTitle);
}

TEST(NoteSections, BoxesPairWithTheNearestMajorUnderASecond)
{
    const QList<Major> majors { major("1. 첫째", 10), major("2. 둘째", 20), major("3. 셋째", 30) };
    const struct
    {
        const char *name;
        QList<CoreBox> boxes;
        // One entry for each section of boxes.md, in order. 10.99 is 0.99 from the major at 10 and
        // pairs, while 21.0 is exactly 1.0 from 20 and does not, so the limit is strict. 29.8
        // beats 29.5 for the major at 30, being 0.2 away against 0.5, and the loser is dropped
        // though it is listed first. Box text is trimmed, U+3000 and U+FEFF included, before it is
        // judged blank.
        QList<std::optional<QString>> expected;
    } cases[] = {
        { "0.99 s pairs, 1.0 s does not",
            { { 10.99, QStringLiteral(" \n첫 상자\u3000\n") }, { 21.0, QStringLiteral("둘째 상자") } },
            { QStringLiteral("첫 상자"), none, none } },
        { "nearest first", { { 29.5, QStringLiteral("먼 상자") }, { 29.8, QStringLiteral("가까운 상자") } },
            { none, none, QStringLiteral("가까운 상자") } },
        { "a blank box is none", { { 10.0, QStringLiteral(" \ufeff\n") } }, { none, none, none } },
    };
    for (const auto &c : cases) {
        QList<std::optional<QString>> boxMds;
        for (const NoteSection &section : sectionsOf("boxes.md", majors, c.boxes))
            boxMds.append(section.boxMd);
        EXPECT_EQ(boxMds, c.expected) << c.name;
    }

    // Two majors 0.3 s and 0.5 s from the only box: the nearer one gets it.
    const QList<Major> close { major("1. 첫째", 10.0), major("2. 둘째", 10.8) };
    QList<std::optional<QString>> boxMds;
    for (const NoteSection &section : sectionsOf("boxes.md", close, { { 10.3, QStringLiteral("상자") } }))
        boxMds.append(section.boxMd);
    // A box is used once. The second major is also within a second of it and still gets none; the
    // third heading has no major in this contents list.
    EXPECT_EQ(boxMds, (QList<std::optional<QString>> { QStringLiteral("상자"), none, none }));
}

} // namespace
