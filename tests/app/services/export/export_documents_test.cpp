/*
 * Checks the Markdown that ExportService builds from a lecture's script, detail notes, core boxes
 * and summary. The documents share a header with the title and a line of date, duration and
 * source; the body follows after an empty line. Expected texts are compared whole, so blank lines
 * and the final line break count as well. Headings are numbered by section and, below that, by
 * section and position, as in 2-1.
 */
#include "app/core/formatters.h"
#include "app/services/export/export_service.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QList>

namespace {

using tavoni::CoreBox;
using tavoni::ExportMeta;
using tavoni::ExportService;
using tavoni::Major;
using tavoni::ScriptSegment;
using tavoni::Subsection;
namespace time = tavoni::time;

// Noon UTC, so the date reads the same in every zone the tests run in.
const time::Instant kCreated = time::Instant::fromSeconds(1772884800);

// With the defaults the line under the title holds the date alone, which keeps the body tests free
// of duration and source.
ExportMeta meta(qint64 duration = 0, std::optional<QString> source = std::nullopt)
{
    return { kCreated, duration, QStringLiteral("미적분"), std::move(source) };
}

// Uses the app's own formatter, so these tests do not depend on how a date is written.
QString date()
{
    return tavoni::formatters::date(kCreated);
}

TEST(ExportHeader, TheMetaLineJoinsDateDurationAndSourceOnlyWhenPresent)
{
    // The duration is in seconds: 5400 is 90 minutes and reads as 1시간 30분. Zero is left out.
    const struct
    {
        const char *name;
        ExportMeta meta;
        QString header;
    } cases[] = {
        { "no duration, no source: the date alone", meta(), QStringLiteral("# 미적분\n\n") + date() + u'\n' },
        { "an empty source is none", meta(0, QString()), QStringLiteral("# 미적분\n\n") + date() + u'\n' },
        { "all three", meta(5400, QStringLiteral("https://v.example/1")),
            QStringLiteral("# 미적분\n\n") + date()
                + QStringLiteral(" · 1시간 30분 · 출처: [원본 강의](https://v.example/1)\n") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExportService::header(c.meta), c.header) << c.name;
}

struct ScriptCase
{
    // The second number of a subsection is its start in seconds. The last two both start at 120 to
    // test the tie.
    QList<Major> majors {
        { QStringLiteral("도입"), 0, { { 1, 10, QStringLiteral("배경") }, { 2, 60, QStringLiteral("목표") } } },
        { QStringLiteral("본론"), 120, { { 3, 120, QStringLiteral("정의") }, { 4, 120, QStringLiteral("예제") } } },
    };
    // The line at 65 falls between the starts 60 and 120, so it goes to 1-2 and is stamped 01:05.
    // The one at 125 is stamped 02:05 and goes to 2-2, which leaves 2-1 as a heading without
    // lines.
    QList<ScriptSegment> segments {
        { 1, 0, 4, QStringLiteral("인사"), {} },
        { 2, 65, 100, QStringLiteral("목표 설명"), {} },
        { 3, 125, 130, QStringLiteral("정의 시작"), {} },
    };
};

TEST(ScriptToMarkdown, SegmentsGoUnderTheirSubsectionsAndTheHeadingsAreNumbered)
{
    const ScriptCase script;
    // The segment before every subsection opens the first one; of two subsections starting together the later one
    // takes the lines.
    EXPECT_EQ(ExportService::scriptToMarkdown(meta(), script.majors, script.segments),
        QStringLiteral("# 미적분\n\n") + date()
            + QStringLiteral("\n\n"
                             "## 1. 도입\n\n"
                             "### 1-1. 배경\n\n**[00:00]** 인사\n\n"
                             "### 1-2. 목표\n\n**[01:05]** 목표 설명\n\n"
                             "## 2. 본론\n\n"
                             "### 2-1. 정의\n\n\n"
                             "### 2-2. 예제\n\n**[02:05]** 정의 시작\n"));
}

TEST(ScriptToMarkdown, WithoutSubsectionsTheScriptIsAFlatListWithoutHeadings)
{
    ScriptCase script;
    // The majors themselves stay, so this shows that majors without subsections give no headings
    // either.
    for (Major &major : script.majors)
        major.subsections.clear();
    const QString markdown = ExportService::scriptToMarkdown(meta(), script.majors, script.segments);
    EXPECT_EQ(markdown,
        QStringLiteral("# 미적분\n\n") + date()
            + QStringLiteral("\n\n**[00:00]** 인사\n**[01:05]** 목표 설명\n**[02:05]** 정의 시작\n"));
    EXPECT_FALSE(markdown.contains(QStringLiteral("##")));
}

// The major titles equal the second-level headings of the notes, which lets the notes be split by
// major. The text before the first heading belongs to none of them.
struct NotesCase
{
    QList<Major> majors {
        { QStringLiteral("개요"), 0, {} },
        { QStringLiteral("미분"), 100, {} },
    };
    QString notes = QStringLiteral("들어가며\n\n## 개요\n개요 본문\n\n## 미분\n### 정의\n### 예\n### 응용\n");
    // Three items, as many as the third-level headings under 미분; the renumbering of a box depends
    // on that match.
    QString threeItems = QStringLiteral("**1.** 정의\n**2.** 예\n**3.** 응용");
};

TEST(DetailNotesToMarkdown, SectionsCarryTheirBoxesAndNumbersThePreambleStaysBare)
{
    const NotesCase notes;
    // A box belongs to the major whose start equals its number, here 0 or 100. With three items
    // for three sub headings, 1 becomes 2-1; with two items the numbers stay 1 and 2. A section
    // without a box gets no quote, and its body follows the heading directly.
    const struct
    {
        const char *name;
        QList<CoreBox> boxes;
        QString body;
    } cases[] = {
        { "items matching the sub headings read as the major's",
            { { 0, QStringLiteral("개요 요점") }, { 100, notes.threeItems } },
            QStringLiteral("들어가며\n\n"
                           "## 1. 개요\n\n> **핵심 요약**\n>\n> 개요 요점\n\n개요 본문\n\n"
                           "## 2. 미분\n\n> **핵심 요약**\n>\n> **2-1.** 정의\n> **2-2.** 예\n> **2-3.** 응용\n\n"
                           "### 2-1. 정의\n### 2-2. 예\n### 2-3. 응용\n") },
        { "a different count keeps the box's own numbers", { { 100, QStringLiteral("**1.** 정의\n**2.** 예") } },
            QStringLiteral("들어가며\n\n"
                           "## 1. 개요\n개요 본문\n\n"
                           "## 2. 미분\n\n> **핵심 요약**\n>\n> **1.** 정의\n> **2.** 예\n\n"
                           "### 2-1. 정의\n### 2-2. 예\n### 2-3. 응용\n") },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ExportService::detailNotesToMarkdown(meta(), notes.majors, c.boxes, notes.notes),
            QStringLiteral("# 미적분\n\n") + date() + QStringLiteral("\n\n") + c.body)
            << c.name;
    }
}

TEST(DetailNotesToMarkdown, NotesThatDoNotSplitAreNumberedWholeWithoutQuotes)
{
    // The headings are numbered even without majors, by counting them in the text, and the box is
    // left out.
    const NotesCase notes;
    // Without majors the notes stay one text, and a box has no section to sit under.
    EXPECT_EQ(ExportService::detailNotesToMarkdown(meta(), {}, { { 0, notes.threeItems } }, notes.notes),
        QStringLiteral("# 미적분\n\n") + date()
            + QStringLiteral(
                "\n\n들어가며\n\n## 1. 개요\n개요 본문\n\n## 2. 미분\n### 2-1. 정의\n### 2-2. 예\n### 2-3. 응용\n"));
}

TEST(CoreBoxesToMarkdown, BoxesStandUnderTheirNumberedHeadingsAndBlankBoxesGiveNothing)
{
    const NotesCase notes;
    // The blank first box is skipped with its heading, yet the other keeps number 2, because the
    // number follows the major and not the boxes printed.
    EXPECT_EQ(ExportService::coreBoxesToMarkdown(
                  meta(), notes.majors, { { 0, QStringLiteral("  ") }, { 100, notes.threeItems } }, notes.notes),
        QStringLiteral("# 미적분\n\n") + date()
            + QStringLiteral(
                "\n\n## 2. 미분\n\n> **핵심 요약**\n>\n> **2-1.** 정의\n> **2-2.** 예\n> **2-3.** 응용\n"));
    // If no box has text, the result is nullopt and not a document with only a header.
    EXPECT_EQ(ExportService::coreBoxesToMarkdown(
                  meta(), notes.majors, { { 0, QStringLiteral(" \n ") }, { 100, QString() } }, notes.notes),
        std::nullopt);
    EXPECT_EQ(ExportService::coreBoxesToMarkdown(meta(), notes.majors, {}, notes.notes), std::nullopt);
}

TEST(SummaryToMarkdown, QuestionLinesSplitOnTheRealArrowAndHeadingsTakeTheirCurrentNames)
{
    // A split question loses its list marker and extra blanks, while the line with the ASCII arrow
    // keeps its marker. The empty line added after an answer merges with one already in the text,
    // so 나 and 끝 stand one empty line apart. New names apply to headings only; 자가점검 inside a
    // sentence stays.
    const struct
    {
        const char *name;
        QString summary;
        QString body;
    } cases[] = {
        { "a question line becomes question, answer and an empty line",
            QStringLiteral("- **Q.**  극한이란?  →  **A.** 다가가는 값 "),
            QStringLiteral("**Q.** 극한이란?\n**A.** 다가가는 값\n\n") },
        { "the ASCII arrow is not split", QStringLiteral("* **Q.** 극한이란? -> **A.** 값"),
            QStringLiteral("* **Q.** 극한이란? -> **A.** 값\n") },
        { "runs of empty lines collapse to one", QStringLiteral("첫 줄\n\n\n\n둘째 줄\n- **Q.** 가 → **A.** 나\n\n끝"),
            QStringLiteral("첫 줄\n\n둘째 줄\n**Q.** 가\n**A.** 나\n\n끝\n") },
        { "the self-check and map headings are renamed, headings numbered",
            QStringLiteral("## 한 장 지도\n요약\n## 자가 점검\n본문의 자가점검은 그대로"),
            QStringLiteral("## 1. 한눈에\n요약\n## 2. 스스로 점검\n본문의 자가점검은 그대로\n") },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ExportService::summaryToMarkdown(meta(), c.summary),
            QStringLiteral("# 미적분\n\n") + date() + QStringLiteral("\n\n") + c.body)
            << c.name;
    }
}

} // namespace
