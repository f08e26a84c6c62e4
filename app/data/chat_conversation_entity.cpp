/*
 * Keeps the records of chat conversations and ties them to the stored messages. A conversation may
 * be known from its record, from its messages or from both, so listing merges the two collections
 * and deleting clears both. Conversations without a lecture are the unified ones.
 */
#include "app/data/chat_conversation_entity.h"

#include "app/data/chat_message_entity.h"
#include "app/data/collection_schemas.h"
#include "platform/db/query.h"

#include <QSet>

namespace tavoni {

namespace {

using Conversation = ChatConversationEntity;
using Message = ChatMessageEntity;

} // namespace

const db::Schema<ChatConversationEntity> &ChatConversationEntity::schema()
{
    // The row key is `localId`; the replacing index on `conversationId` keeps one record per
    // conversation, while many may share a `lectureId`.
    static const db::Schema<ChatConversationEntity> schema { QStringLiteral("ChatConversationEntity"),
        QStringLiteral("localId"), &Conversation::localId,
        { db::field("conversationId", &Conversation::conversationId), db::field("gone", &Conversation::gone),
            db::field("kind", &Conversation::kind), db::field("lectureId", &Conversation::lectureId),
            db::field("onServer", &Conversation::onServer), db::field("syncedUpTo", &Conversation::syncedUpTo) },
        { db::replaceIndex("conversationId"), db::index("lectureId") } };
    return schema;
}

const db::CollectionSchema &chatConversationEntitySchema()
{
    return ChatConversationEntity::schema();
}

namespace ChatConversationQueries {

db::Condition<ChatConversationEntity> lectureIdEqualTo(const QString &lectureId)
{
    return db::eq(&Conversation::lectureId, lectureId);
}

db::Condition<ChatConversationEntity> lectureIdIsNull()
{
    return db::isNull(&Conversation::lectureId);
}

db::Condition<ChatConversationEntity> conversationIdEqualTo(const QString &conversationId)
{
    return db::eq(&Conversation::conversationId, conversationId);
}

std::optional<ChatConversationEntity> record(const db::Database &db, const QString &conversationId)
{
    return db.collection<Conversation>().getByIndex(QStringLiteral("conversationId"), conversationId);
}

// Ids from records come first, then those found only in messages: records A, B and messages B, C
// give A, B, C. `gone` is not tested, so records with that mark are listed too.
std::vector<QString> unifiedConversationIds(const db::Database &db)
{
    const auto recorded
        = db.collection<Conversation>().query().where(lectureIdIsNull()).project(&Conversation::conversationId);
    // Finds conversations that have messages but perhaps no record; messages without a
    // conversation id are left out.
    const auto fromMessages
        = db.collection<Message>()
              .query()
              .where(ChatMessageQueries::lectureIdIsNull() && ChatMessageQueries::conversationIdIsNotNull())
              .distinctValues(&Message::conversationId);
    // The vector keeps the order of arrival, which the set alone would lose.
    std::vector<QString> ids;
    QSet<QString> seen;
    const auto add = [&](const QString &id) {
        if (!seen.contains(id)) {
            seen.insert(id);
            ids.push_back(id);
        }
    };
    for (const QString &id : recorded)
        add(id);
    // The query let no null ids through, so each optional holds a value here.
    for (const std::optional<QString> &id : fromMessages)
        add(*id);
    return ids;
}

// Both deletions use the same `txn`, so messages and record go together when the caller commits.
void deleteConversation(const db::Database &db, db::WriteTxn &txn, const QString &conversationId)
{
    db.collection<Message>().query().where(ChatMessageQueries::conversationIdEqualTo(conversationId)).removeAll(txn);
    db.collection<Conversation>().query().where(conversationIdEqualTo(conversationId)).removeAll(txn);
}

// Messages are chosen by their own `lectureId`, not through the conversation records, so those
// without a record go as well.
void deleteLectureChat(const db::Database &db, db::WriteTxn &txn, const QString &lectureId)
{
    db.collection<Message>().query().where(ChatMessageQueries::lectureIdEqualTo(lectureId)).removeAll(txn);
    db.collection<Conversation>().query().where(lectureIdEqualTo(lectureId)).removeAll(txn);
}

} // namespace ChatConversationQueries

} // namespace tavoni
