#include "app/core/text/keep_all.h"
#include "app/core/text/keep_all_memo.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

const QString J = QString(QChar(wordJoiner));

/// The text with "|" standing for a joiner, so expectations read like the text they describe.
QString marked(const char *withBars)
{
    return QString::fromUtf8(withBars).replace(QLatin1Char('|'), J);
}

QString shown(const QString &joined)
{
    return QString(joined).replace(J, QStringLiteral("|"));
}

TEST(KeepAllTest, JoinsInsideKoreanWordsOnly)
{
    struct Case
    {
        const char *source;
        const char *joined;
    };
    const Case cases[] = {
        { "한국어 문장", "한|국|어 문|장" },
        { "API를 배워요", "API|를 배|워|요" },
        { "API 문서", "API 문|서" },
        { "오늘은 machine learning 수업", "오|늘|은 machine learning 수|업" },
        { "가", "가" },
        { "가나\t다라\u3000마바", "가|나\t다|라\u3000마|바" },
        // A bare URL keeps its characters together from its start on.
        { "참고:https://예시.kr/가나", "참|고|:https://예시.kr/가나" },
        { "링크www.예시.com", "링|크|www.예시.com" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(shown(keepAll(QString::fromUtf8(c.source))), QString::fromUtf8(c.joined)) << c.source;
}

TEST(KeepAllTest, ASCIIPairsStayUnjoinedInsideAKoreanWord)
{
    // "API" is three ASCII clusters: no joiner between them, one before the Hangul.
    EXPECT_EQ(keepAllJoinPoints(QStringLiteral("API를")), QList<qsizetype>({ 3 }));
}

TEST(KeepAllTest, TextWithoutHangulComesBackAsTheSameString)
{
    const QString english = QStringLiteral("plain English text");
    const QString result = keepAll(english);
    EXPECT_EQ(result.constData(), english.constData());
    const QString empty;
    EXPECT_TRUE(keepAll(empty).isEmpty());
    EXPECT_TRUE(keepAllJoinPoints(english).isEmpty());
}

TEST(KeepAllTest, RunningTwiceAddsNothing)
{
    for (const char *text : { "한국어 문장", "API를 배워요", "참고:https://예시.kr", "한|국" }) {
        const QString once = keepAll(marked(text));
        EXPECT_EQ(keepAll(once), once) << text;
        EXPECT_EQ(keepAllMarkdown(keepAllMarkdown(marked(text))), keepAllMarkdown(marked(text))) << text;
    }
}

TEST(KeepAllTest, ClustersStayWhole)
{
    // A syllable spelled with conjoining jamo (ᄒ + ᅡ + ᆫ) is one character to the reader.
    const QString decomposed = QString::fromUtf8("\u1112\u1161\u11ab\u1100\u1173\u11af");
    EXPECT_EQ(keepAllJoinPoints(decomposed), QList<qsizetype>({ 3 }));
    // A family emoji is one cluster even though it spans seven code units.
    const QString family = QString::fromUtf8("가👨‍👩‍👧나");
    EXPECT_EQ(shown(keepAll(family)), QString::fromUtf8("가|👨‍👩‍👧|나"));
}

TEST(KeepAllTest, MarkdownLeavesCodeMathAndLinkTargetsAlone)
{
    struct Case
    {
        const char *source;
        const char *joined;
    };
    const Case cases[] = {
        // The delimiters themselves are open to joiners; what they enclose is not.
        { "코드`가나다`끝", "코|드|`가나다`|끝" },
        { "두 ``가`나`` 백틱", "두 ``가`나`` 백|틱" },
        { "수식\\(가나\\)끝", "수|식|\\(가나\\)|끝" },
        { "블록\\[가나\\]끝", "블|록|\\[가나\\]|끝" },
        { "[링크글](https://예시.kr/가나)", "[|링|크|글|](https://예시.kr/가나)" },
        { "달러$가나$", "달|러|$|가|나|$" },
        { "```\n가나다\n```\n라마", "```\n가나다\n```\n라|마" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(shown(keepAllMarkdown(QString::fromUtf8(c.source))), QString::fromUtf8(c.joined)) << c.source;
}

TEST(KeepAllTest, AURLInsideALinkTargetIsNoBareURL)
{
    // Outside Markdown the scheme inside the parentheses stops the joining for the rest of the word; in Markdown
    // the target is protected and not a bare URL, so the text after the link is joined again.
    const QString source = QString::fromUtf8("보기[가](https://a.kr)다음");
    EXPECT_EQ(shown(keepAllMarkdown(source)), QString::fromUtf8("보|기|[|가|](https://a.kr)|다|음"));
    EXPECT_EQ(shown(keepAll(source)), QString::fromUtf8("보|기|[|가|](https://a.kr)다음"));
}

TEST(KeepAllTest, FencedCodeLinesIncludingQuotedFences)
{
    struct Case
    {
        QStringList lines;
        QList<bool> code;
    };
    const Case cases[] = {
        { { "글", "```", "코드", "```", "글" }, { false, true, true, true, false } },
        { { "  ```cpp", "코드" }, { true, true } },
        { { "> ```", "> 코드", "> ```", "글" }, { true, true, true, false } },
        { { "> ```", "> 코드", "인용 끝", "글" }, { true, true, false, false } },
        { { ">> ```", "> > 코드", "> ```", "> 글" }, { true, true, true, false } },
        { { "글 ```", "글" }, { false, false } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(markdownCodeLines(c.lines), c.code) << c.lines.join(QLatin1Char('/')).toStdString();
}

TEST(KeepAllTest, StripRemovesEveryJoinerAndKeepsTheStringWithoutAny)
{
    EXPECT_EQ(stripKeepAll(keepAll(QStringLiteral("한국어 문장"))), QStringLiteral("한국어 문장"));
    const QString none = QStringLiteral("한국어");
    EXPECT_EQ(stripKeepAll(none).constData(), none.constData());
}

TEST(KeepAllTest, EveryJoinedOffsetMapsBackToTheSource)
{
    const QString source = QStringLiteral("한국어 문장");
    const QList<qsizetype> points = keepAllJoinPoints(source);
    const KeepAllPositions positions { points };
    const QString joined = keepAll(source);
    qsizetype expected = 0;
    for (qsizetype a = 0; a <= joined.size(); ++a) {
        EXPECT_EQ(positions.toSource(a), expected) << a;
        if (a < joined.size() && joined.at(a) != J.at(0))
            ++expected;
    }
    // Right after a joiner maps where right before it does.
    EXPECT_EQ(positions.toSource(2), positions.toSource(1));
    EXPECT_EQ(KeepAllPositions {}.toSource(5), 5);
}

TEST(KeepAllTest, RunsGetTheirJoinersAndPlaceholdersAJoinerRunBeforeThem)
{
    InlineRun bold { QStringLiteral("국어"), InlineStyleFlag::bold, {}, false };
    const InlineRuns runs {
        { QStringLiteral("한"), {}, {}, false },
        bold,
        { {}, {}, {}, true },
        { QStringLiteral("다 끝"), {}, {}, false },
    };
    const auto [positions, joined] = keepAllSpan(runs);
    // Plain text "한국어￼다 끝": joiners before 국, 어, the placeholder and 다.
    EXPECT_EQ(positions.points, QList<qsizetype>({ 1, 2, 3, 4 }));
    ASSERT_EQ(joined.size(), 5);
    EXPECT_EQ(joined[0].text, marked("한"));
    EXPECT_EQ(joined[1].text, marked("|국|어"));
    EXPECT_EQ(joined[1].style, InlineStyle(InlineStyleFlag::bold));
    EXPECT_EQ(joined[2].text, J);
    EXPECT_FALSE(joined[2].placeholder);
    EXPECT_TRUE(joined[3].placeholder);
    EXPECT_EQ(joined[4].text, marked("|다 끝"));

    const InlineRuns english { { QStringLiteral("no Hangul"), {}, {}, false } };
    const auto [none, same] = keepAllSpan(english);
    EXPECT_TRUE(none.points.isEmpty());
    EXPECT_EQ(same, english);
}

TEST(KeepAllMemoTest, KeepsTheMostRecentlyUsedUpToItsCapacity)
{
    KeepAllMemo memo(2);
    int produced = 0;
    const auto make = [&produced](QString value) {
        return [&produced, value] {
            ++produced;
            return value;
        };
    };
    memo.get(QStringLiteral("a"), make(QStringLiteral("A")));
    memo.get(QStringLiteral("b"), make(QStringLiteral("B")));
    EXPECT_EQ(memo.get(QStringLiteral("a"), make(QStringLiteral("other"))), QStringLiteral("A"));
    memo.get(QStringLiteral("c"), make(QStringLiteral("C")));
    EXPECT_EQ(produced, 3);
    EXPECT_TRUE(memo.contains(QStringLiteral("a")));
    EXPECT_FALSE(memo.contains(QStringLiteral("b")));
    EXPECT_EQ(memo.size(), 2);
}

} // namespace
} // namespace tavoni
