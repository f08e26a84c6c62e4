#pragma once

#include <QString>

#include <optional>

namespace tavoni {

/// What the user is told of a media file `seconds` long that the service would not take (under 30 s or over
/// 12,600 s); none when its length may be sent.
std::optional<QString> mediaLengthRefusal(double seconds);

} // namespace tavoni
