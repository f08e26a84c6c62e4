/*
 * Checks how the text of a segment is matched with its timed words and how those words are grouped
 * into phrases for highlighting. One builder does both: it gives a word to each code unit of the
 * text, a range to each word, and then a phrase to each word. Words that do not spell the text
 * yield an empty map, on which lookups fall back to word 0 and no phrase. Small helpers build
 * segments with chosen words, lengths and pauses.
 */
#include "app/models/segment_words.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

using tavoni::buildSegmentWords;
using tavoni::CharRange;
using tavoni::ScriptSegment;
using tavoni::SegmentWords;
using tavoni::WordTimestamp;
using Ints = QList<int>;
using Ranges = QList<CharRange>;
constexpr std::nullopt_t none = std::nullopt;

// A segment whose words follow each other, each lasting `seconds`.
ScriptSegment spoken(const QString &text, const QStringList &words, double seconds = 0.5)
{
    ScriptSegment segment { 0, 0, seconds * words.size(), text, {} };
    for (int i = 0; i < words.size(); ++i)
        segment.words.append({ words[i], i * seconds, (i + 1) * seconds });
    return segment;
}

TEST(SegmentWordMap, MapsEveryCodeUnitToItsWord)
{
    // Ranges leave out their end. In "G1 기와  S기" the first word covers units 0 to 4 with the inner
    // space, so its range is 0 to 5. The two spaces after it still map to word 0 but lie outside
    // the range. A word of white space keeps its index with an empty range, so the next word is 2.
    const struct
    {
        const char *name;
        QString text;
        QStringList words;
        Ints wordOfChar;
        Ranges wordRanges;
    } cases[] = {
        { "spacing differs between text and words", QStringLiteral("G1 기와  S기"),
            { QStringLiteral("G1기와"), QStringLiteral("S기") }, { 0, 0, 0, 0, 0, 0, 0, 1, 1 },
            { { 0, 5 }, { 7, 9 } } },
        { "a word of only white space gets no characters", QStringLiteral("세포 분열"),
            { QStringLiteral("세포"), QStringLiteral(" "), QStringLiteral("분열") }, { 0, 0, 0, 2, 2 },
            { { 0, 2 }, { 0, 0 }, { 3, 5 } } },
        { "punctuation belongs to its word", QStringLiteral("정말요? 네."),
            { QStringLiteral("정말요?"), QStringLiteral("네.") }, { 0, 0, 0, 0, 0, 1, 1 }, { { 0, 4 }, { 5, 7 } } },
        { "leading white space takes the first word", QStringLiteral("\u3000 가나\t"), { QStringLiteral(" 가 나") },
            { 0, 0, 0, 0, 0 }, { { 2, 4 } } },
        { "a word split inside the text's word", QStringLiteral("간기에는"),
            { QStringLiteral("간기"), QStringLiteral("에는") }, { 0, 0, 1, 1 }, { { 0, 2 }, { 2, 4 } } },
    };
    for (const auto &c : cases) {
        const SegmentWords map = buildSegmentWords(spoken(c.text, c.words));
        EXPECT_TRUE(map.usable) << c.name;
        EXPECT_EQ(map.wordOfChar, c.wordOfChar) << c.name;
        EXPECT_EQ(map.wordRanges, c.wordRanges) << c.name;
    }
}

TEST(SegmentWordMap, WordsThatDoNotSpellTheTextAreUnusable)
{
    const struct
    {
        const char *name;
        ScriptSegment segment;
    } cases[] = {
        { "one character differs",
            spoken(QStringLiteral("세포 분열"), { QStringLiteral("세포"), QStringLiteral("분얼") }) },
        { "a word missing", spoken(QStringLiteral("세포 분열"), { QStringLiteral("세포") }) },
        { "no words", spoken(QStringLiteral("세포"), {}) },
        { "no text", spoken(QString(), { QStringLiteral("세포") }) },
    };
    for (const auto &c : cases) {
        const SegmentWords map = buildSegmentWords(c.segment);
        // A mismatch leaves no partial map, even for the words that did fit.
        EXPECT_EQ(map, SegmentWords {}) << c.name;
        EXPECT_EQ(tavoni::wordIndexAtChar(map, 3), 0) << c.name;
        EXPECT_EQ(map.phraseRangeOf(0), none) << c.name;
    }
}

TEST(SegmentWordMap, CharacterLookupsClampToTheText)
{
    const SegmentWords map = buildSegmentWords(
        spoken(QStringLiteral("정말요? 네."), { QStringLiteral("정말요?"), QStringLiteral("네.") }));
    // The text has seven code units, so -4 is taken as the first and 99 as the last, which belongs
    // to word 1.
    EXPECT_EQ(tavoni::wordIndexAtChar(map, -4), 0);
    EXPECT_EQ(tavoni::wordIndexAtChar(map, 4), 0) << "the space after a word";
    EXPECT_EQ(tavoni::wordIndexAtChar(map, 5), 1);
    EXPECT_EQ(tavoni::wordIndexAtChar(map, 99), 1);
    // Word indexes are not clamped: outside 0 and 1 there is no phrase.
    EXPECT_EQ(map.phraseRangeOf(-1), none);
    EXPECT_EQ(map.phraseRangeOf(2), none);
}

