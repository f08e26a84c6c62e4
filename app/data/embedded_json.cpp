/*
 * Turns JSON values into optional stored text and back. Both readers go through one decoding step
 * that folds missing, empty and malformed text into none, then check the outermost type
 * themselves.
 */
#include "app/data/embedded_json.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace tavoni {

namespace {

std::optional<QJsonDocument> decode(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

} // namespace

std::optional<QString> jsonArrayOrNone(const QJsonArray &array)
{
    if (array.isEmpty())
        return std::nullopt;
    // toJson yields UTF-8 bytes, hence the conversion.
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QJsonArray readJsonArray(const std::optional<QString> &text)
{
    const std::optional<QJsonDocument> document = decode(text);
    return document && document->isArray() ? document->array() : QJsonArray();
}

std::optional<QJsonObject> readJsonObject(const std::optional<QString> &text)
{
    const std::optional<QJsonDocument> document = decode(text);
    // An empty object "{}" still counts as a value; only a different outer type, such as "[]",
    // gives none.
    if (!document || !document->isObject())
        return std::nullopt;
    return document->object();
}

} // namespace tavoni
