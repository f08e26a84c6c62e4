/*
 * Names the state of a chat turn by looking up its delivery and generation as a pair in a fixed
 * table. Missing values are first filled with settled defaults, and a pair that is not in the
 * table gives none.
 */
#include "app/models/chat/chat_turn_column.h"

#include <array>

namespace tavoni {

namespace {

struct Cell
{
    ChatTurnColumn column;
    ChatDelivery delivery;
    /// None: the turn has no answer row.
    std::optional<ChatGeneration> generation;
};

// No two cells share a pair, so their order doesn't change the result. A new column needs a cell
// here before `columnOf` can return it.
constexpr std::array kGrid {
    Cell { ChatTurnColumn::sending, ChatDelivery::Sending, ChatGeneration::Waiting },
    Cell { ChatTurnColumn::streaming, ChatDelivery::Sent, ChatGeneration::Streaming },
    Cell { ChatTurnColumn::finishing, ChatDelivery::Sent, ChatGeneration::Finishing },
    Cell { ChatTurnColumn::checking, ChatDelivery::Unconfirmed, ChatGeneration::Waiting },
    Cell { ChatTurnColumn::notSent, ChatDelivery::NotSent, std::nullopt },
    Cell { ChatTurnColumn::done, ChatDelivery::Sent, ChatGeneration::Done },
    Cell { ChatTurnColumn::incomplete, ChatDelivery::Sent, ChatGeneration::Incomplete },
    Cell { ChatTurnColumn::superseded, ChatDelivery::Sent, ChatGeneration::Superseded },
};

} // namespace

std::optional<ChatTurnColumn> columnOf(const ChatMessage &question, const ChatMessage *answer)
{
    if (!question.isQuestion())
        return std::nullopt;
    const ChatDelivery delivery = question.delivery.value_or(ChatDelivery::Sent);
    std::optional<ChatGeneration> generation;
    // An answer without a generation counts as done, but no answer row leaves this empty, which
    // matches only the `notSent` cell.
    if (answer)
        generation = answer->generation.value_or(ChatGeneration::Done);
    for (const Cell &cell : kGrid) {
        if (cell.delivery == delivery && cell.generation == generation)
            return cell.column;
    }
    return std::nullopt;
}

} // namespace tavoni
