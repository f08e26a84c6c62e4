/*
 * Checks the Markdown that leaves the application: numbered headings, a lecture script by major
 * heading, note sections with their summary box, the card copied from one box, and the hand-over
 * to the clipboard. The conversions are static functions from values to text, so the tables
 * compare whole strings, down to the last line break. Heading numbers have the form "2." and
 * "2-1." throughout, and lines inside fenced code never count as headings. The clipboard tests
 * await a task, and a failure has to come out of that task as a MessageError.
 */
#include "app/core/message_error.h"
#include "app/services/export/clipboard.h"
#include "app/services/export/export_service.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_clipboard.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QList>

#include <optional>
#include <utility>

namespace {

using tavoni::ExportService;
using tavoni::Major;
using tavoni::MessageError;
using tavoni::NoteSection;
using tavoni::ScriptSegment;
using tavoni::Subsection;

// Only "##" lines count here: a single major gives no contents however many sub headings it has.
TEST(NeedsToc, OnlyMoreThanOneMajorHeadingMakesContents)
{
    const struct
    {
        const char *name;
        QString text;
        bool needed;
    } cases[] = {
        { "two majors", QStringLiteral("## 하나\n본문\n## 둘\n"), true },
        { "one major with sub headings", QStringLiteral("## 하나\n### 가\n### 나\n"), false },
        { "a second major inside fenced code does not count", QStringLiteral("## 하나\n```\n## 둘\n```\n"), false },
        { "no headings", QStringLiteral("본문"), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExportService::needsToc(c.text), c.needed);
    }
}

// Two counters run down the text: "##" raises the major and resets the sub count, "###" raises the
// sub count under the current major. A heading needs its marks at the start of the line and a
// blank after them; anything else is copied unchanged. U+2028 ends a line as well, so the "##"
// after it is numbered.
TEST(NumberHeadings, MajorsAndSubHeadingsCountOnFromStartMajor)
{
    const struct
    {
        const char *name;
        QString text;
        // The major count before the first line. With 2, an early "###" becomes 2-1 and the first
        // "##" becomes 3.
        int startMajor;
        QString numbered;
    } cases[] = {
        { "majors count, sub headings restart under each",
            QStringLiteral("## 개요\n본문\n### 정의\n### 예\n## 응용\n### 사례"), 0,
            QStringLiteral("## 1. 개요\n본문\n### 1-1. 정의\n### 1-2. 예\n## 2. 응용\n### 2-1. 사례") },
        { "a sub heading before any major carries the start", QStringLiteral("### 들어가며\n## 본론\n### 하나"), 0,
            QStringLiteral("### 0-1. 들어가며\n## 1. 본론\n### 1-1. 하나") },
        { "start offsets majors and early sub headings", QStringLiteral("### 가\n## 셋\n### 나\n## 넷"), 2,
            QStringLiteral("### 2-1. 가\n## 3. 셋\n### 3-1. 나\n## 4. 넷") },
        { "the blanks after the marks stay", QStringLiteral("##\t탭\n##   여백"), 0,
            QStringLiteral("##\t1. 탭\n##   2. 여백") },
        { "headings inside fenced code are left alone", QStringLiteral("## 하나\n```\n## 코드\n### 코드\n```\n### 둘"),
            0, QStringLiteral("## 1. 하나\n```\n## 코드\n### 코드\n```\n### 1-1. 둘") },
        { "lines that are no headings are copied", QStringLiteral("#### 넷\n###다섯\n##여섯\n ## 일곱\n# 하나"), 0,
            QStringLiteral("#### 넷\n###다섯\n##여섯\n ## 일곱\n# 하나") },
        { "line breaks are kept as they are", QStringLiteral("## 하나\r\n### 둘\r\n\r\n끝\u2028## 셋"), 0,
            QStringLiteral("## 1. 하나\r\n### 1-1. 둘\r\n\r\n끝\u2028## 2. 셋") },
        { "empty text", QString(), 0, QString() },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExportService::numberHeadings(c.text, c.startMajor), c.numbered) << c.name;
}

// The number goes between the opening run of emoji, with the blanks in and after it, and the first
// other character. No blank is put in where the title had none, and an emoji further back does not
// move the number.
TEST(NumberHeadings, EmojiOpeningATitleStayBeforeTheNumber)
{
    const struct
    {
        QString heading;
        QString numbered;
    } cases[] = {
        { QStringLiteral("## 📘 미분"), QStringLiteral("## 📘 1. 미분") },
        { QStringLiteral("## 📘미분"), QStringLiteral("## 📘1. 미분") },
        // A warning sign with its variation selector, then a second emoji: one run.
        { QStringLiteral("## \u26a0\ufe0f 🔥 주의"), QStringLiteral("## \u26a0\ufe0f 🔥 1. 주의") },
        { QStringLiteral("## ★ 별"), QStringLiteral("## ★ 1. 별") },
        { QStringLiteral("## ⬛ 상자"), QStringLiteral("## ⬛ 1. 상자") },
        { QStringLiteral("## 미분 📘"), QStringLiteral("## 1. 미분 📘") },
        // An arrow is no emoji.
        { QStringLiteral("## → 화살표"), QStringLiteral("## 1. → 화살표") },
        { QStringLiteral("### ✅ 확인"), QStringLiteral("### ✅ 0-1. 확인") },
    };
    // Without a second argument counting starts at 0, hence the 0-1 of the last case.
    for (const auto &c : cases)
        EXPECT_EQ(ExportService::numberHeadings(c.heading), c.numbered);
}

/// Three majors: the first two with subsections (two of them starting together), the last without.
struct ScriptFixture
{
    // The number before a subsection's title is its start in seconds. The first one starts at 5,
    // after the first segment, and both of the second major start at 120; these are the two edge
    // cases the script tests rely on.
    QList<Major> majors {
        { QStringLiteral("도입"), 0, { { 1, 5, QStringLiteral("배경") }, { 2, 60, QStringLiteral("목표") } } },
        { QStringLiteral("본론"), 120, { { 3, 120, QStringLiteral("정의") }, { 4, 120, QStringLiteral("예제") } } },
        { QStringLiteral("정리"), 200, {} },
    };
    // The second number of a segment is its start in seconds, from which its time mark is made: 65
    // gives [01:05]. A segment belongs to the last subsection that starts no later than it does,
    // so 65 falls to the one at 60 and not to the one at 120.
    QList<ScriptSegment> segments {
        { 1, 0, 4, QStringLiteral("인사"), {} },
        { 2, 30, 50, QStringLiteral("배경 설명"), {} },
        { 3, 65, 100, QStringLiteral("목표 설명"), {} },
        { 4, 120, 125, QStringLiteral("정의 시작"), {} },
        { 5, 130, 190, QStringLiteral("예제 풀이"), {} },
        { 6, 200, 230, QStringLiteral("마무리"), {} },
    };
};

TEST(ScriptMajorToMarkdown, AMajorListsItsSubsectionsWithTheirLinesNumberedByPosition)
{
    const ScriptFixture script;
    const struct
    {
        // Index into the majors, and one less than the number in the heading.
        int position;
        QString markdown;
    } cases[] = {
        // The segment before every subsection opens the first one.
        { 0,
            QStringLiteral("## 1. 도입\n\n"
                           "### 1-1. 배경\n\n**[00:00]** 인사\n**[00:30]** 배경 설명\n\n"
                           "### 1-2. 목표\n\n**[01:05]** 목표 설명\n") },
        // Two subsections start together: the later one takes the lines, the earlier stays empty. A major without
        // subsections after it owns none, so its time goes to the last subsection before it.
        { 1,
            QStringLiteral("## 2. 본론\n\n"
                           "### 2-1. 정의\n\n\n"
                           "### 2-2. 예제\n\n**[02:00]** 정의 시작\n**[02:10]** 예제 풀이\n**[03:20]** 마무리\n") },
        { 2, QStringLiteral("## 3. 정리\n") },
    };
    for (const auto &c : cases) {
        // All majors and segments are passed, not just those of one major: where its last
        // subsection ends depends on the next subsection, which may belong to a later major.
        EXPECT_EQ(
            ExportService::scriptMajorToMarkdown(script.majors[c.position], c.position, script.majors, script.segments),
            c.markdown)
            << "position " << c.position;
    }
}

// Numbers and lines appear only if some major has subsections. The third major above has none and
// is still numbered 3, because others do; here every list is empty, so the number goes too and no
// segment is copied.
TEST(ScriptMajorToMarkdown, WithoutAnySubsectionsOnlyTheBareHeadingIsCopied)
{
    ScriptFixture script;
    for (Major &major : script.majors)
        major.subsections.clear();
    EXPECT_EQ(ExportService::scriptMajorToMarkdown(script.majors[1], 1, script.majors, script.segments),
        QStringLiteral("## 본론\n"));
}

// The heading line is taken off the text, the quoted box is set under it, and the rest follows
// after one empty line. Empty lines that stood between heading and text are dropped, so the result
// has the same spacing whether the text had them or not. Items are matched to sub headings by
// count alone, not by their titles.
TEST(SectionToMarkdown, TheBoxIsQuotedUnderTheHeadingAndItsItemsFollowTheSubHeadings)
{
    // Three sub headings against three items: the counts agree, so **1.** turns into **3-1.** and
    // so on. The case with two items breaks the match and leaves the numbers as they were.
    const QString section = QStringLiteral("## 3. 미분\n\n도입\n### 3-1. 정의\n### 3-2. 예\n### 3-3. 응용");
    const QString threeItems = QStringLiteral("**1.** 정의\n**2.** 예\n**3.** 응용");
    const QString renumbered = QStringLiteral("> **3-1.** 정의\n> **3-2.** 예\n> **3-3.** 응용");
    // The bare ">" keeps the label a paragraph of its own within the same quote. The PDF blocks
    // recognise a key point box by this label line.
    const QString label = QStringLiteral("> **핵심 요약**\n>\n");
    const QString intro = QStringLiteral("도입\n### 3-1. 정의\n### 3-2. 예\n### 3-3. 응용");
    const struct
    {
        const char *name;
        QString text;
        // No value and a blank string lead to the same result: the text is returned untouched,
        // including its last line break or the lack of one.
        std::optional<QString> box;
        // The number put before the item numbers. 0 stands for no major, and then the items keep
        // their own numbers.
        int major;
        QString markdown;
    } cases[] = {
        { "without a box the text stays as it is", section + u'\n', std::nullopt, 3, section + u'\n' },
        { "a blank box counts as none", section, QStringLiteral(" \n "), 3, section },
        { "items matching the sub headings take the major's number", section, threeItems, 3,
            QStringLiteral("## 3. 미분\n\n") + label + renumbered + QStringLiteral("\n\n") + intro },
        { "with major 0 the items keep their numbers", section, threeItems, 0,
            QStringLiteral("## 3. 미분\n\n") + label + QStringLiteral("> **1.** 정의\n> **2.** 예\n> **3.** 응용\n\n")
                + intro },
        { "a different count of items keeps their numbers", section, QStringLiteral("**1.** 정의\n**2.** 예"), 3,
            QStringLiteral("## 3. 미분\n\n") + label + QStringLiteral("> **1.** 정의\n> **2.** 예\n\n") + intro },
        { "a sub heading in fenced code is not counted",
            QStringLiteral("## 2. 적분\n### 2-1. 가\n```\n### 코드\n```\n### 2-2. 나"),
            QStringLiteral("**1.** 가\n**2.** 나"), 2,
            QStringLiteral("## 2. 적분\n\n") + label
                + QStringLiteral("> **2-1.** 가\n> **2-2.** 나\n\n### 2-1. 가\n```\n### 코드\n```\n### 2-2. 나") },
        { "a heading alone is followed by the quote only", QStringLiteral("## 1. 개요"), QStringLiteral("요점"), 1,
            QStringLiteral("## 1. 개요\n\n") + label + QStringLiteral("> 요점") },
        { "the box is trimmed and its empty lines quoted bare", QStringLiteral("## 1. 개요\n본문"),
            QStringLiteral("\n 첫째\n\n둘째  \n\n"), 1,
            QStringLiteral("## 1. 개요\n\n") + label + QStringLiteral("> 첫째\n>\n> 둘째\n\n본문") },
        { "text without a heading follows the quote", QStringLiteral("들어가며\n### 가"), QStringLiteral("요점"), 0,
            label + QStringLiteral("> 요점\n\n들어가며\n### 가") },
    };
    for (const auto &c : cases) {
        NoteSection s;
        s.text = c.text;
        s.boxMd = c.box;
        EXPECT_EQ(ExportService::sectionToMarkdown(s, c.major), c.markdown) << c.name;
    }
}

// The fields follow the order of the arguments, box, title, lead, while the output runs title,
// lead, box. The text ends with exactly one line break whichever of the parts are blank. The title
// line is written even for an empty title, so "# " stays on top.
TEST(CoreBoxCopyMarkdown, TheLectureTitleHeadsTheCardsLeadAndBoxApartByEmptyLines)
{
    const struct
    {
        const char *name;
        QString box;
        QString title;
        QString lead;
        QString markdown;
    } cases[] = {
        { "title, lead and box", QStringLiteral("**2-1.** 정의\n본문"), QStringLiteral("미적분"),
            QStringLiteral("## 2. 미분"), QStringLiteral("# 미적분\n\n## 2. 미분\n\n**2-1.** 정의\n본문\n") },
        { "a blank lead is left out with its empty line", QStringLiteral("요점"), QStringLiteral("미적분"),
            QStringLiteral(" \n\t"), QStringLiteral("# 미적분\n\n요점\n") },
        { "lead and box are trimmed, the box's inner empty lines kept", QStringLiteral("\n  첫째\n\n둘째 \n\n"),
            QStringLiteral("강의"), QStringLiteral("  ## 1. 개요  \n"),
            QStringLiteral("# 강의\n\n## 1. 개요\n\n첫째\n\n둘째\n") },
        { "a lecture not found gives an empty title", QStringLiteral("요점"), QString(), QStringLiteral("## 1. 개요"),
            QStringLiteral("# \n\n## 1. 개요\n\n요점\n") },
        { "a blank box ends on the lead with one line break", QStringLiteral("  "), QStringLiteral("강의"),
            QStringLiteral("## 1. 개요"), QStringLiteral("# 강의\n\n## 1. 개요\n") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExportService::coreBoxCopyMarkdown(c.box, c.title, c.lead), c.markdown) << c.name;
}

// The fake keeps each text it accepts until a failure is set; from then on the awaited task throws
// that exception.
TEST(CopyToClipboard, TheTextReachesTheClipboardAndItsFailureTheCaller)
{
    tavoni::test::FakeClipboard clipboard;
    tavoni::test::await(ExportService::copyToClipboard(clipboard, QStringLiteral("## 1. 도입\n")));
    EXPECT_EQ(clipboard.texts, QStringList { QStringLiteral("## 1. 도입\n") });

    clipboard.failure = std::make_exception_ptr(MessageError(QStringLiteral("막힘")));
    EXPECT_THROW(tavoni::test::await(ExportService::copyToClipboard(clipboard, QStringLiteral("다시"))), MessageError);
    // Still the one text from before: the failed copy left nothing behind.
    EXPECT_EQ(clipboard.texts.size(), 1);
}

// The real clipboard reports its failure through the task and with the same type as the fake
// above, so a caller needs only one handler.
TEST(CopyToClipboard, TheDesktopClipboardFailsWithoutAGraphicalApplication)
{
    // This executable runs a plain core application: asking Qt for its clipboard here would end the process.
    tavoni::QtClipboard clipboard;
    EXPECT_THROW(tavoni::test::await(clipboard.setText(QStringLiteral("글"))), MessageError);
}

} // namespace
