#pragma once

#include "app/data/chat_conversation_entity.h"
#include "app/data/chat_message_entity.h"
#include "app/services/chat/chat_conv_record.h"
#include "app/services/chat/stored_row.h"

namespace tavoni {

// How chat rows and conversation records sit in their collections. Reading never fails: a stored value that does
// not read gives its fallback (delivery sent, generation done, no reason, no finish reason, attempt 0, empty lists,
// no scope).

/// The entity of a row; a row without a database id gets a new one when put.
ChatMessageEntity toEntity(const StoredRow &row);
StoredRowPtr storedRowOf(const ChatMessageEntity &entity);

/// Always a new entity: the conversation's unique index replaces its earlier record.
ChatConversationEntity toEntity(const ChatConvRecord &record);
ChatConvRecord recordOf(const ChatConversationEntity &entity);

} // namespace tavoni
