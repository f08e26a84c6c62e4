#pragma once

#include "app/models/chat/chat_keys.h"
#include "app/models/chat/chat_states.h"
#include "platform/db/condition.h"
#include "platform/db/database.h"
#include "platform/db/entity_schema.h"
#include "platform/time/instant.h"

#include <QLatin1String>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavoni {

/// One chat message on the device: a question (role "user") or an answer (role "assistant"). The JSON fields
/// hold the answer's extras in the server's snake_case keys (see embedded_json.h); empty lists are stored as none.
struct ChatMessageEntity
{
    std::int64_t id = db::kAutoId;
    /// None for a unified chat (see storedChatLectureId).
    std::optional<QString> lectureId;
    /// None on legacy rows made before the device had conversations.
    std::optional<QString> conversationId;
    std::optional<QString> serverId;
    db::Required<QString> role;
    db::Required<QString> content;
    db::Required<time::Instant> createdAt;
    std::optional<QString> finishReason;
    std::optional<QString> clientId;
    std::optional<QString> delivery;
    std::optional<QString> generation;
    std::optional<QString> reason;
    std::optional<QString> settlementJson;
    /// 0 is stored as none (see storedAttempt).
    std::optional<std::int64_t> attempt;
    std::optional<QString> sourcesJson;
    std::optional<QString> missingJson;
    std::optional<QString> scopeJson;
    std::optional<QString> suggestedJson;

    static const db::Schema<ChatMessageEntity> &schema();
};

QString storedText(ChatDelivery delivery);
QString storedText(ChatGeneration generation);
QString storedText(ChatNotSentReason reason);

/// None stays none; a text naming no state reads as Sent, so an unknown state never looks unresolved.
std::optional<ChatDelivery> readDelivery(const std::optional<QString> &stored);
/// None stays none; a text naming no state reads as Done.
std::optional<ChatGeneration> readGeneration(const std::optional<QString> &stored);
/// A text naming no reason reads as none.
std::optional<ChatNotSentReason> readNotSentReason(const std::optional<QString> &stored);
/// "error", "aborted", "length" and "local_incomplete" are kept; any other text reads as none.
std::optional<QString> readFinishReason(const std::optional<QString> &stored);

/// Answers carry attempt 0, which is stored as none; none reads back as 0.
std::optional<std::int64_t> storedAttempt(std::int64_t attempt);
std::int64_t readAttempt(const std::optional<std::int64_t> &stored);

/// The unified chat key is never stored: such rows carry no lecture.
std::optional<QString> storedChatLectureId(const QString &lectureKey);
QString readChatLectureKey(const std::optional<QString> &stored);

namespace ChatMessageQueries {

/// Messages of one lecture; none selects those of the unified chats.
db::Condition<ChatMessageEntity> lectureIdEqualTo(const std::optional<QString> &lectureId);
db::Condition<ChatMessageEntity> lectureIdIsNull();
db::Condition<ChatMessageEntity> conversationIdEqualTo(const QString &conversationId);
/// Legacy messages, stored before the device had conversations.
db::Condition<ChatMessageEntity> conversationIdIsNull();
db::Condition<ChatMessageEntity> conversationIdIsNotNull();
db::Condition<ChatMessageEntity> deliveryEqualTo(ChatDelivery delivery);
db::Condition<ChatMessageEntity> generationEqualTo(ChatGeneration generation);

/// The messages of one conversation, oldest first.
std::vector<ChatMessageEntity> conversationRows(const db::Database &db, const QString &conversationId);
/// The messages of a lecture stored before conversations existed, oldest first.
std::vector<ChatMessageEntity> legacyRows(const db::Database &db, const std::optional<QString> &lectureId);
/// The conversation of the newest message of a lecture that belongs to one; legacy messages never count.
std::optional<QString> newestConversationId(const db::Database &db, const std::optional<QString> &lectureId);
/// Messages whose fate was still open (a question sending or unconfirmed, an answer streaming or finishing), in id
/// order: the chat engine takes them up again at start.
std::vector<ChatMessageEntity> openFateRows(const db::Database &db);

} // namespace ChatMessageQueries

} // namespace tavoni
