/*
 * Reads script segments with their word times from decoded JSON and finds the word being spoken at
 * a playback time. readScriptSegments runs each element through fromJson, which reads the words
 * with a nested parseItems on the same ledger. wordIndexAtTime then works on the finished segment
 * alone.
 */
#include "app/models/script_segment.h"

#include "app/core/api_response_validator.h"
#include "app/core/format_error.h"
#include "app/core/json_value.h"
#include "app/core/list_parse.h"

namespace tavoni {

namespace {

// How long after the last word has ended it still counts as being spoken.
constexpr double kLastWordLingerSeconds = 1.0;

} // namespace

ScriptSegment ScriptSegment::fromJson(ListParseLedger &ledger, const QVariant &json)
{
    // The type is checked first because toMap would turn another type into an empty map and hide
    // the real cause.
    if (json.typeId() != QMetaType::QVariantMap)
        throw FormatError(QStringLiteral("a script segment is a %1, not a Map").arg(jsonTypeName(json)));
    const ApiResponseValidator v(json.toMap(), QStringLiteral("ScriptSegment"));
    ScriptSegment segment;
    segment.id = v.requireInt(QStringLiteral("id"));
    segment.start = v.requireDouble(QStringLiteral("start"));
    segment.end = v.requireDouble(QStringLiteral("end"));
    segment.text = v.requireString(QStringLiteral("text"));

    // Words are optional: without them the segment keeps an empty list, for which wordIndexAtTime
    // gives no index.
    const QVariant words = v[QStringLiteral("words")];
    if (!words.isValid())
        return segment;
    if (words.typeId() != QMetaType::QVariantList) {
        const QString text = v.context() + QStringLiteral(": \"words\" 타입 불일치 (expected: List, got: ")
            + jsonTypeName(words) + QLatin1Char(')');
        throw ApiValidationException(text, text);
    }
    // No scope of its own: the words are counted under the script read that is running.
    segment.words = parseItems(ledger, words.toList(), &WordTimestamp::fromJson, ListParseSite::scriptWords).items;
    return segment;
}

QList<ScriptSegment> readScriptSegments(
    ListParseLedger &ledger, const QVariantList &items, std::optional<QString> scope)
{
    const auto read = [&ledger](const QVariant &item) { return ScriptSegment::fromJson(ledger, item); };
    return parseItems(ledger, items, read, ListParseSite::scriptSegments, std::move(scope)).items;
}

std::optional<int> wordIndexAtTime(const ScriptSegment &segment, double seconds)
{
    const QList<WordTimestamp> &words = segment.words;
    if (words.isEmpty() || seconds < words.first().start)
        return std::nullopt;
    // Walks back from the last word to the latest one that has started, which relies on the words
    // being in start order. With starts 0, 1 and 2, second 1.5 gives index 1. Ends are not looked
    // at here, so a word stays current through the pause before the next.
    int index = static_cast<int>(words.size()) - 1;
    while (index > 0 && words[index].start > seconds)
        --index;
    if (words[index].start > seconds)
        return std::nullopt;
    // Only the last word can run out, as no later word replaces it: ending at 10.0, it is still
    // current at 11.0 and gone at 11.1.
    if (index == words.size() - 1 && seconds > words[index].end + kLastWordLingerSeconds)
        return std::nullopt;
    return index;
}

} // namespace tavoni
