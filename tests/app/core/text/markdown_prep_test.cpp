/*
 * Checks the text rewriting applied to Markdown and titles, each function fed literal input and
 * compared with the exact output. Heading emoji and blank lines under subheadings are handled by
 * separate functions, so their cases never depend on each other. Page mentions are tested with a
 * label table whose printed numbers differ from the PDF numbers, which shows that a link displays
 * the label but targets the PDF page. The last tests read a page back from such a link and clean
 * titles.
 */
#include "app/core/text/book_page_ref.h"
#include "app/core/text/markdown_prep.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

/// A table of 200 pages printed two lower than their PDF page numbers (page 12 is labelled 10), page 7 unlabelled.
BookPageTable givenShiftedLabels()
{
    BookPageTable table;
    table.pageCount = 200;
    table.labelSource = QStringLiteral("pdf");
    // Labels are appended in page order, so index 0 belongs to page 1: page 3 gets "1" and page 14
    // gets "12".
    for (int page = 1; page <= 200; ++page)
        table.labels.append(page == 7 ? std::nullopt : std::optional<QString>(QString::number(page - 2)));
    return table;
}

TEST(MarkdownPrepTest, HeadingLinesLoseTheirEmoji)
{
    struct Case
    {
        const char *source;
        const char *prepared;
    };
    // Seven hashes are no heading, so that line keeps its emoji, while a heading-like line inside
    // a code fence still loses it.
    const Case cases[] = {
        { "## 🎯 핵심 정리", "## 핵심 정리" },
        { "### ✅🔥", "### " },
        { "####### 🎯 일곱", "####### 🎯 일곱" },
        { "본문 🎯 그대로\n#  📌제목  ", "본문 🎯 그대로\n# 제목" },
        { "```\n# 🎯 코드 안\n```", "```\n# 코드 안\n```" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(stripHeadingEmoji(u(c.source)), u(c.prepared)) << c.source;
}

TEST(MarkdownPrepTest, BlankLinesAfterSubheadingsVanish)
{
    struct Case
    {
        const char *source;
        bool dropLeading;
        const char *prepared;
    };
    // With the flag set, a subheading that opens the text is dropped along with the blanks around
    // it, but one after "서문" stays. Hashes without a following space and fenced lines are left
    // alone.
    const Case cases[] = {
        { "### 소제목\n\n  \n본문\n\n다음", false, "### 소제목\n본문\n\n다음" },
        { "```\n### 코드\n\n```", false, "```\n### 코드\n\n```" },
        { "\n\n### 처음\n\n본문\n### 나중\n\n끝", true, "본문\n### 나중\n끝" },
        { "서문\n### 소제목\n\n본문", true, "서문\n### 소제목\n본문" },
        { "####잘못\n\n본문", false, "####잘못\n\n본문" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(tightenAfterSubheadings(u(c.source), c.dropLeading), u(c.prepared)) << c.source;
}

TEST(MarkdownPrepTest, PageMentionsBecomeLinksWithThePrintedLabels)
{
    const BookPageTable table = givenShiftedLabels();
    struct Case
    {
        const char *source;
        const char *linked;
    };
    // The table ends at page 200, so 250 stays plain text and "p.12~400" keeps only its valid
    // start. Page 7 has no label and gets a fixed word instead. Code and existing links pass
    // through unchanged.
    const Case cases[] = {
        { "참고 p.12 보기", "참고 [p.10](tavoni-book://page/12) 보기" },
        { "p.12~14", "[p.10~12](tavoni-book://page/12)" },
        { "p. 3, 250", "[p.1](tavoni-book://page/3), 250" },
        { "p.250", "p.250" },
        { "p.7", "[원문](tavoni-book://page/7)" },
        { "`p.12` 그리고 p.12", "`p.12` 그리고 [p.10](tavoni-book://page/12)" },
        { "```\np.12\n```", "```\np.12\n```" },
        { "[p.10](tavoni-book://page/12)", "[p.10](tavoni-book://page/12)" },
        { "p.12~400", "[p.10](tavoni-book://page/12)" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(linkifyBookPages(u(c.source), table), u(c.linked)) << c.source;

    // Without a label source nothing is linked, even though the labels themselves are still in the
    // copy.
    BookPageTable unknown = table;
    unknown.labelSource.clear();
    EXPECT_EQ(linkifyBookPages(u("p.12"), unknown), u("p.12"));
}

TEST(MarkdownPrepTest, PageLinksReadBackTheirPage)
{
    EXPECT_EQ(bookPageFromLink(QStringLiteral("tavoni-book://page/7")), 7);
    EXPECT_EQ(bookPageFromLink(QStringLiteral("tavoni-book://page/seven")), std::nullopt);
    EXPECT_EQ(bookPageFromLink(QStringLiteral("https://page/7")), std::nullopt);
}

TEST(MarkdownPrepTest, TitlesComeOutClean)
{
    EXPECT_EQ(displayTitle(u("## **1. 개요** 📌")), u("1. 개요"));
    EXPECT_EQ(displayTitle(u("  ### 세포   분열")), u("세포 분열"));
    EXPECT_EQ(stripTitleEmoji(u("🎯 목표\t 정리 ")), u("목표 정리"));
}

} // namespace
} // namespace tavoni
