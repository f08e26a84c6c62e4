#pragma once

#include "app/models/chat/chat_message.h"

namespace tavoni {

/// A row whose fate is still open: a question sending or unconfirmed, or an answer streaming or finishing.
bool isUnresolved(const ChatMessage &row);
/// An open row that only the server's history can settle, as no client id ties it to a turn of this device.
bool isUnresolvedWithoutClientId(const ChatMessage &row);

} // namespace tavoni
