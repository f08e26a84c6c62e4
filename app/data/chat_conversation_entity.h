#pragma once

#include "platform/db/condition.h"
#include "platform/db/database.h"
#include "platform/db/entity_schema.h"

#include <QLatin1String>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavoni {

/// One chat conversation on the device with its sync marks. At most one row per `conversationId`: storing a
/// record again takes the place of the stored one (and gets a new `localId`).
struct ChatConversationEntity
{
    std::int64_t localId = db::kAutoId;
    db::Required<QString> conversationId;
    /// None for a unified conversation (see storedChatLectureId).
    std::optional<QString> lectureId;
    /// kUnifiedConversationKind for a unified conversation, else none; written for the record, never read.
    std::optional<QString> kind;
    bool onServer = false;
    bool gone = false;
    /// The highest server message number taken in; none before the first history pull.
    std::optional<std::int64_t> syncedUpTo;

    static const db::Schema<ChatConversationEntity> &schema();
};

inline constexpr QLatin1String kUnifiedConversationKind("unified");

namespace ChatConversationQueries {

db::Condition<ChatConversationEntity> lectureIdEqualTo(const QString &lectureId);
/// The records of the unified conversations.
db::Condition<ChatConversationEntity> lectureIdIsNull();
db::Condition<ChatConversationEntity> conversationIdEqualTo(const QString &conversationId);

/// The record of a conversation, or none.
std::optional<ChatConversationEntity> record(const db::Database &db, const QString &conversationId);

/// The conversations of the unified chats: first those with a record, then those known only from their messages,
/// each once, in the order first seen.
std::vector<QString> unifiedConversationIds(const db::Database &db);

/// Deletes the messages of a conversation, then its record.
void deleteConversation(const db::Database &db, db::WriteTxn &txn, const QString &conversationId);

/// Deletes the messages of a lecture, then its conversation records. Takes a real lecture id only: the unified
/// chats, which carry none, are not one lecture's to delete.
void deleteLectureChat(const db::Database &db, db::WriteTxn &txn, const QString &lectureId);

} // namespace ChatConversationQueries

} // namespace tavoni
