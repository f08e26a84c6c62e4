/*
 * Feeds short Markdown sources to parseMarkdownBlocks and checks the flat list of blocks that
 * comes back. Nesting from lists and quotes is not kept as a tree; it survives as numbers on a
 * block, such as indent, listDepth and quoteDepth. Inline content arrives as runs, which textOf
 * joins for comparison, while code blocks and tables carry their content in fields of their own.
 * The profile decides heading levels and visibility, and the tests that pass none use the note
 * profile.
 */
#include "app/widgets/markdown/markdown_blocks.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using Kind = MarkdownBlockKind;

QList<MarkdownBlock> blocksOf(const char *markdown, MarkdownProfile profile = MarkdownProfile::note(0))
{
    return parseMarkdownBlocks(QString::fromUtf8(markdown), profile);
}

QString textOf(const MarkdownBlock &block)
{
    return plainTextOf(block.runs);
}

// In a book profile the second argument hides level 3 headings and the third turns level 2 into
// level 3. A hidden heading still takes its place in the list, so the size stays 2 for the three
// profiles.
TEST(MarkdownBlocksTest, HeadingLevelsFollowTheKindOfText)
{
    struct Case
    {
        MarkdownProfile profile;
        int level2;
        bool level3Hidden;
    };
    const Case cases[] = {
        { MarkdownProfile::note(0), 2, false },
        { MarkdownProfile::book(0, false, true), 3, false },
        { MarkdownProfile::book(0, true, false), 2, true },
    };
    for (const Case &c : cases) {
        const QList<MarkdownBlock> blocks = blocksOf("## 개요\n\n### 소제목", c.profile);
        ASSERT_EQ(blocks.size(), 2);
        EXPECT_EQ(blocks[0].headingLevel, c.level2);
        EXPECT_EQ(textOf(blocks[0]), QStringLiteral("개요"));
        EXPECT_EQ(blocks[1].hidden, c.level3Hidden);
    }
}

// Leading spaces decide the look, not list nesting: under CommonMark the third line is still a
// sibling of the second, whose text starts at column 3, yet its two spaces make it hollow. One
// space changes nothing, two give an indent of 18 and six give 20.
TEST(MarkdownBlocksTest, LeadingSpacesMakeBulletsHollowAndBlocksHangIn)
{
    const QList<MarkdownBlock> blocks = blocksOf("- 하나\n - 둘\n  - 셋\n      - 넷");
    ASSERT_EQ(blocks.size(), 4);
    EXPECT_EQ(blocks[0].kind, Kind::bullet);
    EXPECT_FALSE(blocks[0].hollow);
    EXPECT_FALSE(blocks[1].hollow);
    EXPECT_EQ(blocks[1].indent, 0);
    EXPECT_TRUE(blocks[2].hollow);
    EXPECT_EQ(blocks[2].indent, 18);
    EXPECT_EQ(blocks[3].indent, 20);
    EXPECT_EQ(textOf(blocks[3]), QStringLiteral("넷"));

    // Markdown itself drops up to three spaces before a paragraph, so the indent has to be taken
    // from the source line.
    const QList<MarkdownBlock> paragraph = blocksOf("  들여 쓴 문단");
    ASSERT_EQ(paragraph.size(), 1);
    EXPECT_EQ(paragraph[0].indent, 18);
}

TEST(MarkdownBlocksTest, NumberedItemsCountFromTheirStart)
{
    // The first number comes from the source, so a list may start at 3 and its next item is 4. The
    // blank line and the new start still give a third block.
    const QList<MarkdownBlock> blocks = blocksOf("3. 셋\n4. 넷\n\n1. 다시");
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[0].number, 3);
    EXPECT_EQ(blocks[1].number, 4);
    EXPECT_EQ(blocks[0].kind, Kind::numbered);
}

TEST(MarkdownBlocksTest, InlineStylesLinksAndCodeBecomeRuns)
{
    const QList<MarkdownBlock> blocks = blocksOf("**굵게** *기울임* ~~취소~~ `코드` [링크](https://a.kr)");
    ASSERT_EQ(blocks.size(), 1);
    const InlineRuns &runs = blocks[0].runs;
    // Finds a run by its exact text, so a run that was split or merged with its neighbour counts
    // as missing. The failure is recorded without ending the test, and the empty style returned
    // then fails the caller's comparison too.
    const auto styleOf = [&runs](const QString &text) {
        for (const InlineRun &run : runs) {
            if (run.text == text)
                return run.style;
        }
        ADD_FAILURE() << "no run " << text.toStdString();
        return InlineStyle();
    };
    EXPECT_EQ(styleOf(QStringLiteral("굵게")), InlineStyle(InlineStyleFlag::bold));
    EXPECT_EQ(styleOf(QStringLiteral("기울임")), InlineStyle(InlineStyleFlag::italic));
    EXPECT_EQ(styleOf(QStringLiteral("취소")), InlineStyle(InlineStyleFlag::strikethrough));
    EXPECT_EQ(styleOf(QStringLiteral("코드")), InlineStyle(InlineStyleFlag::code));
    EXPECT_EQ(runs.last().link, QStringLiteral("https://a.kr"));
    EXPECT_EQ(runs.last().text, QStringLiteral("링크"));
}

