/*
 * Turns one decoded JSON map into a timed word, or throws.
 */
#include "app/models/word_timestamp.h"

#include "app/core/api_response_validator.h"
#include "app/core/format_error.h"
#include "app/core/json_value.h"

namespace tavoni {

WordTimestamp WordTimestamp::fromJson(const QVariant &json)
{
    // The type is checked first because toMap() turns a value such as a number into an empty map,
    // which would be reported as a missing "word" instead of a wrong type.
    if (json.typeId() != QMetaType::QVariantMap)
        throw FormatError(QStringLiteral("a word is a %1, not a Map").arg(jsonTypeName(json)));
    const ApiResponseValidator v(json.toMap(), QStringLiteral("WordTimestamp"));
    WordTimestamp word;
    word.word = v.requireString(QStringLiteral("word"));
    word.start = v.requireDouble(QStringLiteral("start"));
    word.end = v.requireDouble(QStringLiteral("end"));
    return word;
}

} // namespace tavoni
