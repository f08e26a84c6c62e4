#pragma once

#include "platform/prefs/preferences.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>

namespace tavoni::prefs {

// The file holds {"format": 1, "values": {key: {type: value}}}, one type tag per entry, so nothing depends on how
// JSON happens to spell a number: "bool" true/false, "int" a decimal string (all 64 bits, beyond what a JSON number
// keeps exactly), "double" a number or "NaN"/"Infinity"/"-Infinity", "string" a string, "stringList" an array of
// strings (one item stays a list).
//
// A later build may add entry types and members but never changes the meaning of these, so a file of a later format
// is read the same way: what this build knows is read, everything else is kept as it is and written back unchanged.

/// A preference file as read.
struct PreferenceFile
{
    /// The entries this build reads.
    QMap<QString, PrefValue> values;
    /// Entries in a form this build does not read (a type a later build added, say), exactly as they were.
    QJsonObject otherEntries;
    /// The members beside "values", "format" among them, exactly as they were.
    QJsonObject otherMembers;
};

/// The file's bytes. A key in `values` replaces an entry of the same key in `otherEntries`.
QByteArray encodePreferences(const PreferenceFile &file);

/// The file, or none when the bytes are not a preference file at all: not JSON, not an object, no "values" object or
/// no integral "format" of 1 or more.
std::optional<PreferenceFile> decodePreferences(const QByteArray &bytes, QString *error = nullptr);

} // namespace tavoni::prefs
