/*
 * Checks where keepAllBreaks puts word joiners, and that a real text layout then wraps Korean only
 * between words. The first test compares strings; the second lays out one title with and without
 * joiners at the same width.
 */
#include "app/widgets/keep_all_text.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QStringList>
#include <QTextLayout>

namespace tavoni {
namespace {

const QString joiner(QChar(0x2060));

// Puts a joiner at each boundary between parts, so characters within one part, such as "포 분", are
// expected to have none between them.
QString joined(std::initializer_list<const char *> parts)
{
    QStringList out;
    for (const char *part : parts)
        out << QString::fromUtf8(part);
    return out.join(joiner);
}

TEST(KeepAllBreaks, JoinsTheCharactersOfKoreanWordsOnly)
{
    // A word with Korean in it is joined throughout, digits and punctuation included: "3장:세포" has
    // five characters and gets four joiners. Spaces and line breaks get none beside them.
    const struct
    {
        const char *name;
        QString text;
        QString expected;
    } cases[] = {
        { "two words", QStringLiteral("세포 분열"), joined({ "세", "포 분", "열" }) },
        { "mixed word", QStringLiteral("3장:세포"), joined({ "3", "장", ":", "세", "포" }) },
        { "latin stays", QStringLiteral("DNA  복제\n끝"), joined({ "DNA  복", "제\n끝" }) },
        { "no Korean", QStringLiteral("cell cycle"), QStringLiteral("cell cycle") },
        { "conjoining jamo are one syllable", QString::fromUtf8("\u1100\u1161\u11A8\u1100\u1161"),
            QString::fromUtf8("\u1100\u1161\u11A8") + joiner + QString::fromUtf8("\u1100\u1161") },
        { "a surrogate pair stays whole", QString::fromUtf8("가😀나"), joined({ "가", "😀", "나" }) },
        { "empty", QString(), QString() },
    };
    for (const auto &c : cases)
        EXPECT_EQ(keepAllBreaks(c.text), c.expected) << c.name;
}

// Measuring and layout share this font, so the computed width fits the text that is laid out.
QFont titleFont()
{
    QFont font;
    font.setPixelSize(16);
    return font;
}

/// The lines `text` falls into at `width`, joiners taken out and ends trimmed.
QStringList linesOf(const QString &text, qreal width)
{
    QTextLayout layout(text, titleFont());
    QTextOption option;
    // This mode may break inside a word that does not fit the line, so the test width has to hold
    // the longest word.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // A line's range includes its trailing space, hence the trim.
        lines << text.mid(line.textStart(), line.textLength()).remove(joiner).trimmed();
    }
    layout.endLayout();
    return lines;
}

TEST(KeepAllBreaks, TheTextLayoutBreaksLinesOnlyBetweenWords)
{
    // The layout may break a Korean word after a slash; the line is wide enough for the whole word.
    const QString title = QStringLiteral("개념 입력/출력장치");
    // The extra 5 percent leaves room for rounding but not for "개념" in front of the whole word.
    const qreal width = QFontMetricsF(titleFont()).horizontalAdvance(QStringLiteral("입력/출력장치")) * 1.05;
    ASSERT_EQ(linesOf(title, width), (QStringList { "개념 입력/", "출력장치" })) << "the plain layout breaks inside";
    EXPECT_EQ(linesOf(keepAllBreaks(title), width), (QStringList { "개념", "입력/출력장치" }));
}

} // namespace
} // namespace tavoni
