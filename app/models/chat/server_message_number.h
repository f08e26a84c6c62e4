#pragma once

#include <QString>

#include <optional>

namespace tavoni {

/// The number of a message id the server gave: "msg_" followed by decimal digits that fit in 64 bits. Anything
/// else (a bare number, a sign, "msg_" further in, digits past 64 bits) is no server message id and has no number.
std::optional<qint64> serverMessageNumber(const std::optional<QString> &serverId);

} // namespace tavoni
