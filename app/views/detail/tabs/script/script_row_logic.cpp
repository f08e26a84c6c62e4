/*
 * Works out the text, marks and seek times that the script's rows show. highlightSpans and
 * seekTargetFor are plain functions taking an optional word index; the static ScriptRowLogic
 * methods wrap such helpers for QML, where -1 stands for no word, and run under async::guard.
 * Nothing here keeps state.
 */
#include "app/views/detail/tabs/script/script_row_logic.h"

#include "app/core/formatters.h"
#include "app/core/text/markdown_prep.h"
#include "platform/async/guard.h"

#include <algorithm>

namespace tavoni {

namespace {

const QString scriptRowLogicTag = QStringLiteral("[ScriptRow] ");

// Started this long before a tapped word, so the word is heard from its first sound.
constexpr double seekLead = 0.15;

void append(InlineRuns &runs, const QString &text, InlineStyle style = {})
{
    // Empty pieces are left out, as when the phrase begins or ends the text.
    if (!text.isEmpty())
        runs.append(InlineRun { .text = text, .style = style });
}

} // namespace

// For "the quick brown fox" with the phrase at 4 to 15 and the current word ending at 9, the runs
// are "the " plain, "quick" strong, " brown" soft and " fox" plain.
InlineRuns highlightSpans(const QString &text, const SegmentWords &words, std::optional<int> wordIndex)
{
    const std::optional<CharRange> phrase = wordIndex ? words.phraseRangeOf(*wordIndex) : std::nullopt;
    if (!phrase || phrase->start < 0 || phrase->end <= phrase->start || phrase->end > text.size())
        return { InlineRun { .text = text } };
    // The whole phrase is marked strongly unless the word's own end falls inside it.
    int strongEnd = phrase->end;
    if (*wordIndex >= 0 && *wordIndex < words.wordRanges.size()) {
        const int wordEnd = words.wordRanges.at(*wordIndex).end;
        if (wordEnd > phrase->start && wordEnd <= phrase->end)
            strongEnd = wordEnd;
    }
    InlineRuns runs;
    append(runs, text.left(phrase->start));
    append(runs, text.mid(phrase->start, strongEnd - phrase->start), InlineStyleFlag::highlight);
    append(runs, text.mid(strongEnd, phrase->end - strongEnd), InlineStyleFlag::softHighlight);
    append(runs, text.mid(phrase->end));
    return runs;
}

// In a segment starting at 10, a word at 12 gives 11.85. A word at 10.05 would give 9.9 and is
// raised to 10, as is a tap without a timed word.
double seekTargetFor(const ScriptSegment &segment, std::optional<int> wordIndex)
{
    const bool timedWord = wordIndex && *wordIndex >= 0 && *wordIndex < segment.words.size();
    const double from = timedWord ? segment.words.at(*wordIndex).start : segment.start;
    return std::max(std::max(from - seekLead, segment.start), 0.0);
}

ScriptRowLogic::ScriptRowLogic(QObject *parent)
    : QObject(parent)
{
}

InlineText ScriptRowLogic::spans(const QString &text, const SegmentWordMap &words, int wordIndex)
{
    return async::guard(scriptRowLogicTag, [&] {
        return InlineText(highlightSpans(text, words.words, wordIndex >= 0 ? std::optional(wordIndex) : std::nullopt));
    });
}

int ScriptRowLogic::wordAt(const SegmentWordMap &words, int sourceOffset)
{
    return async::guard(scriptRowLogicTag, [&]() -> int {
        // Checked here so that the lookup only sees a usable map and an offset of 0 or more.
        if (!words.words.usable || sourceOffset < 0)
            return -1;
        return wordIndexAtChar(words.words, sourceOffset);
    });
}

QString ScriptRowLogic::stamp(double seconds)
{
    return async::guard(scriptRowLogicTag, [&] { return formatters::timestamp(seconds); });
}

QString ScriptRowLogic::majorTitle(int majorIndex, const QString &title)
{
    return async::guard(scriptRowLogicTag,
        [&] { return displayTitle(QStringLiteral("%1. %2").arg(QString::number(majorIndex + 1), title)); });
}

QString ScriptRowLogic::subsectionTitle(int majorIndex, int subsectionIndex, const QString &title)
{
    // Both indexes count from 0 and are shown from 1: 2 and 1 give "3-2.".
    return async::guard(scriptRowLogicTag, [&] {
        return displayTitle(QStringLiteral("%1-%2. %3")
                                .arg(QString::number(majorIndex + 1), QString::number(subsectionIndex + 1), title));
    });
}

QString ScriptRowLogic::subsectionStart(double seconds)
{
    return async::guard(
        scriptRowLogicTag, [&] { return QStringLiteral("(") + formatters::timestamp(seconds) + QStringLiteral("~)"); });
}

// ScriptFollow places the list by this key and ScriptTabController triggers the flash with it, so
// both must take it from here.
QString ScriptRowLogic::subsectionKey(qint64 subsectionId)
{
    return async::guard(scriptRowLogicTag, [&] { return QStringLiteral("sub:%1").arg(subsectionId); });
}

} // namespace tavoni
