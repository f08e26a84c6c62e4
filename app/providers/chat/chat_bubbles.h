#pragma once

#include "app/models/chat/chat_message.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

/// The bubbles a chat shows for its rows: every row as it is, with the status line of its turn, and a resend bubble
/// after each question that was not sent. `notices` are the texts kept for not-sent questions by client id; the
/// unified form shows that notes are being searched until an answer's first text.
QList<ChatMessage> chatBubbles(
    const QList<ChatMessage> &rows, const QHash<QString, QString> &notices, bool unified = false);

/// The status line of a question that was not sent, by why.
std::optional<QString> notSentText(std::optional<ChatNotSentReason> reason);

} // namespace tavoni
