#pragma once

#include "platform/channels/encodable_value.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// How the app reads the values in the recorder's maps. An absent key and null read as none; a value of the wrong
// kind throws FormatError naming the key, so one bad field fails the whole record instead of passing a guess on.
namespace tavoni::recorder {

/// The text under `key`, or none.
std::optional<QString> optionalText(const channels::EncodableValue &map, QStringView key);
/// Any number under `key` as an integer, a double cut toward zero; none when absent. A double that is not finite
/// or lies beyond the 64-bit range fails like any other value that is not a number.
std::optional<std::int64_t> optionalWhole(const channels::EncodableValue &map, QStringView key);
/// True only when the value is the boolean true; any other value, of any kind, is false.
bool exactlyTrue(const channels::EncodableValue &map, QStringView key);
/// Any value in its text form (numbers as numbers, lists and maps written out); none for null.
std::optional<QString> textForm(const channels::EncodableValue &value);

} // namespace tavoni::recorder
