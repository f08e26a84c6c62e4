#pragma once

#include "app/services/chat/chat_error.h"
#include "platform/time/instant.h"

#include <QString>

#include <optional>

namespace tavoni {

/// "45초", or from a minute on the minutes rounded up ("2분"); never under "1초".
QString chatWaitText(time::Micros wait);
/// The status line a question gets when the server refused it for this reason; none where the reason's own text
/// says enough.
std::optional<QString> chatNotSentNotice(const ChatServerError &error);

} // namespace tavoni
