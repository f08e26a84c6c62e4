/*
 * Holds the number, time and text conversions that the book types share, so that all of them treat
 * odd values alike: readers answer none, writers put an explicit null.
 */
#include "app/models/book/book_json_reading.h"

#include "platform/time/iso8601.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace tavoni::book_json {

int truncated(double number)
{
    const double cut = std::trunc(number);
    // The ends are tested while the number is still a double, because converting one outside the
    // range of int is undefined. So 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
    if (cut <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (cut >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(cut);
}

std::optional<int> truncatedNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    return truncated(value.toDouble());
}

std::optional<time::Instant> readTime(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return time::parseIso(value.toString());
}

QJsonValue timeValue(const std::optional<time::Instant> &time)
{
    if (!time)
        return QJsonValue::Null;
    return time::formatIso(*time);
}

QJsonValue intOrNull(const std::optional<int> &value)
{
    if (!value)
        return QJsonValue::Null;
    return *value;
}

QString encodeArray(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

std::optional<QJsonValue> decode(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // A bare value is wrapped so that texts such as "3" or "null" read like the stored forms do.
    QJsonParseError error;
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArrayLiteral("[") + text.toUtf8() + QByteArrayLiteral("]"), &error);
    // The wrapping would let "1,2" through as a list of two and a text of only spaces as an empty
    // list; asking for exactly one element refuses both. The text "null" does pass, as a null
    // value rather than none.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

} // namespace tavoni::book_json
