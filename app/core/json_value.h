#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace tavoni {

/// True for a value that is absent (invalid) or JSON null.
bool isJsonNull(const QVariant &value);

/// True for a JSON number read as an integer, false for one read as floating point and for every non-number.
bool isJsonInteger(const QVariant &value);
/// True for a JSON number of either form.
bool isJsonNumber(const QVariant &value);
/// The integer a JSON number stands for, 3.0 included (readers differ on whether that is an integer); none for a
/// fraction, a number beyond what a double holds exactly, and every non-number.
std::optional<qint64> jsonIntegral(const QVariant &value);

/// The JSON type of a decoded value as failure texts name it: "String", "int", "double", "bool", "Map", "List",
/// "Null"; a value that JSON cannot hold gives its Qt type name.
QString jsonTypeName(const QVariant &value);

/// The text form of a decoded value: a text as it stands, numbers and booleans as JSON writes them, maps and lists
/// as compact JSON, null as "null".
QString jsonText(const QVariant &value);

/// The text under `key` of a decoded map; none when absent or not a text.
std::optional<QString> jsonTextAt(const QVariantMap &map, const QString &key);

/// True only for a JSON `true` under `key`: a missing key, null, "true" or 1 all read false.
bool jsonIsTrueAt(const QVariantMap &map, const QString &key);

} // namespace tavoni
