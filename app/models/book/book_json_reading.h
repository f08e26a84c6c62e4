#pragma once

// moc cannot parse the C++20 standard headers that instant.h pulls in; it needs none of its types.
#ifndef Q_MOC_RUN
#include "platform/time/instant.h"
#endif

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace tavoni::book_json {

/// A JSON number cut toward zero; numbers past the range of int are held at its ends, so a wild value stays a
/// number instead of undefined behaviour.
int truncated(double number);
/// `truncated` of a number; none for anything else.
std::optional<int> truncatedNumber(const QJsonValue &value);

/// An ISO-8601 text as a time; none for anything else and for text that does not read.
std::optional<time::Instant> readTime(const QJsonValue &value);
/// A time as UTC ISO-8601 text, null when absent.
QJsonValue timeValue(const std::optional<time::Instant> &time);

/// A whole optional number, null when absent.
QJsonValue intOrNull(const std::optional<int> &value);

QString encodeArray(const QJsonArray &array);
/// The value of a stored text; none for empty text and text that is no JSON.
std::optional<QJsonValue> decode(const QString &text);

/// Reads each item of `value` with `read` when it is a list, keeping what reads; an empty list otherwise.
template<typename T, typename Read> QList<T> readList(const QJsonValue &value, Read read)
{
    QList<T> items;
    if (!value.isArray())
        return items;
    for (const QJsonValue &item : value.toArray()) {
        if (std::optional<T> one = read(item))
            items.append(std::move(*one));
    }
    return items;
}

/// The JSON array text of the items' own JSON.
template<typename T, typename Write> QString encodeList(const QList<T> &items, Write write)
{
    QJsonArray array;
    for (const T &item : items)
        array.append(write(item));
    return encodeArray(array);
}

} // namespace tavoni::book_json
