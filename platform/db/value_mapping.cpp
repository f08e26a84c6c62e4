/*
 * Reads the columns of the current SQLite row and converts lists to and from the JSON text they
 * are stored as. Text that is not UTF-8, a list that is not a JSON array and an item of the wrong
 * JSON type all end in a StorageError instead of a substitute value. jsonArray() uses the same
 * compact form for mixed condition values.
 */
#include "platform/db/value_mapping.h"

#include "platform/db/errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include <sqlite3.h>

namespace tavoni::db {

// Ask this before reading the value: the other readers turn NULL into 0 or empty text, and SQLite
// leaves the column type undefined once a read has converted the value.
bool RowReader::isNull(int column) const
{
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t RowReader::integer(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

double RowReader::real(int column) const
{
    return sqlite3_column_double(statement_, column);
}

QString RowReader::text(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement_, column));
    // Must follow sqlite3_column_text(), which may convert the value first; the size then counts
    // the bytes of the UTF-8 form.
    const int size = sqlite3_column_bytes(statement_, column);
    // A leading byte-order mark is part of the stored text, so it must survive the round trip.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    // Decoding happens on the assignment to QString, so hasError() tells something only after this
    // line.
    QString text = decoder.decode(QByteArrayView(bytes, size));
    if (decoder.hasError()) {
        throw StorageError(SQLITE_MISMATCH, QStringLiteral("stored text is not valid UTF-8"),
            QString::fromUtf8(sqlite3_column_name(statement_, column)));
    }
    return text;
}

namespace detail {

namespace {

QString compact(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Empty text is refused too, since it is not JSON; an empty list is stored as "[]".
QJsonArray parseArray(const QString &text)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        throw StorageError(SQLITE_MISMATCH, QStringLiteral("stored list is not a JSON array"));
    return document.array();
}

} // namespace

QString encodeList(const QList<qint64> &values)
{
    QJsonArray array;
    for (qint64 value : values)
        array.append(value);
    return compact(array);
}

QString encodeList(const QStringList &values)
{
    return compact(QJsonArray::fromStringList(values));
}

QList<qint64> decodeInt64List(const QString &text)
{
    QList<qint64> values;
    for (const QJsonValue &value : parseArray(text)) {
        // JSON has one number type, so isDouble() holds for integers as well.
        if (!value.isDouble())
            throw StorageError(SQLITE_MISMATCH, QStringLiteral("stored integer list holds a non-number"));
        // Reads the full 64 bits; through a double, 9007199254740993 would come back as
        // 9007199254740992.
        values.append(value.toInteger());
    }
    return values;
}

QStringList decodeStringList(const QString &text)
{
    QStringList values;
    for (const QJsonValue &value : parseArray(text)) {
        if (!value.isString())
            throw StorageError(SQLITE_MISMATCH, QStringLiteral("stored text list holds a non-text"));
        values.append(value.toString());
    }
    return values;
}

// Keeps order and positions: 1, "a" and nothing give [1,"a",null]. A NaN also becomes null, as
// JSON has no form for it.
QString jsonArray(const std::vector<Value> &values)
{
    QJsonArray array;
    for (const Value &value : values) {
        if (const auto *integer = std::get_if<std::int64_t>(&value))
            array.append(static_cast<qint64>(*integer));
        else if (const auto *real = std::get_if<double>(&value))
            array.append(*real);
        else if (const auto *text = std::get_if<QString>(&value))
            array.append(*text);
        else
            array.append(QJsonValue::Null);
    }
    return compact(array);
}

} // namespace detail

} // namespace tavoni::db
