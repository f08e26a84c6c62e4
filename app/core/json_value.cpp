/*
 * Classifies and converts decoded JSON held in variants. The tests go by the stored type and not
 * by what a variant could be converted to, so the text "3" is not a number here. The other
 * functions build on these tests, checking for null or integer before they look at the remaining
 * types.
 */
#include "app/core/json_value.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>

#include <cmath>

namespace tavoni {

bool isJsonNull(const QVariant &value)
{
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

bool isJsonInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isJsonNumber(const QVariant &value)
{
    return isJsonInteger(value) || value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

std::optional<qint64> jsonIntegral(const QVariant &value)
{
    // Integers leave here first, because a detour through double would round large ones.
    if (isJsonInteger(value))
        return value.toLongLong();
    if (!isJsonNumber(value))
        return std::nullopt;
    const double number = value.toDouble();
    // The limit lies just under 2^53 (about 9.007e15), up to which a double holds every integer.
    // So 3.0 gives 3, while 3.5, infinity, NaN and 1e16 give none. The finite test also keeps the
    // cast below defined.
    if (!std::isfinite(number) || number != std::trunc(number) || std::abs(number) > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(number);
}

QString jsonTypeName(const QVariant &value)
{
    if (isJsonNull(value))
        return QStringLiteral("Null");
    if (isJsonInteger(value))
        return QStringLiteral("int");
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("double");
    case QMetaType::QString:
        return QStringLiteral("String");
    case QMetaType::Bool:
        return QStringLiteral("bool");
    case QMetaType::QVariantMap:
        return QStringLiteral("Map");
    case QMetaType::QVariantList:
        return QStringLiteral("List");
    default:
        return QString::fromLatin1(value.typeName());
    }
}

QString jsonText(const QVariant &value)
{
    if (isJsonNull(value))
        return QStringLiteral("null");
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest digits that read back as the same double: 0.1 stays "0.1", and 3.0 becomes
        // "3" without a fraction.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList: {
        const QJsonValue json = QJsonValue::fromVariant(value);
        // A document takes only an object or an array, and these two variant types convert to
        // exactly those.
        const QJsonDocument document = json.isObject() ? QJsonDocument(json.toObject()) : QJsonDocument(json.toArray());
        return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    }
    default:
        return value.toString();
    }
}

std::optional<QString> jsonTextAt(const QVariantMap &map, const QString &key)
{
    // A missing key gives an invalid variant, which fails the type test; an empty text passes and
    // is returned as present.
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

bool jsonIsTrueAt(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace tavoni
