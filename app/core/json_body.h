#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

namespace tavoni {

/// A JSON value whose objects keep their keys in the order they were added, for request bodies whose key order is
/// part of the contract (Qt's own JSON objects sort their keys).
class JsonBody
{
public:
    /// An empty object.
    JsonBody();
    /// A plain value; maps and lists inside it are written the way Qt writes them.
    JsonBody(QJsonValue value);
    JsonBody(const QVariant &value);
    JsonBody(const QString &value);
    JsonBody(const char *value);
    JsonBody(bool value);
    JsonBody(int value);
    JsonBody(qint64 value);

    static JsonBody object(std::initializer_list<std::pair<QString, JsonBody>> members = {});
    static JsonBody array(QList<JsonBody> items);

    /// Adds a member at the end of this object.
    JsonBody &insert(const QString &key, JsonBody value);

    QByteArray toJson() const;

private:
    enum class Kind { Value, Object, Array };
    Kind m_kind = Kind::Object;
    QJsonValue m_value;
    QList<std::pair<QString, JsonBody>> m_members;
    QList<JsonBody> m_items;
};

} // namespace tavoni
