/*
 * Covers how notes are taken apart: finding major and sub headings, cutting the text into a
 * preamble and major chunks, cutting a chunk into parts, and choosing the box that belongs to a
 * major. Notes go through splitMajors first, and each resulting chunk can then go through
 * splitBlock. The first step must be reversible by joinMajors to the last character, while the
 * second trims and is not. Small helpers reduce heading matches to strings so that tables can
 * compare them.
 */
#include "app/models/notes/note_edit_service.h"
#include "tests/app/models/notes/notes_fixture.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using tavoni::HeadingMatch;
using tavoni::MajorBlock;
using tavoni::NoteDoc;
using tavoni::NoteEditService;
using tavoni::NotePart;
using test::notesFixture;
constexpr std::nullopt_t none = std::nullopt;

QStringList majorTitles(const QString &text)
{
    QStringList titles;
    for (const HeadingMatch &heading : NoteEditService::majorHeadings(text))
        titles.append(heading.title);
    return titles;
}

/// Each sub heading as the rest of its line, so a table can say which ones were found.
QStringList subLines(const QString &text)
{
    QStringList lines;
    // A sub heading match holds only its mark and no title, so the line is cut out of the text
    // from the match's start. The cut ends at a line feed only; a carriage return and what follows
    // it stay in the result.
    for (const HeadingMatch &heading : NoteEditService::subHeadings(text))
        lines.append(text.sliced(heading.start).section(QLatin1Char('\n'), 0, 0));
    return lines;
}

TEST(NoteHeadings, OnlyTheExactMarksMakeAHeading)
{
    const struct
    {
        QString line;
        // Expected title, or none when the line must not be a major. At least one space or tab has
        // to follow "##" and something must remain as title, so "## " fails while "##  " passes
        // with a title of one space. Blanks before the title are skipped, but those after it are
        // kept.
        std::optional<QString> majorTitle;
        bool sub;
    } cases[] = {
        { QStringLiteral("## 극한"), QStringLiteral("극한"), false },
        { QStringLiteral("##\t극한"), QStringLiteral("극한"), false },
        { QStringLiteral("## \t 극한  "), QStringLiteral("극한  "), false },
        // A line of marks and blanks is a major once the blank run can give its last blank to the title.
        { QStringLiteral("##  "), QStringLiteral(" "), false },
        { QStringLiteral("##\t \t"), QStringLiteral("\t"), false },
        { QStringLiteral("## "), none, false },
        { QStringLiteral("##"), none, false },
        { QStringLiteral("##극한"), none, false },
        { QStringLiteral("##\u00a0극한"), none, false },
        { QStringLiteral(" ## 극한"), none, false },
        { QStringLiteral("### 정의"), none, true },
        { QStringLiteral("### "), none, true },
        { QStringLiteral("###\t정의"), none, false },
        { QStringLiteral("###정의"), none, false },
        { QStringLiteral("#### 정의"), none, false },
    };
    for (const auto &c : cases) {
        // The lead text is four characters long with its line feed, so a heading on the tested
        // line starts at offset 4. Text on both sides shows that headings are found inside the
        // notes, not just at their edges.
        const QString text = QStringLiteral("앞 글\n") + c.line + QStringLiteral("\n뒤 글");
        const QList<HeadingMatch> majors = NoteEditService::majorHeadings(text);
        if (c.majorTitle) {
            ASSERT_EQ(majors.size(), 1) << c.line.toStdString();
            EXPECT_EQ(majors[0], (HeadingMatch { 4, 4 + c.line.size(), c.line, *c.majorTitle }));
        } else {
            EXPECT_TRUE(majors.isEmpty()) << c.line.toStdString();
        }
        const QList<HeadingMatch> subs = NoteEditService::subHeadings(text);
        if (c.sub) {
            ASSERT_EQ(subs.size(), 1) << c.line.toStdString();
            // The match spans the mark alone, offsets 4 to 8, whatever stands after it on the
            // line.
            EXPECT_EQ(subs[0], (HeadingMatch { 4, 8, QStringLiteral("### "), {} }));
        } else {
            EXPECT_TRUE(subs.isEmpty()) << c.line.toStdString();
        }
    }
}

