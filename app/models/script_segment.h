#pragma once

#include "app/core/list_parse_ledger.h"
#include "app/models/word_timestamp.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace tavoni {

/// One time-stamped piece of a lecture's script: a sentence or a few, optionally with the timing of every word.
struct ScriptSegment
{
    qint64 id = 0;
    /// Seconds from the start of the recording.
    double start = 0;
    double end = 0;
    QString text;
    QList<WordTimestamp> words;

    /// Reads {"id", "start", "end", "text", "words"?}; throws ApiValidationException (labelled "ScriptSegment") on a
    /// missing or mistyped field, including "words" that is neither absent, null nor a list, and FormatError on a
    /// value that is no map. Unreadable words are left out and counted in `ledger` under the scope of the script
    /// being read.
    static ScriptSegment fromJson(ListParseLedger &ledger, const QVariant &json);

    friend bool operator==(const ScriptSegment &, const ScriptSegment &) = default;
};

/// The readable segments of a script's "segments" list, counted under the lecture `scope` when some are dropped.
QList<ScriptSegment> readScriptSegments(
    ListParseLedger &ledger, const QVariantList &items, std::optional<QString> scope);

/// The word being spoken at `seconds`: the last word that has started by then. None before the first word, for a
/// segment without words, and more than a second after the last word has ended.
std::optional<int> wordIndexAtTime(const ScriptSegment &segment, double seconds);

} // namespace tavoni
