#pragma once

#include "platform/channels/encodable_value.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

namespace tavoni {

// How the recorder reads a call's arguments: whatever the app sends, a reading never fails by itself; the checks
// of each method decide what a value means.

/// The call's argument as a map: anything else reads as an empty map.
channels::EncodableValue argumentMap(const channels::EncodableValue &arguments);

/// True only for the boolean true.
bool flagArgument(const channels::EncodableValue &arguments, QStringView key);

/// An integer as it is, a double cut toward zero, anything else 0. A double that is not a number, infinite or
/// beyond the 64-bit range has no whole number: none, so the caller refuses it as out of range.
std::optional<std::int64_t> wholeNumber(const channels::EncodableValue &value);

/// The text and the wire code of a failure being handled, as the recorder answers it.
std::string failureText(const std::exception_ptr &failure);
QString failureCode(const std::exception_ptr &failure);

/// What a start call asks for, once its arguments passed the recorder's checks.
struct StartRequest
{
    std::filesystem::path capturePath;
    channels::EncodableMap input;
    std::int64_t maxDurationSeconds = 0;
};

/// Checks a start call: its capture path (nothing may be there yet, not even a dangling link), its input and its
/// longest duration. Throws std::runtime_error with the Korean reason the app shows.
StartRequest readStartRequest(const channels::EncodableValue &arguments);

} // namespace tavoni
