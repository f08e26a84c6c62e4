/*
 * Checks how inlineRichText turns a list of runs into HTML. Some tests look for exact tags in that
 * string; others load it into a QTextDocument and read back what a reader would see, so escaping
 * is proved by a real parser. The shown text has to match the runs in length and content, because
 * offsets are carried between the two.
 */
#include "app/widgets/inline_rich_text.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>

namespace tavoni {
namespace {

QString plainOf(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

TEST(InlineRichTextTest, MarkupInTheSourceShowsAsText)
{
    const InlineRuns runs { { QStringLiteral("<img src=\"https://a.kr/x.png\"> & <b>굵게</b>"), {}, {}, false } };
    const QString html = inlineRichText(runs);
    EXPECT_FALSE(html.contains(QStringLiteral("<img")));
    EXPECT_EQ(plainOf(html), QStringLiteral("<img src=\"https://a.kr/x.png\"> & <b>굵게</b>"));
}

TEST(InlineRichTextTest, StylesAndLinksBecomeTagsWithTheirTargetsEscaped)
{
    const InlineRuns runs {
        { QStringLiteral("굵게"), InlineStyleFlag::bold, {}, false },
        { QStringLiteral(" 링크"), InlineStyleFlag::italic, QStringLiteral("https://a.kr/?q=\"x\"&y"), false },
        { {}, {}, {}, true },
        { QStringLiteral("\\(x^2\\)"), InlineStyleFlag::math, {}, false },
    };
    const QString html = inlineRichText(runs);
    EXPECT_TRUE(html.contains(QStringLiteral("<b>굵게</b>")));
    // Quotes and ampersands in the address become entities, so the href attribute cannot end
    // early. The link tag encloses the style tag.
    EXPECT_TRUE(html.contains(
        QStringLiteral("<a style=\"color:#10b981\" href=\"https://a.kr/?q=&quot;x&quot;&amp;y\"><i> 링크</i></a>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<code>\\(x^2\\)</code>")));
    // Offsets in the shown text count the placeholder once, as the runs do.
    EXPECT_EQ(plainOf(html).size(), plainTextOf(runs).size());
}

TEST(InlineRichTextTest, SpacesAndLineBreaksSurvive)
{
    const InlineRuns runs { { QStringLiteral("가  나\n다"), {}, {}, false } };
    // HTML would collapse the two spaces and the newline into one space. toPlainText gives
    // paragraph separators back as newlines, hence the replacement.
    EXPECT_EQ(plainOf(inlineRichText(runs)), QString::fromUtf8("가  나\u2029다").replace(QChar(0x2029), QChar('\n')));
}

TEST(InlineRichTextTest, HighlightsFillTheirTextWithTheAccentAtTheirStrength)
{
    const InlineRuns runs {
        { QStringLiteral("강"), InlineStyleFlag::highlight, {}, false },
        { QStringLiteral("약"), InlineStyleFlag::softHighlight, {}, false },
        { QStringLiteral("무"), {}, {}, false },
    };
    QTextDocument document;
    document.setHtml(inlineRichText(runs));
    QList<QBrush> backgrounds;
    // Neighbouring text with equal formats forms one range, so three ranges mean three distinct
    // formats in one block.
    for (const QTextLayout::FormatRange &range : document.firstBlock().textFormats())
        backgrounds.append(range.format.background());
    ASSERT_EQ(backgrounds.size(), 3);
    // The accent is #10b981, and 0.3 * 255 = 76.5 rounds to an alpha of 77.
    EXPECT_EQ(backgrounds[0].color(), QColor::fromRgb(16, 185, 129, qRound(0.3 * 255)));
    EXPECT_EQ(backgrounds[1].color(), QColor::fromRgb(16, 185, 129, qRound(0.1 * 255)));
    EXPECT_EQ(backgrounds[2].style(), Qt::NoBrush);
}

} // namespace
} // namespace tavoni
