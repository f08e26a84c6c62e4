/*
 * Builds a JSON tree and writes it as compact text, leaving plain values to Qt and joining objects
 * and arrays by hand so that members keep their insertion order. The kind fixed at construction
 * decides which of the stored fields toJson reads.
 */
#include "app/core/json_body.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tavoni {

namespace {

// The text "a" is written as ["a"], and cutting one byte at each end leaves "a" with its quotes
// and escapes.
QByteArray plainJson(const QJsonValue &value)
{
    // A document holds only objects and arrays: write the value inside an array and take the brackets off.
    const QByteArray wrapped = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

JsonBody::JsonBody() = default;

JsonBody::JsonBody(QJsonValue value)
    : m_kind(Kind::Value)
    , m_value(std::move(value))
{
}

JsonBody::JsonBody(const QVariant &value)
    : JsonBody(QJsonValue::fromVariant(value))
{
}

JsonBody::JsonBody(const QString &value)
    : JsonBody(QJsonValue(value))
{
}

// Without this overload a string literal would become a bool, since pointer to bool is a built-in
// conversion and wins over building a QString.
JsonBody::JsonBody(const char *value)
    : JsonBody(QJsonValue(QString::fromUtf8(value)))
{
}

JsonBody::JsonBody(bool value)
    : JsonBody(QJsonValue(value))
{
}

JsonBody::JsonBody(int value)
    : JsonBody(QJsonValue(value))
{
}

JsonBody::JsonBody(qint64 value)
    : JsonBody(QJsonValue(value))
{
}

JsonBody JsonBody::object(std::initializer_list<std::pair<QString, JsonBody>> members)
{
    JsonBody body;
    for (const auto &[key, value] : members)
        body.insert(key, value);
    return body;
}

JsonBody JsonBody::array(QList<JsonBody> items)
{
    JsonBody body;
    body.m_kind = Kind::Array;
    body.m_items = std::move(items);
    return body;
}

// Appends without looking for the key, so a key inserted twice is written twice.
JsonBody &JsonBody::insert(const QString &key, JsonBody value)
{
    m_members.append({ key, std::move(value) });
    return *this;
}

QByteArray JsonBody::toJson() const
{
    switch (m_kind) {
    case Kind::Value:
        return plainJson(m_value);
    case Kind::Array: {
        QByteArrayList parts;
        for (const JsonBody &item : m_items)
            parts.append(item.toJson());
        return '[' + parts.join(',') + ']';
    }
    case Kind::Object:
        break;
    }
    QByteArrayList parts;
    // The key goes through plainJson too, which quotes and escapes it.
    for (const auto &[key, value] : m_members)
        parts.append(plainJson(key) + ':' + value.toJson());
    return '{' + parts.join(',') + '}';
}

} // namespace tavoni
