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
    EXPECT_EQ(BookPageRef::displayRange(QStringLiteral("3"), QStringLiteral("")), QStringLiteral("p.3"));
    EXPECT_EQ(BookPageRef::displayRange(QStringLiteral(""), QStringLiteral("5")), std::nullopt);
}

TEST(BookPageRefTest, FindsMentionsOfPagesRangesAndLists)
{
    struct Case
    {
        const char *text;
        QList<Pages> pages;
        QList<bool> ranges;
    };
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
    };
    for (const Case &c : cases) {
        const QList<BookPageMention> found = BookPageRef::parseRefs(QString::fromUtf8(c.text));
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
    EXPECT_EQ(text.mid(found[0].start, found[0].end - found[0].start), QStringLiteral("[p.4]"));
}

} // namespace
} // namespace tavoni
