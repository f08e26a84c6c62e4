/*
 * Checks how a book's printed page labels are shown, typed in and found in text. Formatting turns
 * a label into a "p." form and yields nothing for a blank one. Typed input is normalised first and
 * then looked up in a page table, by label before position. Scanning free text yields mentions
 * with their page numbers and their place in the text. Labels are strings such as "iv" while
 * positions count from 1, so the two can differ for the same page.
 */
#include "app/core/text/book_page_ref.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using Pages = QList<int>;

TEST(BookPageRefTest, ShortPageTexts)
{
    EXPECT_EQ(BookPageRef::display(QStringLiteral("   ")), std::nullopt);
    EXPECT_EQ(BookPageRef::display(std::nullopt), std::nullopt);
    EXPECT_EQ(BookPageRef::display(QStringLiteral(" iv ")), QStringLiteral("p.iv"));
    EXPECT_EQ(BookPageRef::displayRange(QStringLiteral("3"), QStringLiteral("5")), QStringLiteral("p.3~5"));
    // The start decides: a blank end falls back to the single page form, but an end without a
    // start shows nothing.
    EXPECT_EQ(BookPageRef::displayRange(QStringLiteral("3"), QStringLiteral("")), QStringLiteral("p.3"));
    EXPECT_EQ(BookPageRef::displayRange(QStringLiteral(""), QStringLiteral("5")), std::nullopt);
}

TEST(BookPageRefTest, HeadsAndThePageBarLabel)
{
    EXPECT_EQ(BookPageRef::chapterHead(QStringLiteral("12")), QStringLiteral("(p.12~)"));
    EXPECT_EQ(BookPageRef::chapterHead(QStringLiteral(" ")), std::nullopt);
    EXPECT_EQ(BookPageRef::sectionHead(QStringLiteral("3"), QStringLiteral("5")), QStringLiteral("(p.3~5)"));
    EXPECT_EQ(BookPageRef::sectionHead(QStringLiteral("3"), std::nullopt), QStringLiteral("(p.3)"));
    EXPECT_EQ(BookPageRef::sectionHead(std::nullopt, QStringLiteral("5")), std::nullopt);
    // The label comes first, then position and page count. A blank label counts as missing and
    // takes the separator with it.
    EXPECT_EQ(BookPageRef::barLabel(12, 300, QStringLiteral("10")), QStringLiteral("p.10 · 12/300"));
    EXPECT_EQ(BookPageRef::barLabel(12, 300, std::nullopt), QStringLiteral("12/300"));
    EXPECT_EQ(BookPageRef::barLabel(12, 300, QStringLiteral("  ")), QStringLiteral("12/300"));
}

TEST(BookPageRefTest, TypedPagesNormaliseAndPreferPrintedLabels)
{
    struct Normalised
    {
        const char *typed;
        const char *normal;
    };
    // Case is folded, outer spaces go, U+00A0 and U+3000 among them, and one leading p is dropped
    // with its full stop. In "pp. 3" just the first p goes, which leaves "p. 3".
    for (const Normalised &c :
        { Normalised { "P. 12 ", "12" }, Normalised { "p12", "12" }, Normalised { "\u00a0p.\u3000XII\u00a0", "xii" },
            Normalised { "pp. 3", "p. 3" }, Normalised { " p. ", "" }, Normalised { "iv", "iv" } }) {
        EXPECT_EQ(BookPageRef::normalizeTyped(QString::fromUtf8(c.typed)), QString::fromUtf8(c.normal)) << c.typed;
    }
    EXPECT_EQ(BookPageRef::typedLabel(QStringLiteral("P. 12 ")), QStringLiteral("p.12"));

    // The printed numbering restarts after two roman pages, so label "2" is on page 4, and the
    // sixth page has no label at all.
    BookPageTable table;
    table.pageCount = 6;
    table.labelSource = QStringLiteral("pdf");
    table.labels = { QStringLiteral("i"), QStringLiteral("ii"), QStringLiteral("1"), QStringLiteral("2"),
        QStringLiteral("XII"), std::nullopt };
    struct Resolved
    {
        const char *typed;
        std::optional<int> page;
    };
    // Labels win over positions, so "2" gives page 4. "xii" finds XII because case is ignored, and
    // "6" matches no label and falls back to the position. 7 and 0 lie outside 1 to 6, and "p."
    // normalises to nothing.
    for (const Resolved &c : { Resolved { "2", 4 }, Resolved { "p. II", 2 }, Resolved { "xii", 5 }, Resolved { "6", 6 },
             Resolved { "7", std::nullopt }, Resolved { "0", std::nullopt }, Resolved { "p.", std::nullopt },
             Resolved { "   ", std::nullopt }, Resolved { "iii", std::nullopt } })
        EXPECT_EQ(BookPageRef::resolveTyped(QString::fromUtf8(c.typed), table), c.page) << c.typed;
    EXPECT_EQ(BookPageRef::resolveTyped(QStringLiteral("3"), BookPageTable::unknown(12)), 3);
}

TEST(BookPageRefTest, FindsMentionsOfPagesRangesAndLists)
{
    struct Case
    {
        const char *text;
        QList<Pages> pages;
        // Needed beside the numbers because the range 3~5 and a list of 3 and 5 would hold the
        // same pages.
        QList<bool> ranges;
    };
    // The p must be lower case and must not continue a word, and at most five digits are read, so
    // "p.123456" gives 12345. U+FEFF passes as a space but U+200B does not. A mention that is
    // already the text of a link is skipped.
    const Case cases[] = {
        { "top.3", {}, {} },
        { "P. 3", {}, {} },
        { "p.123456", { { 12345 } }, { false } },
        { "p. 3~5", { { 3, 5 } }, { true } },
        { "p.3 ～ 5", { { 3, 5 } }, { true } },
        { "p. 3, 7, 9", { { 3, 7, 9 } }, { false } },
        { "p. 3,7", { { 3, 7 } }, { false } },
        { "p.1 그리고 p.2", { { 1 }, { 2 } }, { false, false } },
        { "[p.4](tavoni-book://page/4)", {}, {} },
        { "p.\u00A012", { { 12 } }, { false } },
        { "p.\u300012", { { 12 } }, { false } },
        { "p.\uFEFF12", { { 12 } }, { false } },
        { "p.3\u00A0~\u30005", { { 3, 5 } }, { true } },
        { "p.\u200B12", {}, {} },
    };
    for (const Case &c : cases) {
        const QList<BookPageMention> found = BookPageRef::parseRefs(QString::fromUtf8(c.text));
        // A differing count has to stop the test here, because the loop indexes the expected lists
        // with the same i.
        ASSERT_EQ(found.size(), c.pages.size()) << c.text;
        for (qsizetype i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].pages, c.pages[i]) << c.text;
            EXPECT_EQ(found[i].isRange, c.ranges[i]) << c.text;
        }
    }
}

TEST(BookPageRefTest, AMentionInBracketsWithoutALinkIsTakenWithItsBrackets)
{
    const QString text = QStringLiteral("보기 [p.4] 끝");
    const QList<BookPageMention> found = BookPageRef::parseRefs(text);
    ASSERT_EQ(found.size(), 1);
    // The end is exclusive, so end - start is the length. The brackets belong to the span, and
    // replacing it leaves none behind.
    EXPECT_EQ(text.mid(found[0].start, found[0].end - found[0].start), QStringLiteral("[p.4]"));
}

} // namespace
} // namespace tavoni
