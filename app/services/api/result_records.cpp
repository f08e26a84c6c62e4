/*
 * Converts a result answer into the texts and time stamps of a record. Objects are written back as
 * compact JSON, and absent or null parts keep their defaults. Depending on the part, a value of
 * the wrong type throws, is kept as JSON text or is dropped.
 */
#include "app/services/api/result_records.h"

#include "app/core/format_error.h"
#include "platform/time/iso8601.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tavoni {

namespace {

// QJsonDocument takes only an object or a list at the top, so each shape needs its own path.
QString compactJson(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // A scalar: wrapped in a list to serialise, then unwrapped.
    const QByteArray wrapped = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    // Cuts off the two brackets: 12 is written as "[12]", four bytes, of which the middle two
    // stay.
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

QJsonObject objectOrEmpty(const QJsonObject &answer, const QString &key)
{
    const QJsonValue value = answer.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isObject())
        throw FormatError(QStringLiteral("결과 응답의 %1가 객체가 아니다").arg(key));
    return value.toObject();
}

// An empty text still counts as a value; only absent and null give none.
std::optional<QString> textOrNone(const QJsonObject &notes, const QString &key)
{
    const QJsonValue value = notes.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw FormatError(QStringLiteral("결과 응답의 %1가 글이 아니다").arg(key));
    return value.toString();
}

// A text stays as it came; any other value is kept as its JSON text.
std::optional<QString> jsonOrText(const QJsonObject &notes, const QString &key)
{
    const QJsonValue value = notes.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isString())
        return value.toString();
    return compactJson(value);
}

// Unlike the other readers it does not reject a wrong type: a number gives none, as does a text
// that is no date-time.
std::optional<time::Instant> stampOf(const QJsonObject &answer, const QString &key)
{
    const QJsonValue value = answer.value(key);
    return value.isString() ? time::parseIso(value.toString()) : std::nullopt;
}

} // namespace

LectureResult LectureResult::fromAnswer(const QJsonObject &answer)
{
    LectureResult result;
    const QJsonValue version = answer.value(QStringLiteral("schema_version"));
    if (!version.isUndefined() && !version.isNull()) {
        // JSON numbers are held as doubles or integers, and toInteger gives 0 for a fraction. So
        // 2.0 passes as 2, while 1.5 is compared with 0 and throws.
        if (!version.isDouble() || version.toDouble() != double(version.toInteger()))
            throw FormatError(QStringLiteral("결과 응답의 schema_version가 정수가 아니다"));
        result.schemaVersion = version.toInteger();
    }
    result.scriptJson = compactJson(objectOrEmpty(answer, QStringLiteral("transcripts")));
    result.sectionsJson = compactJson(objectOrEmpty(answer, QStringLiteral("sections")));
    // Without "notes" this is an empty object, so the four lookups below find nothing and their
    // fields stay unset.
    const QJsonObject notes = objectOrEmpty(answer, QStringLiteral("notes"));
    result.detailedMd = textOrNone(notes, QStringLiteral("detailed_md"));
    result.summaryMd = textOrNone(notes, QStringLiteral("summary_md"));
    // The list [1, 2] and the text "[1,2]" are stored as the same characters, so the field does
    // not tell which one came.
    result.boxesJson = jsonOrText(notes, QStringLiteral("boxes_json"));
    result.suggestedQuestionsJson = jsonOrText(notes, QStringLiteral("suggested_questions"));
    result.notesUpdatedAt = stampOf(answer, QStringLiteral("notes_updated_at"));
    result.sectionsUpdatedAt = stampOf(answer, QStringLiteral("sections_updated_at"));
    return result;
}

} // namespace tavoni
