/*
 * Checks the lookups that turn a start time, a contents key or a pair of titles into a place in a
 * list of note sections, and those that cut an excerpt from raw notes or hide a source line.
 * Sections are built by hand where starts and ids matter, and come from resolveNoteSections where
 * headings matter, so the title test also depends on how that function splits a fixture. The tests
 * share no state. Most walk a table of rows and print the row's name or input on failure, so a new
 * case is usually one more row.
 */
#include "app/models/notes/note_excerpt.h"
#include "app/models/notes/note_sections.h"
#include "tests/app/models/notes/notes_fixture.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

using tavoni::Major;
using tavoni::NoteExcerpt;
using tavoni::NoteExcerptKind;
using tavoni::NoteLocation;
using tavoni::NoteSection;
using test::notesFixture;
constexpr std::nullopt_t none = std::nullopt;

// Text, major index and the rest stay at their defaults, so what a lookup finds in such a section
// comes from its start and sub ids alone.
NoteSection startingAt(std::optional<double> start, QList<std::optional<qint64>> subIds = {})
{
    NoteSection section;
    section.majorStart = start;
    section.subIds = std::move(subIds);
    return section;
}

TEST(NoteLookup, MajorStartsMatchWithinAMillisecond)
{
    // A preamble without a start sits at index 0, so results count sections and not majors: the
    // section starting at 12.0 is index 1. The last two sections share the start 30.0, and just
    // the later one holds sub id 9.
    const QList<NoteSection> sections { NoteSection { .text = QStringLiteral("머리말") }, startingAt(12.0, { 3, 4 }),
        startingAt(30.0), startingAt(30.0, { 9 }) };
    const struct
    {
        double start;
        // 12.0009 and 11.9991 are both 0.0009 from 12.0 and match, while 12.002 is 0.002 away and
        // does not. 0.0 finds nothing, so the preamble's missing start must not be read as zero.
        std::optional<int> index;
    } cases[] = {
        { 12.0009, 1 },
        { 11.9991, 1 },
        { 12.002, none },
        { 30.0, 2 }, // equal starts: the first wins
        { 0.0, none },
    };
    for (const auto &c : cases)
        EXPECT_EQ(tavoni::noteSectionIndexForMajorStart(sections, c.start), c.index) << c.start;

    const struct
    {
        const char *name;
        std::optional<qint64> subId;
        double start;
        // The first number is the section, the second the position of the sub id within that
        // section's subIds: id 4 is second in { 3, 4 }, hence { 1, 1 }. The start picks the
        // section first. Id 9 exists in the last section, but with start 12.0 it is not looked for
        // there and the place stays at the section. Likewise id 3 cannot rescue the start 13.0,
        // which no section has.
        std::optional<NoteLocation> location;
    } keys[] = {
        { "a known subsection", 4, 12.0, NoteLocation { 1, 1 } },
        { "a subsection the section lacks", 9, 12.0, NoteLocation { 1, none } },
        { "no subsection", none, 30.0005, NoteLocation { 2, none } },
        { "no section at that start", 3, 13.0, none },
    };
    for (const auto &c : keys)
        EXPECT_EQ(tavoni::noteLocationForTocKey(sections, c.subId, c.start), c.location) << c.name;

    using Starts = QList<std::optional<double>>;
    // The result is indexed by majorIndex, not by section. Major 0 gives 5.0, the gap at 1 is
    // filled with none, and major 2 has no start of its own, so three entries come from two
    // majors. The preamble has no majorIndex and adds nothing.
    QList<NoteSection> indexed { NoteSection { .text = QStringLiteral("머리말") }, startingAt(5.0), startingAt(none) };
    indexed[1].majorIndex = 0;
    indexed[2].majorIndex = 2;
    EXPECT_EQ(tavoni::majorStartsOf(indexed), (Starts { 5.0, none, none }));
    // A whole note has no major index, so the list is empty rather than holding one none.
    EXPECT_EQ(tavoni::majorStartsOf({ NoteSection { .text = QStringLiteral("전체") } }), Starts {});
}

