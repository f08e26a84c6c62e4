#pragma once

#include "app/models/script_segment.h"

#include <QList>

#include <optional>

namespace tavoni {

/// A stretch of a segment's text in UTF-16 code units, `end` exclusive.
struct CharRange
{
    int start = 0;
    int end = 0;

    friend bool operator==(const CharRange &, const CharRange &) = default;
};

/// The word map of one script segment: which word each code unit of the text belongs to, where each word lies, and
/// the phrases the words are highlighted in. When the words do not spell the text, the map is not usable and every
/// list is empty.
struct SegmentWords
{
    /// One entry per code unit of the text: the index of its word.
    QList<int> wordOfChar;
    QList<CharRange> wordRanges;
    /// One entry per word: the index of its phrase.
    QList<int> phraseOfWord;
    QList<CharRange> phraseRanges;
    bool usable = false;

    /// The text range of the phrase word `wordIndex` belongs to; none for an unusable map or an unknown word.
    std::optional<CharRange> phraseRangeOf(int wordIndex) const;

    friend bool operator==(const SegmentWords &, const SegmentWords &) = default;
};

/// Maps the segment's words onto its text, ignoring white space on both sides, and groups the words into phrases.
SegmentWords buildSegmentWords(const ScriptSegment &segment);

/// The word at a code-unit offset of the text, the offset clamped to the text; 0 when the map is not usable.
int wordIndexAtChar(const SegmentWords &words, int offset);

} // namespace tavoni
