#pragma once

#include "app/models/segment_words.h"
#include "app/models/word_timestamp.h"

#include <QList>

namespace tavoni {

/// A run of words, `first` to `last` inclusive.
struct WordSpan
{
    int first = 0;
    int last = 0;

    friend bool operator==(const WordSpan &, const WordSpan &) = default;
};

/// Groups a segment's words into the phrases the script view highlights together: a phrase runs to a sentence end
/// once it has lasted a few seconds, or breaks off when it grows too long; phrases too short to follow are joined to
/// the one before. `ranges` are the words' places in the text (one per word).
QList<WordSpan> groupIntoPhrases(const QList<WordTimestamp> &words, const QList<CharRange> &ranges);

} // namespace tavoni
