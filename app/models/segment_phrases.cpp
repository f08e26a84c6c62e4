#include "app/models/segment_phrases.h"

#include "app/models/script_white_space.h"

namespace tavoni {

namespace {

// A phrase may close at a sentence end once it has lasted this long (seconds)…
constexpr double kSentencePhraseSeconds = 3.0;
// …and closes anyway at this length, so a run-on sentence still moves the highlight.
constexpr double kLongestPhraseSeconds = 6.0;
// A silence of this length between two words ends a sentence as punctuation does.
constexpr double kSentencePauseSeconds = 0.25;
// A phrase shorter than this (seconds) or than this many code units flickers past; it joins the one before.
constexpr double kShortestPhraseSeconds = 1.2;
constexpr int kShortestPhraseUnits = 5;

bool endsWithSentenceMark(const QString &word)
{
    qsizetype end = word.size();
    while (end > 0 && isScriptWhiteSpace(word[end - 1]))
        --end;
    if (end == 0)
        return false;
    const QChar last = word[end - 1];
    return last == u'.' || last == u'?' || last == u'!' || last == u'\u2026';
}

} // namespace

QList<WordSpan> groupIntoPhrases(const QList<WordTimestamp> &words, const QList<CharRange> &ranges)
{
    const int count = static_cast<int>(words.size());
    QList<WordSpan> raw;
    int first = 0;
    for (int i = 0; i < count; ++i) {
        const double lasted = words[i].end - words[first].start;
        const bool last = i == count - 1;
        const bool sentenceEnd = endsWithSentenceMark(words[i].word)
            || (!last && words[i + 1].start - words[i].end >= kSentencePauseSeconds);
        if (last || (lasted >= kSentencePhraseSeconds && sentenceEnd) || lasted >= kLongestPhraseSeconds) {
            raw.append({ first, i });
            first = i + 1;
        }
    }

    QList<WordSpan> merged;
    for (const WordSpan &span : raw) {
        const double lasted = words[span.last].end - words[span.first].start;
        const int units = ranges[span.last].end - ranges[span.first].start;
        if (merged.isEmpty() || (lasted >= kShortestPhraseSeconds && units > kShortestPhraseUnits))
            merged.append(span);
        else
            merged.back().last = span.last;
    }
    return merged;
}

} // namespace tavoni
