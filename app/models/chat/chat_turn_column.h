#pragma once

#include "app/models/chat/chat_message.h"

#include <optional>

namespace tavoni {

/// The allowed states of a turn, each a pair of question delivery and answer generation. Every turn the store
/// changes lies on this grid.
enum class ChatTurnColumn {
    /// Question sending, answer waiting.
    sending,
    /// Question sent, answer streaming.
    streaming,
    /// Question sent, answer finishing.
    finishing,
    /// Question unconfirmed, answer waiting.
    checking,
    /// Question not sent, no answer row.
    notSent,
    /// Question sent, answer done.
    done,
    /// Question sent, answer incomplete.
    incomplete,
    /// Question sent, answer superseded.
    superseded,
};

/// The column of a question and its answer (null when the turn has no answer row); none when the first row is
/// not a question or the pair lies off the grid.
std::optional<ChatTurnColumn> columnOf(const ChatMessage &question, const ChatMessage *answer);

} // namespace tavoni
