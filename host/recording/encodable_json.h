#pragma once

#include "platform/channels/encodable_value.h"

#include <QJsonValue>

namespace tavoni {

// The manifest holds a snapshot map in JSON. The mapping keeps what JSON can say: numbers come back as 64-bit
// integers (the snapshot holds no fractions), and values JSON has no form for (typed lists, non-finite doubles)
// become null.

/// A channel value as JSON. Throws std::invalid_argument for a map key that is not text.
QJsonValue encodableToJson(const channels::EncodableValue &value);

/// JSON as a channel value. A number becomes an int64 with its fraction cut off; one beyond the int64 range
/// throws std::out_of_range, as it can only come from a damaged or foreign file.
channels::EncodableValue jsonToEncodable(const QJsonValue &json);

} // namespace tavoni
