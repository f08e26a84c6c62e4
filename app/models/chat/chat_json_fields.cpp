/*
 * Reads single fields out of a decoded JSON object and writes an optional text back as JSON. A
 * missing key comes back as an invalid QVariant that fails the type test, so no reader checks for
 * presence first.
 */
#include "app/models/chat/chat_json_fields.h"

#include "app/core/json_value.h"

#include <cmath>

namespace tavoni::chat_json {

std::optional<QString> nonEmptyText(const QVariantMap &object, const QString &key)
{
    const QVariant value = object.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<qint64> wholeNumberAtLeast(const QVariantMap &object, const QString &key, qint64 min)
{
    const QVariant value = object.value(key);
    if (!isJsonNumber(value))
        return std::nullopt;
    const double number = value.toDouble();
    // The minimum is compared before truncation: with a minimum of 1, 0.9 is refused and 1.9 gives
    // 1.
    if (!std::isfinite(number) || number < double(min))
        return std::nullopt;
    return qint64(std::trunc(number));
}

QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace tavoni::chat_json