// The target is routed as the reader means it: what the source escapes is not part of the address.
TEST(MarkdownBlocksTest, ALinkTargetIsDecodedBeforeItIsRouted)
{
    const struct
    {
        const char *source;
        const char *link;
    } cases[] = {
        { "[a](https://a.kr/?x=1&amp;y=2)", "https://a.kr/?x=1&y=2" },
        { "[a](https://a.kr/a\\_b\\*c)", "https://a.kr/a_b*c" },
        { "[a](<https://a.kr/&#65;&#x42;>)", "https://a.kr/AB" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        const QList<MarkdownBlock> blocks = blocksOf(c.source);
        ASSERT_EQ(blocks.size(), 1);
        ASSERT_FALSE(blocks[0].runs.isEmpty());
        EXPECT_EQ(blocks[0].runs.last().link, QString::fromUtf8(c.link));
    }
}

TEST(MarkdownBlocksTest, HtmlAndImagesStayText)
{
    // Raw HTML is kept letter for letter as text, and an image leaves just its alternative text,
    // so neither can load a picture.
    const QList<MarkdownBlock> blocks = blocksOf("<img src=\"https://a.kr/x.png\"> 와 ![대체 글](https://a.kr/y.png)");
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(textOf(blocks[0]), QStringLiteral("<img src=\"https://a.kr/x.png\"> 와 대체 글"));
}

// Plain Markdown would read the backslash before a bracket as an escape and drop it, so TeX has to
// be kept out of that step. Run 0 is the text before the formula, which puts the formula at index
// 1 with its delimiters included. Code keeps the same characters without that help, and a fenced
// block keeps its final newline.
TEST(MarkdownBlocksTest, TexKeepsItsSourceOutsideCode)
{
    const QList<MarkdownBlock> blocks = blocksOf("식 \\(x^2\\) 과 `\\(y\\)` 그리고 \\[a_1\\]\n\n```\n\\(z\\)\n```");
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(textOf(blocks[0]), QStringLiteral("식 \\(x^2\\) 과 \\(y\\) 그리고 \\[a_1\\]"));
    EXPECT_EQ(blocks[0].runs[1].style, InlineStyle(InlineStyleFlag::math));
    EXPECT_EQ(blocks[0].runs[1].text, QStringLiteral("\\(x^2\\)"));
    EXPECT_EQ(blocks[1].kind, Kind::code);
    EXPECT_EQ(blocks[1].code, QStringLiteral("\\(z\\)\n"));
}

// The header counts as row 0, so two body rows make three. The first body row has one cell in the
// source and is filled up to two, which lets callers index a row by column without checking its
// length.
TEST(MarkdownBlocksTest, TablesGetEveryRowTheFullColumnCount)
{
    const QList<MarkdownBlock> blocks = blocksOf("| 이름 | 값 |\n|:---:|---:|\n| 가 |\n| 나 | 2 |");
    ASSERT_EQ(blocks.size(), 1);
    const MarkdownBlock &table = blocks[0];
    EXPECT_EQ(table.kind, Kind::table);
    EXPECT_EQ(table.columnAlignments, (QList<Qt::Alignment> { Qt::AlignHCenter, Qt::AlignRight }));
    ASSERT_EQ(table.rows.size(), 3);
    EXPECT_TRUE(table.rows[0].header);
    EXPECT_FALSE(table.rows[1].header);
    for (const MarkdownTableRow &row : table.rows)
        EXPECT_EQ(row.cells.size(), 2);
    EXPECT_EQ(plainTextOf(table.rows[2].cells[1]), QStringLiteral("2"));
}

TEST(MarkdownBlocksTest, ShortDelimiterRowsStillMakeTablesOutsideCode)
{
    // Two dashes, or one dash between colons, are enough for a delimiter row, and a column without
    // colons aligns left. Inside the fence the same kind of row must come out unchanged, so
    // nothing done to delimiter rows may touch code.
    const QList<MarkdownBlock> blocks = blocksOf("| 가 | 나 |\n|--|:-:|\n| 1 | 2 |\n\n```\n| a |\n|-|\n```");
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].kind, Kind::table);
    EXPECT_EQ(blocks[0].columnAlignments, (QList<Qt::Alignment> { Qt::AlignLeft, Qt::AlignHCenter }));
    EXPECT_EQ(blocks[1].code, QStringLiteral("| a |\n|-|\n"));
}

TEST(MarkdownBlocksTest, QuotesAndLooseItemsFlattenWithTheirDepth)
{
    // The second paragraph of the loose item becomes a paragraph block with listDepth 1 rather
    // than another bullet, so it can line up under its item without a marker.
    const QList<MarkdownBlock> blocks = blocksOf("> 인용\n\n- 항목\n\n  이어지는 문단\n\n---");
    ASSERT_EQ(blocks.size(), 4);
    EXPECT_EQ(blocks[0].quoteDepth, 1);
    EXPECT_EQ(blocks[1].kind, Kind::bullet);
    EXPECT_EQ(textOf(blocks[1]), QStringLiteral("항목"));
    EXPECT_EQ(blocks[2].kind, Kind::paragraph);
    EXPECT_EQ(blocks[2].listDepth, 1);
    EXPECT_EQ(blocks[3].kind, Kind::rule);
}

} // namespace
} // namespace tavoni
