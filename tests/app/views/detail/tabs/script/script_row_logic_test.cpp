/*
 * Checks two pure functions behind a script row: `highlightSpans`, which cuts the text into runs
 * around the word being heard, and `seekTargetFor`, which turns a tap into a playback position.
 * The cases are tables whose names are printed on failure. Most of them start from one small word
 * map and spoil a single entry to reach an edge case.
 */
#include "app/views/detail/tabs/script/script_row_logic.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

const QString text = QStringLiteral("one two three four");

// "one two three" is the first phrase, "four" the second; a blank belongs to the word before it.
SegmentWords wordsOfText()
{
    SegmentWords words;
    // Ranges are start and end offsets with the end left out: "one" is { 0, 3 }, and the blank at
    // 3 lies in no word's range.
    words.wordRanges = { { 0, 3 }, { 4, 7 }, { 8, 13 }, { 14, 18 } };
    words.phraseOfWord = { 0, 0, 0, 1 };
    words.phraseRanges = { { 0, 13 }, { 14, 18 } };
    // Unlike the ranges, this covers the blanks too: the character at 3 counts for word 0, and the
    // one at 13 for word 2 although the first phrase ends there.
    for (int i = 0; i < text.size(); ++i)
        words.wordOfChar.append(i < 4 ? 0 : i < 8 ? 1 : i < 14 ? 2 : 3);
    words.usable = true;
    return words;
}

InlineRun plain(const char *t)
{
    return { .text = QString::fromUtf8(t) };
}
InlineRun strong(const char *t)
{
    return { .text = QString::fromUtf8(t), .style = InlineStyleFlag::highlight };
}
InlineRun light(const char *t)
{
    return { .text = QString::fromUtf8(t), .style = InlineStyleFlag::softHighlight };
}

TEST(HighlightSpans, ThePhraseIsMarkedStronglyUpToTheWordHeardAndLightlyAfterIt)
{
    const struct
    {
        const char *name;
        std::optional<int> word;
        InlineRuns runs;
    } cases[] = {
        { "no word heard", std::nullopt, { plain("one two three four") } },
        { "first word", 0, { strong("one"), light(" two three"), plain(" four") } },
        { "middle word", 1, { strong("one two"), light(" three"), plain(" four") } },
        { "word that ends the phrase", 2, { strong("one two three"), plain(" four") } },
        { "last phrase", 3, { plain("one two three "), strong("four") } },
        { "word the map does not know", 4, { plain("one two three four") } },
    };
    // Neighbouring text of one style has to come back as a single run, blanks included, because
    // the runs are compared exactly.
    for (const auto &c : cases)
        EXPECT_EQ(highlightSpans(text, wordsOfText(), c.word), c.runs) << c.name;
}

TEST(HighlightSpans, AMapThatCannotMarkThePhraseLeavesTheTextPlain)
{
    SegmentWords unusable = wordsOfText();
    unusable.usable = false;
    SegmentWords emptyPhrase = wordsOfText();
    // Start equals end, so the phrase of word 1 holds no characters to mark.
    emptyPhrase.phraseRanges[0] = { 5, 5 };
    SegmentWords pastTheEnd = wordsOfText();
    // The text is 18 characters long, so an end of 19 is one too far. This case asks for word 3,
    // as that is the word in the second phrase.
    pastTheEnd.phraseRanges[1] = { 14, 19 };
    const struct
    {
        const char *name;
        SegmentWords words;
        int word;
    } cases[] = {
        { "unusable map", unusable, 1 },
        { "empty phrase", emptyPhrase, 1 },
        { "phrase running past the text", pastTheEnd, 3 },
        { "no map", SegmentWords {}, 1 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(highlightSpans(text, c.words, c.word), InlineRuns { plain("one two three four") }) << c.name;
}

TEST(HighlightSpans, AWordEndingOutsideItsPhraseMarksTheWholePhraseStrongly)
{
    SegmentWords words = wordsOfText();
    // `phraseOfWord` still puts word 1 in the first phrase, 0 to 13, but its end of 18 lies beyond
    // it, so there is no point inside the phrase at which to switch to the light style.
    words.wordRanges[1] = { 14, 18 }; // after the phrase
    EXPECT_EQ(highlightSpans(text, words, 1), (InlineRuns { strong("one two three"), plain(" four") }));
    words.wordRanges[1] = { 0, 0 }; // ends at the phrase start
    EXPECT_EQ(highlightSpans(text, words, 1), (InlineRuns { strong("one two three"), plain(" four") }));
}

TEST(SeekTarget, ATapPlaysFromJustBeforeTheWordButNeverBeforeTheSegment)
{
    ScriptSegment segment { .id = 7, .start = 10.0, .end = 20.0, .text = text };
    // The text has four words but only three are timed, so index 3 is a valid word without a time
    // and falls back to the segment's start.
    segment.words = { { "one", 10.1, 10.4 }, { "two", 11.0, 11.3 }, { "three", 12.5, 13.0 } };
    ScriptSegment atZero { .id = 1, .start = 0.0, .end = 2.0, .text = QStringLiteral("hi") };
    atZero.words = { { "hi", 0.05, 0.3 } };
    ScriptSegment negative { .id = 2, .start = -0.5, .end = 1.0, .text = QStringLiteral("x") };
    const struct
    {
        const char *name;
        ScriptSegment segment;
        std::optional<int> word;
        double seconds;
    } cases[] = {
        { "the time stamp", segment, std::nullopt, 10.0 },
        { "a word well inside", segment, 1, 10.85 },
        { "the first word 0.1 s in", segment, 0, 10.0 },
        { "a word index past the timed words", segment, 3, 10.0 },
        { "a negative word index", segment, -1, 10.0 },
        { "a word of the very first segment", atZero, 0, 0.0 },
        { "a segment starting before 0", negative, std::nullopt, 0.0 },
    };
    // The lead is 0.15 s: word 1 at 11.0 gives 10.85. Word 0 at 10.1 would give 9.95 and is held
    // at the segment's start, 10.0. A segment starting at −0.5 is held at 0.
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(seekTargetFor(c.segment, c.word), c.seconds) << c.name;
}

} // namespace
} // namespace tavoni
