#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tavoni {

// Nested data of a record is kept as JSON text in a string property. Readers are lenient on purpose: a text that
// was cut short or written by another build must not keep the record itself from loading.

/// The compact text of a list, or no value for an empty one, so "nothing" is stored one way only.
std::optional<QString> jsonArrayOrNone(const QJsonArray &array);

/// A stored list: no value, an empty text, a text that does not decode or is not a list all read as an empty list.
QJsonArray readJsonArray(const std::optional<QString> &text);

/// A stored object: no value, an empty text, a text that does not decode or is not an object all read as none.
std::optional<QJsonObject> readJsonObject(const std::optional<QString> &text);

} // namespace tavoni
