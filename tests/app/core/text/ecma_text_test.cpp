/*
 * Checks text helpers whose white space and line ends follow ECMAScript patterns and not QChar.
 * Three sets are nested: line terminators, the wider white space, and the trim set, which adds
 * U+0085. Trimming and the blank test use the widest set, collapsing splits at white space, and
 * walking through lines uses the terminators.
 */
#include "app/core/text/ecma_text.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

namespace ecma = tavoni::ecma;

TEST(EcmaText, CharacterClassesFollowThePatternsNotQt)
{
    // U+0085 is in the trim set alone, while U+200B and U+180E are in none of the three.
    const struct
    {
        char16_t c;
        bool lineEnd;
        bool whiteSpace;
        bool trimmed;
    } cases[] = {
        { u'\n', true, true, true },
        { u'\r', true, true, true },
        { 0x2028, true, true, true },
        { 0x2029, true, true, true },
        { u'\v', false, true, true },
        { u'\f', false, true, true },
        { 0x00A0, false, true, true },
        { 0x1680, false, true, true },
        { 0x200A, false, true, true },
        { 0x3000, false, true, true },
        { 0xFEFF, false, true, true },
        { 0x0085, false, false, true },
        { 0x200B, false, false, false },
        { 0x180E, false, false, false },
        { u'a', false, false, false },
    };
    for (const auto &c : cases) {
        const QChar ch(c.c);
        EXPECT_EQ(ecma::isLineTerminator(ch), c.lineEnd) << std::hex << int(c.c);
        EXPECT_EQ(ecma::isWhiteSpace(ch), c.whiteSpace) << std::hex << int(c.c);
        EXPECT_EQ(ecma::isTrimSpace(ch), c.trimmed) << std::hex << int(c.c);
    }
}

TEST(EcmaText, TrimmingAndCollapsingUseTheWholeSet)
{
    const QString text = QStringLiteral("\ufeff\u0085 \u3000가 \u00a0\t나\r\n\u2028");
    // Trimming works on the ends alone, so the space, U+00A0 and tab between the two syllables
    // survive.
    EXPECT_EQ(ecma::trimmed(text), QStringLiteral("가 \u00a0\t나"));
    EXPECT_EQ(ecma::trimmedStart(text), QStringLiteral("가 \u00a0\t나\r\n\u2028"));
    EXPECT_EQ(ecma::trimmedEnd(text), QStringLiteral("\ufeff\u0085 \u3000가 \u00a0\t나"));
    EXPECT_TRUE(ecma::isBlankText(QStringLiteral("\ufeff\u0085\u3000")));
    EXPECT_FALSE(ecma::isBlankText(QStringLiteral("\u200b")));
    // U+0085 is no "\s", so it splits no run but still goes at the ends.
    EXPECT_EQ(ecma::collapsedWhiteSpace(QStringLiteral("\u0085 가\u3000\ufeff\u00a0나 \u0085 다\t")),
        QStringLiteral("가 나 \u0085 다"));
}

TEST(EcmaText, LinesEndAtEveryTerminator)
{
    const QString text = QStringLiteral("가\r\n나\u2028다\u2029라\v마");
    QList<qsizetype> starts;
    // The first line has no terminator before it, so 0 is the seed; a negative result after the
    // last line ends the loop.
    for (qsizetype p = 0; p >= 0; p = ecma::nextLineStart(text, p))
        starts.append(p);
    // CR and LF each end a line here, so CR LF at 1 and 2 gives an empty line starting at 2 and
    // the next at 3. The vertical tab at 8 starts none.
    EXPECT_EQ(starts, (QList<qsizetype> { 0, 2, 3, 5, 7 }));
    EXPECT_EQ(ecma::lineEnd(text, 7), text.size());
    EXPECT_TRUE(ecma::isLineStart(text, 3));
    EXPECT_FALSE(ecma::isLineStart(text, 8));
    // Just U+000A counts for this one, so the CR at 1 is passed over.
    EXPECT_EQ(ecma::firstLineFeed(QStringLiteral("가\r나\n")), 3);
}

} // namespace
