/*
 * Lays a segment's words over its text so that a character leads to its word and a word to its
 * phrase. buildSegmentWords first checks that both spell the same once white space is removed,
 * then walks the text once, giving each character to the current word, and derives word ranges and
 * phrase ranges from that walk. When the spelling differs or either side is empty, the result is a
 * default map with `usable` false, which both lookups check before they read a list.
 */
#include "app/models/segment_words.h"

#include "app/models/script_white_space.h"
#include "app/models/segment_phrases.h"

#include <algorithm>

namespace tavoni {

namespace {

QString withoutWhiteSpace(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        if (!isScriptWhiteSpace(c))
            kept.append(c);
    }
    return kept;
}

} // namespace

std::optional<CharRange> SegmentWords::phraseRangeOf(int wordIndex) const
{
    if (!usable || wordIndex < 0 || wordIndex >= phraseOfWord.size())
        return std::nullopt;
    const int phrase = phraseOfWord[wordIndex];
    if (phrase < 0 || phrase >= phraseRanges.size())
        return std::nullopt;
    return phraseRanges[phrase];
}

SegmentWords buildSegmentWords(const ScriptSegment &segment)
{
    const QString &text = segment.text;
    const QList<WordTimestamp> &words = segment.words;
    if (text.isEmpty() || words.isEmpty())
        return {};

    // Transcribers and word aligners space differently; only the characters themselves must agree.
    QList<int> lengths;
    lengths.reserve(words.size());
    QString spelled;
    for (const WordTimestamp &word : words) {
        const QString letters = withoutWhiteSpace(word.word);
        lengths.append(static_cast<int>(letters.size()));
        spelled += letters;
    }
    // "Hi all" with the words " Hi" and "all" gives "Hiall" on both sides and passes. One
    // differing letter or comma rejects the whole segment, because the walk below only counts
    // characters and would shift every later word.
    if (withoutWhiteSpace(text) != spelled)
        return {};

    const int wordCount = static_cast<int>(words.size());
    SegmentWords map;
    map.wordOfChar = QList<int>(text.size(), -1);
    QList<int> firstChar(wordCount, -1);
    QList<int> afterLastChar(wordCount, 0);
    int k = 0;
    int given = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (isScriptWhiteSpace(text[i]))
            continue;
        // A word of white space alone has length 0, and `given`, which is at least 1 when
        // compared, could never equal it. Such words are passed over and keep firstChar at -1.
        while (k < wordCount && lengths[k] == 0)
            ++k;
        if (k >= wordCount)
            break;
        map.wordOfChar[i] = k;
        if (firstChar[k] < 0)
            firstChar[k] = i;
        afterLastChar[k] = i + 1;
        // For "Hi all" with lengths 2 and 3, indexes 0 and 1 fill word 0, the space is skipped,
        // and 3 to 5 fill word 1. The ranges become 0 to 2 and 3 to 6.
        if (++given == lengths[k]) {
            given = 0;
            ++k;
        }
    }
    // White space belongs to the word before it, so a tap between two words selects the earlier one.
    for (int i = 0; i < map.wordOfChar.size(); ++i) {
        // Going left to right lets a run of spaces copy the entry just filled. White space that
        // opens the text goes to word 0.
        if (map.wordOfChar[i] < 0)
            map.wordOfChar[i] = i > 0 ? map.wordOfChar[i - 1] : 0;
    }
    map.wordRanges.reserve(wordCount);
    for (int w = 0; w < wordCount; ++w)
        map.wordRanges.append(firstChar[w] < 0 ? CharRange {} : CharRange { firstChar[w], afterLastChar[w] });

    // The word ranges must be complete here, since the grouping measures a phrase's length in code
    // units from them.
    const QList<WordSpan> phrases = groupIntoPhrases(words, map.wordRanges);
    map.phraseOfWord = QList<int>(wordCount, 0);
    for (int p = 0; p < phrases.size(); ++p) {
        for (int w = phrases[p].first; w <= phrases[p].last; ++w)
            map.phraseOfWord[w] = p;
        map.phraseRanges.append({ map.wordRanges[phrases[p].first].start, map.wordRanges[phrases[p].last].end });
    }
    map.usable = true;
    return map;
}

int wordIndexAtChar(const SegmentWords &words, int offset)
{
    if (!words.usable || words.wordOfChar.isEmpty())
        return 0;
    // An offset equal to the text's length, as at the end of the text, lands on the last
    // character. The empty check above keeps the upper bound from being -1.
    const int clamped = std::clamp(offset, 0, static_cast<int>(words.wordOfChar.size()) - 1);
    return std::max(words.wordOfChar[clamped], 0);
}

} // namespace tavoni
