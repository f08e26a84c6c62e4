/*
 * Tells whether a chat row is still open, judging a question by its delivery and an answer by its
 * generation.
 */
#include "app/models/chat/chat_unresolved.h"

namespace tavoni {

bool isUnresolved(const ChatMessage &row)
{
    // An empty delivery equals neither value, so such a question counts as settled.
    if (row.isQuestion())
        return row.delivery == ChatDelivery::Sending || row.delivery == ChatDelivery::Unconfirmed;
    return row.generation == ChatGeneration::Streaming || row.generation == ChatGeneration::Finishing;
}

bool isUnresolvedWithoutClientId(const ChatMessage &row)
{
    return isUnresolved(row) && !row.clientId;
}

} // namespace tavoni
