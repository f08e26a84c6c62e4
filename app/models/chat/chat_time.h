#pragma once

#include "platform/time/instant.h"

#include <QStringView>

#include <optional>

namespace tavoni {

/// Reads a chat time stamp. A text with a zone designator is that moment; one without is a wall-clock time of
/// this device, as the server's rows were read before it always sent "Z".
std::optional<time::Instant> readChatTime(QStringView text);

} // namespace tavoni