// `count` words "가나" of half a second each, separated by spaces in the text.
ScriptSegment evenSpeech(int count)
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words.append(QStringLiteral("가나"));
    return spoken(words.join(QLatin1Char(' ')), words);
}

ScriptSegment withWord(ScriptSegment segment, int index, const QString &word)
{
    // Word i begins at unit 3 * i, two units and a space for each word before it. This holds only
    // while earlier words keep two units, as "가." does. Text and word change together, or the map
    // would be unusable.
    segment.text.replace(index * 3, 2, word);
    segment.words[index].word = word;
    return segment;
}

ScriptSegment withPauseAfter(ScriptSegment segment, int index, double pause)
{
    // Shifts only the later words, so a gap opens while each word keeps its length.
    for (int i = index + 1; i < segment.words.size(); ++i) {
        segment.words[i].start += pause;
        segment.words[i].end += pause;
    }
    return segment;
}

// Words listed as text with their start and end.
ScriptSegment timed(const QString &text, const QList<WordTimestamp> &words)
{
    // Needs at least one word, since the times of the segment come from the first and last.
    return { 0, words.first().start, words.last().end, text, words };
}

TEST(SegmentPhrases, GroupWordsForHighlighting)
{
    const QString dot = QStringLiteral("가.");
    // Words of evenSpeech last 0.5 s, so six seconds hold twelve. A full stop at word 2 comes at
    // 1.5 s and is too early to close a phrase, while one at word 6 comes at 3.5 s and does. A
    // pause of 0.25 s counts as a sentence end, 0.2 s does not. With eight words and a stop at
    // word 5, the last two take 1.0 s and rejoin. The first phrase has none before it to join. "네
    // 그렇죠" is five units and "네 그렇지요" six, both lasting 2 s, so length alone decides.
    const struct
    {
        const char *name;
        ScriptSegment segment;
        Ints phraseOfWord;
    } cases[] = {
        { "even speech breaks every six seconds", evenSpeech(24), Ints(12, 0) + Ints(12, 1) },
        { "a sentence end closes only after three seconds", withWord(withWord(evenSpeech(10), 2, dot), 6, dot),
            Ints(7, 0) + Ints(3, 1) },
        { "a pause ends a sentence", withPauseAfter(evenSpeech(10), 6, 0.25), Ints(7, 0) + Ints(3, 1) },
        { "a shorter pause does not", withPauseAfter(evenSpeech(10), 6, 0.2), Ints(10, 0) },
        { "a later phrase under 1.2 s joins the one before", withWord(evenSpeech(8), 5, dot), Ints(8, 0) },
        { "a short first phrase stays on its own",
            timed(QStringLiteral("음. 세포는 둘로 나뉩니다."),
                { { QStringLiteral("음."), 0, 3 }, { QStringLiteral("세포는"), 3, 3.5 },
                    { QStringLiteral("둘로"), 3.5, 4 }, { QStringLiteral("나뉩니다."), 4, 5 } }),
            { 0, 1, 1, 1 } },
        { "a later phrase of five code units joins the one before",
            timed(QStringLiteral("세포는 둘로 나뉩니다. 네 그렇죠"),
                { { QStringLiteral("세포는"), 0, 1 }, { QStringLiteral("둘로"), 1, 2 },
                    { QStringLiteral("나뉩니다."), 2, 3 }, { QStringLiteral("네"), 3, 4 },
                    { QStringLiteral("그렇죠"), 4, 5 } }),
            { 0, 0, 0, 0, 0 } },
        { "a later phrase of six code units stands",
            timed(QStringLiteral("세포는 둘로 나뉩니다. 네 그렇지요"),
                { { QStringLiteral("세포는"), 0, 1 }, { QStringLiteral("둘로"), 1, 2 },
                    { QStringLiteral("나뉩니다."), 2, 3 }, { QStringLiteral("네"), 3, 4 },
                    { QStringLiteral("그렇지요"), 4, 5 } }),
            { 0, 0, 0, 1, 1 } },
    };
    for (const auto &c : cases) {
        const SegmentWords map = buildSegmentWords(c.segment);
        // An unusable map has no phrases, so comparing them would only hide the real cause.
        ASSERT_TRUE(map.usable) << c.name;
        EXPECT_EQ(map.phraseOfWord, c.phraseOfWord) << c.name;
    }
}

TEST(SegmentPhrases, PhraseRangesSpanTheirWords)
{
    const SegmentWords map = buildSegmentWords(withPauseAfter(evenSpeech(10), 6, 0.3));
    // Seven words of two units and six spaces make 20. The space at 20 belongs to neither phrase,
    // and the last three words fill 21 to 29.
    EXPECT_EQ(map.phraseRanges, (Ranges { { 0, 20 }, { 21, 29 } }));
    EXPECT_EQ(map.phraseRangeOf(6), (CharRange { 0, 20 }));
    EXPECT_EQ(map.phraseRangeOf(7), (CharRange { 21, 29 }));
}

} // namespace