TEST(NoteLookup, TitlesFindTheFirstMajorAndASubtopicOfItsBody)
{
    // One major in the contents is enough to make the notes split at their headings. Joining the
    // fixtures puts the preamble at 0, the two numbered majors at 1 and 2, and the first of the
    // equal review headings at 3. A new heading in preamble_text.md would shift these indexes.
    const QList<NoteSection> sections
        = tavoni::resolveNoteSections(notesFixture("preamble_text.md") + notesFixture("duplicates.md"),
            { Major { QStringLiteral("1. 극한"), 1, {} } }, {})
              .sections;
    const struct
    {
        const char *name;
        std::optional<QString> major;
        std::optional<QString> subtopic;
        // Titles are compared by key, so "1 극한!" finds "1. 극한". A subtopic is searched in the
        // found major alone; when it is not there, the answer is still the major, with no second
        // index.
        std::optional<NoteLocation> location;
    } cases[] = {
        { "a major by its key", QStringLiteral("1 극한!"), none, NoteLocation { 1, none } },
        { "a subtopic of that major", QStringLiteral("1. 극한"), QStringLiteral("성질"), NoteLocation { 1, 1 } },
        { "an unknown subtopic", QStringLiteral("1. 극한"), QStringLiteral("연속"), NoteLocation { 1, none } },
        { "a subtopic of another major", QStringLiteral("2. 연속"), QStringLiteral("정의"), NoteLocation { 2, none } },
        { "the first of two equal keys", QStringLiteral("복습"), QStringLiteral("문제"), NoteLocation { 3, 0 } },
        { "the preamble has no heading", QStringLiteral("오늘의 강의 안내"), none, none },
        { "no major title", none, QStringLiteral("정의"), none },
    };
    for (const auto &c : cases)
        EXPECT_EQ(tavoni::noteLocationForTitles(sections, c.major, c.subtopic), c.location) << c.name;

    // This section has no majorIndex, yet it is found, because the lookup reads the heading at the
    // start of the text.
    const QList<NoteSection> whole { NoteSection { .text = QStringLiteral("## 1. 극한\n본문") } };
    EXPECT_EQ(tavoni::noteLocationForTitles(whole, QStringLiteral("1. 극한"), none), (NoteLocation { 0, none }));
    // With U+2028 in place of the first line feed the same title finds nothing.
    const QList<NoteSection> separated { NoteSection { .text = QStringLiteral("## 1. 극한\u2028본문\n더") } };
    EXPECT_EQ(tavoni::noteLocationForTitles(separated, QStringLiteral("1. 극한"), none), none);
}

