#pragma once

#include "platform/prefs/preferences.h"

#include <QByteArray>
#include <QMap>

namespace tavoni::prefs {

// The file holds {"format": 1, "values": {key: {type: value}}}, one type tag per entry, so nothing depends on how
// JSON happens to spell a number: "bool" true/false, "int" a decimal string (all 64 bits, beyond what a JSON number
// keeps exactly), "double" a number or "NaN"/"Infinity"/"-Infinity", "string" a string, "stringList" an array of
// strings (one item stays a list).

QByteArray encodePreferences(const QMap<QString, PrefValue> &values);

/// The values of a file, or none when any part of it is not in the form encodePreferences writes.
std::optional<QMap<QString, PrefValue>> decodePreferences(const QByteArray &bytes, QString *error = nullptr);

} // namespace tavoni::prefs