TEST(NoteHeadings, EveryLineEndStartsALine)
{
    // CR, U+2028 and U+2029 end a line as LF does, and none of them is part of a title.
    const struct
    {
        const char *name;
        QString text;
        QStringList titles;
    } cases[] = {
        { "CRLF", QStringLiteral("## 하나\r\n본문\r\n## 둘\r\n"), { QStringLiteral("하나"), QStringLiteral("둘") } },
        { "CR", QStringLiteral("## 하나\r## 둘"), { QStringLiteral("하나"), QStringLiteral("둘") } },
        { "line separator", notesFixture("line_separators.md"),
            { QStringLiteral("1. 극한"), QStringLiteral("2. 연속") } },
        { "vertical tab is no line end", QStringLiteral("## 하나\v## 둘"), { QStringLiteral("하나\v## 둘") } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(majorTitles(c.text), c.titles) << c.name;
    // Two headings are found, one after U+2029 and one after the carriage return. The first string
    // still contains the second heading because subLines cuts at line feeds only.
    EXPECT_EQ(subLines(QStringLiteral("머리\u2029### 정의\r### 성질")),
        (QStringList { QStringLiteral("### 정의\r### 성질"), QStringLiteral("### 성질") }));
}

TEST(NoteHeadings, FencedCodeHidesHeadings)
{
    // Fence lines pair in order whatever follows their backticks; indented, quoted and tilde fences do not count;
    // the last fence has no partner and hides everything after it.
    const QString notes = notesFixture("fences.md");
    EXPECT_EQ(majorTitles(notes),
        (QStringList { QStringLiteral("하나"), QStringLiteral("둘"), QStringLiteral("셋"), QStringLiteral("넷"),
            QStringLiteral("다섯"), QStringLiteral("여섯") }));
    EXPECT_EQ(subLines(notes), QStringList { QStringLiteral("### 여섯의 소제목") });

    // Four fence lines make two ranges: the heading between them counts.
    const QString four = QStringLiteral("```\n## 안\n```\n## 밖\n```\n## 안\n```\n");
    EXPECT_EQ(majorTitles(four), QStringList { QStringLiteral("밖") });
    // A heading right after a closing fence line is outside it.
    EXPECT_EQ(majorTitles(QStringLiteral("```\n```\n## 밖")), QStringList { QStringLiteral("밖") });
}

TEST(NoteHeadings, StartsWithMajorHeadingLooksPastLeadingWhiteSpaceOnly)
{
    const struct
    {
        QString text;
        // White space before the mark may be of many kinds, U+FEFF, U+0085 and U+3000 included,
        // but after it only spaces and tabs may lead up to the title. The title must also begin on
        // the same line with something that is not white space, so "##  " followed by a line end
        // is false here although majorHeadings accepts such a line.
        bool expected;
    } cases[] = {
        { QStringLiteral("## 극한"), true },
        { QStringLiteral(" \n\t## 극한"), true },
        { QStringLiteral("\ufeff\u0085\u3000## 극한"), true },
        { QStringLiteral("##\t\t극한"), true },
        { QStringLiteral("##  \n극한"), false },
        { QStringLiteral("## \u00a0극한"), false },
        { QStringLiteral("##\u00a0극한"), false },
        { QStringLiteral("### 정의"), false },
        { QStringLiteral("머리말\n## 극한"), false },
        { QString(), false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(NoteEditService::startsWithMajorHeading(c.text), c.expected) << c.text.toStdString();
}

TEST(NoteSplit, MajorsRunFromTheirHeadingToTheNext)
{
    const struct
    {
        const char *name;
        QString notes;
        // Chunks keep their trailing blank lines, and the preamble is all text before the first
        // major. Without a major the whole text is preamble and the list is empty.
        NoteDoc expected;
    } cases[] = {
        { "empty notes", QString(), { QString(), {} } },
        { "a sub heading without a major is preamble", notesFixture("plain.md"), { notesFixture("plain.md"), {} } },
        { "a preamble and two majors", QStringLiteral("머리\n\n## 하나\n### 가\n본문\n\n## 둘"),
            { QStringLiteral("머리\n\n"), { QStringLiteral("## 하나\n### 가\n본문\n\n"), QStringLiteral("## 둘") } } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(NoteEditService::splitMajors(c.notes), c.expected) << c.name;

    // After an unclosed fence the last real major runs to the end of the text.
    const QString fenced = notesFixture("fences.md");
    const QString last = NoteEditService::splitMajors(fenced).majors.last();
    // indexOf returns the first occurrence, and the check depends on that: "### 여섯의 소제목" in the
    // same fixture contains these characters too, so the major has to come before it.
    EXPECT_EQ(last, fenced.sliced(fenced.indexOf(u"## 여섯")));
}

TEST(NoteSplit, JoiningGivesTheNotesBackExactly)
{
    const char *fixtures[] = { "plain.md", "preamble_source_only.md", "preamble_text.md", "fences.md", "duplicates.md",
        "emoji_titles.md", "no_subsections.md", "boxes.md", "crlf.md", "line_separators.md", "wide_spaces.md" };
    // Nothing may be trimmed or normalised between splitting and joining, whatever the line ends
    // or wide spaces. A new fixture has to be added to the list above to be covered.
    for (const char *name : fixtures) {
        const QString notes = notesFixture(name);
        EXPECT_EQ(NoteEditService::joinMajors(NoteEditService::splitMajors(notes)), notes) << name;
    }
    for (const QString &odd : { QString(), QStringLiteral("\n"), QStringLiteral("## 하나"), QStringLiteral("##  ") })
        EXPECT_EQ(NoteEditService::joinMajors(NoteEditService::splitMajors(odd)), odd) << odd.toStdString();
}

TEST(NoteSplit, AMajorComesApartIntoItsParts)
{
    const struct
    {
        const char *name;
        QString chunk;
        // A part whose heading is none is the introduction, and it exists only if some text is
        // left after trimming. Headings lose their trailing white space and texts lose it at both
        // ends, while blank lines inside a text stay. A sub heading with nothing below it still
        // yields a part, with an empty text.
        MajorBlock expected;
    } cases[] = {
        { "no line feed", QStringLiteral("## 극한 \t"), { QStringLiteral("## 극한"), {} } },
        { "introduction and parts",
            QStringLiteral("## 극한  \n\n  도입\n\n### 정의 \n 첫 줄\n\n둘째 줄 \n\n### 성질\n성질 글\n"),
            { QStringLiteral("## 극한"),
                { { none, QStringLiteral("도입") }, { QStringLiteral("### 정의"), QStringLiteral("첫 줄\n\n둘째 줄") },
                    { QStringLiteral("### 성질"), QStringLiteral("성질 글") } } } },
        { "a blank introduction gives no part; a last-line sub heading an empty one",
            QStringLiteral("## 극한\n \u3000\n### 정의\n글\n### 끝"),
            { QStringLiteral("## 극한"),
                { { QStringLiteral("### 정의"), QStringLiteral("글") }, { QStringLiteral("### 끝"), QString() } } } },
        { "fenced sub headings stay in the text", QStringLiteral("## 코드\n```\n### 안\n```\n### 밖\n글"),
            { QStringLiteral("## 코드"),
                { { none, QStringLiteral("```\n### 안\n```") },
                    { QStringLiteral("### 밖"), QStringLiteral("글") } } } },
        { "the right-trim takes U+FEFF too", QStringLiteral("## 극한\ufeff\n본문\ufeff"),
            { QStringLiteral("## 극한"), { { none, QStringLiteral("본문") } } } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(NoteEditService::splitBlock(c.chunk), c.expected) << c.name;
}

TEST(NoteSplit, CarriageReturnsLeaveHeadingsAndPartEdgesOnly)
{
    const NoteDoc doc = NoteEditService::splitMajors(notesFixture("crlf.md"));
    EXPECT_EQ(doc.preamble, QStringLiteral("머리말\r\n\r\n"));
    // The chunks are indexed below, so the test has to stop here if their number is wrong. They
    // still carry their carriage returns; splitBlock removes those at the ends of headings and
    // parts and leaves the one between "첫 줄" and "둘째 줄".
    ASSERT_EQ(doc.majors.size(), 2);
    const MajorBlock expectedFirst { QStringLiteral("## 1. 극한"),
        { { none, QStringLiteral("도입 문단") }, { QStringLiteral("### 정의"), QStringLiteral("첫 줄\r\n둘째 줄") },
            { QStringLiteral("### 빈 소제목"), QString() } } };
    EXPECT_EQ(NoteEditService::splitBlock(doc.majors[0]), expectedFirst);
    const MajorBlock expectedSecond { QStringLiteral("## 2. 연속"),
        { { QStringLiteral("### 성질"), QStringLiteral("끝") } } };
    EXPECT_EQ(NoteEditService::splitBlock(doc.majors[1]), expectedSecond);
}

TEST(NoteSplit, CopiesChangeOnlyTheirPartsText)
{
    const MajorBlock block { QStringLiteral("## 극한"),
        { { none, QStringLiteral("도입") }, { QStringLiteral("### 정의"), QStringLiteral("옛 글") } } };
    // withPartBody returns a changed copy, so callers must use the result; the block it is called
    // on keeps its old text, and the part keeps its heading.
    const MajorBlock edited = block.withPartBody(1, QStringLiteral("새 글"));
    EXPECT_EQ(edited.parts[1], (NotePart { QStringLiteral("### 정의"), QStringLiteral("새 글") }));
    EXPECT_EQ(edited.parts[0], block.parts[0]);
    EXPECT_EQ(block.parts[1].text, QStringLiteral("옛 글"));
}

TEST(NoteBoxes, AMajorsBoxIsTheOnePairedWithItsStart)
{
    // The boxes lie 0.99 s, 1.0 s and 0 s from the majors at 10.0, 20.0 and 30.0, and only
    // distances below one second pair. The third box does pair with its major, but its text is
    // nothing but white space, so it counts as no box.
    const QList<tavoni::CoreBox> boxes { { 10.99, QStringLiteral("  첫 상자\n") },
        { 21.0, QStringLiteral("둘째 상자") }, { 30.0, QStringLiteral(" \n\u3000") } };
    const QList<std::optional<double>> starts { 10.0, 20.0, 30.0, none };
    const struct
    {
        int major;
        std::optional<QString> expected;
    } cases[] = {
        { 0, QStringLiteral("  첫 상자\n") }, // 0.99 s away, kept as written
        { 1, none }, // 1.0 s away is too far
        { 2, none }, // a blank box
        { 3, none }, // a major without a start
        { 4, none },
        { -1, none },
    };
    for (const auto &c : cases)
        EXPECT_EQ(NoteEditService::boxMdForMajor(boxes, starts, c.major), c.expected) << c.major;
}

} // namespace
