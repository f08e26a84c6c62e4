#pragma once

#include "platform/time/instant.h"

#include <QStringView>

#include <optional>

namespace tavoni {

/// Reads a chat time stamp. A text with a zone designator is that moment; one without is a wall-clock time of
/// this device, as the server's rows were read before it always sent "Z".
std::optional<time::Instant> readChatTime(QStringView text);

/// 1970-01-01 00:00 on this device's clock: the time of an answer row made where no question gives one.
time::Instant localEpochStart();

} // namespace tavoni
