#pragma once

#include "app/models/chat/chat_message.h"

#include <QList>
#include <QStringList>

namespace tavoni {

/// The key of each row, in the rows' order, by which the chat list keeps a row's place and state while rows come,
/// go and grow: the role, ":" and the row's client id, else its server id, else its question id; "pos:" and the
/// index for a row with none of them. A key met again gets "#" and how many times it came before.
QStringList chatRowKeys(const QList<ChatMessage> &rows);

} // namespace tavoni