TEST(NoteLookup, ExcerptsAreASubtopicOrAWholeMajor)
{
    // "정의" stands under both majors, so the rows can show whether the named major or the text
    // order decides. The blanks around " 극한의 정의 " show what is trimmed.
    const QString notes = QStringLiteral(
        "### 준비물\n연필\n\n## 1. 극한\n도입\n### 정의\n 극한의 정의 \n### 성질\n성질\n\n## 복습\n### 정의\n다시\n");
    const struct
    {
        const char *name;
        std::optional<QString> major;
        QString notes;
        std::optional<QString> subtopic;
        // The title is the heading as written, not as asked: "1 극한" returns "1. 극한". Trimming
        // applies to the end of the excerpt alone. The subtopic loses the blank after " 극한의 정의",
        // but the whole major keeps it, since more lines follow. A default NoteExcerpt means
        // nothing was found.
        NoteExcerpt expected;
    } cases[] = {
        { "a subtopic of the named major", QStringLiteral("복습"), notes, QStringLiteral("정의"),
            { NoteExcerptKind::subtopic, QStringLiteral("복습"), QStringLiteral("### 정의\n다시") } },
        { "without a major, the first block that has it", none, notes, QStringLiteral("정의"),
            { NoteExcerptKind::subtopic, QStringLiteral("1. 극한"), QStringLiteral("### 정의\n 극한의 정의") } },
        { "an unknown major searches every block, the preamble too", QStringLiteral("없는 주제"), notes,
            QStringLiteral("준비물"), { NoteExcerptKind::subtopic, none, QStringLiteral("### 준비물\n연필") } },
        { "an unknown subtopic gives the whole major", QStringLiteral("1 극한"), notes, QStringLiteral("연속"),
            { NoteExcerptKind::major, QStringLiteral("1. 극한"),
                QStringLiteral("## 1. 극한\n도입\n### 정의\n 극한의 정의 \n### 성질\n성질") } },
        { "an unknown major alone", QStringLiteral("없는 주제"), notes, none, {} },
        { "nothing asked", none, notes, none, {} },
        { "blank notes", QStringLiteral("복습"), QStringLiteral(" \n\ufeff"), QStringLiteral("정의"), {} },
        { "a fenced subtopic is no subtopic", QStringLiteral("코드"), QStringLiteral("## 코드\n```\n### 정의\n```\n"),
            QStringLiteral("정의"),
            { NoteExcerptKind::major, QStringLiteral("코드"), QStringLiteral("## 코드\n```\n### 정의\n```") } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(tavoni::resolveNoteExcerpt(c.major, c.notes, c.subtopic), c.expected) << c.name;
}

TEST(NoteLookup, SourceLinesAreHiddenOnlyAtALineStart)
{
    // A line goes when, after leading blanks, it holds the link sign and then the bold word, with
    // U+00A0 and U+3000 counting as blanks. The same text in mid-line stays, and so does the word
    // without bold. Where a line was hidden, the line breaks around the remaining text go too.
    // QString() as the expected value equals any empty string, because Qt compares null and empty
    // strings as equal.
    const struct
    {
        QString markdown;
        QString expected;
    } cases[] = {
        { QStringLiteral("  🔗 **출처** 원본\n본문"), QStringLiteral("본문") },
        { QStringLiteral("\u00a0🔗\u3000**출처**\r\n본문\r\n"), QStringLiteral("본문") },
        { QStringLiteral("자료 🔗 **출처** 안쪽\n🔗 출처 강의"), QStringLiteral("자료 🔗 **출처** 안쪽\n🔗 출처 강의") },
        { notesFixture("preamble_text.md").section(QStringLiteral("\n## "), 0, 0),
            QStringLiteral("오늘의 강의 안내\n자료 🔗 **출처** 안쪽에 있는 기호") },
        { tavoni::resolveNoteSections(
              notesFixture("preamble_source_only.md"), { Major { QStringLiteral("1. 도입"), 0, {} } }, {})
                .sections.first()
                .text,
            QString() },
        { QStringLiteral("🔗 **링크** 원본"), QStringLiteral("🔗 **링크** 원본") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(tavoni::hideSourceLine(c.markdown), c.expected) << c.markdown.toStdString();
}

TEST(NoteLookup, CopiesKeepWhatIsNotGiven)
{
    NoteSection section;
    section.text = QStringLiteral("## 극한");
    section.boxMd = QStringLiteral("상자");
    section.majorIndex = 0;

    // The expected copies are made by plain assignment, so copyWith is not checked against itself.
    NoteSection withText = section;
    withText.text = QStringLiteral("## 연속");
    NoteSection cleared = section;
    cleared.boxMd.reset();
    NoteSection reboxed = section;
    reboxed.boxMd = QStringLiteral("새 상자");

    EXPECT_EQ(section.copyWith(), section);
    EXPECT_EQ(section.copyWith(QStringLiteral("## 연속")), withText);
    // The box argument has two levels of absence: none keeps the old box, while an empty
    // std::optional<QString> passed as the value clears it. Flattening the two would leave no way
    // to remove a box.
    EXPECT_EQ(section.copyWith(none, std::optional<QString>()), cleared);
    EXPECT_EQ(section.copyWith(none, QStringLiteral("새 상자")), reboxed);
}

} // namespace
