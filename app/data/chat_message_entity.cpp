/*
 * Binds chat message rows to their columns and translates between the typed chat states and the
 * texts stored for them. One table per state type serves both directions, and the query conditions
 * build their comparison value through the same storedText functions, so writers, readers and
 * queries agree on the spelling. The row queries at the end are put together from these
 * conditions. A unified chat has its key turned into none before storing and restored on reading,
 * so lecture filters take that optional form.
 */
#include "app/data/chat_message_entity.h"

#include "app/data/collection_schemas.h"
#include "app/data/stored_texts.h"
#include "platform/db/query.h"

#include <array>
#include <utility>

namespace tavoni {

namespace {

// These texts are what rows on disk hold. If one were changed, older rows would fall through to
// the Sent fallback of readDelivery, and deliveryEqualTo would stop finding them.
constexpr StoredTexts<ChatDelivery, 4> kDeliveries { { { ChatDelivery::Sending, QLatin1String("sending") },
    { ChatDelivery::Sent, QLatin1String("sent") }, { ChatDelivery::Unconfirmed, QLatin1String("unconfirmed") },
    { ChatDelivery::NotSent, QLatin1String("not_sent") } } };

// The same holds for these texts: after renaming "streaming", an answer stored half way would read
// as Done and openFateRows would pass over it.
constexpr StoredTexts<ChatGeneration, 6> kGenerations { { { ChatGeneration::Waiting, QLatin1String("waiting") },
    { ChatGeneration::Streaming, QLatin1String("streaming") },
    { ChatGeneration::Finishing, QLatin1String("finishing") }, { ChatGeneration::Done, QLatin1String("done") },
    { ChatGeneration::Incomplete, QLatin1String("incomplete") },
    { ChatGeneration::Superseded, QLatin1String("superseded") } } };

constexpr StoredTexts<ChatNotSentReason, 3> kReasons { { { ChatNotSentReason::Rate, QLatin1String("rate") },
    { ChatNotSentReason::Rejected, QLatin1String("rejected") },
    { ChatNotSentReason::NotReached, QLatin1String("not_reached") } } };

// Finish reasons have no enum; the text itself is handed on, and this list only decides which ones
// readFinishReason lets through.
constexpr std::array kFinishReasons { QLatin1String("error"), QLatin1String("aborted"), QLatin1String("length"),
    QLatin1String("local_incomplete") };

using Message = ChatMessageEntity;

} // namespace

const db::Schema<ChatMessageEntity> &ChatMessageEntity::schema()
{
    // Built on the first call and shared from then on, so the reference stays valid while the
    // program runs. The column names are separate strings: renaming a C++ member leaves the stored
    // layout alone, changing a string does not.
    static const db::Schema<ChatMessageEntity> schema { QStringLiteral("ChatMessageEntity"), QStringLiteral("id"),
        &Message::id,
        { db::field("attempt", &Message::attempt), db::field("clientId", &Message::clientId),
            db::field("content", &Message::content), db::field("conversationId", &Message::conversationId),
            db::field("createdAt", &Message::createdAt), db::field("delivery", &Message::delivery),
            db::field("finishReason", &Message::finishReason), db::field("generation", &Message::generation),
            db::field("lectureId", &Message::lectureId), db::field("missingJson", &Message::missingJson),
            db::field("reason", &Message::reason), db::field("role", &Message::role),
            db::field("scopeJson", &Message::scopeJson), db::field("serverId", &Message::serverId),
            db::field("settlementJson", &Message::settlementJson), db::field("sourcesJson", &Message::sourcesJson),
            db::field("suggestedJson", &Message::suggestedJson) },
        { db::index("lectureId"), db::index("conversationId"), db::index("clientId") } };
    return schema;
}

const db::CollectionSchema &chatMessageEntitySchema()
{
    return ChatMessageEntity::schema();
}

QString storedText(ChatDelivery delivery)
{
    return storedTextIn(kDeliveries, delivery);
}

QString storedText(ChatGeneration generation)
{
    return storedTextIn(kGenerations, generation);
}

QString storedText(ChatNotSentReason reason)
{
    return storedTextIn(kReasons, reason);
}

std::optional<ChatDelivery> readDelivery(const std::optional<QString> &stored)
{
    if (!stored)
        return std::nullopt;
    // A stored "queued", say, comes back as Sent here, while openFateRows compares the raw text
    // and does not select that row either.
    return readStoredText(kDeliveries, *stored).value_or(ChatDelivery::Sent);
}

std::optional<ChatGeneration> readGeneration(const std::optional<QString> &stored)
{
    if (!stored)
        return std::nullopt;
    return readStoredText(kGenerations, *stored).value_or(ChatGeneration::Done);
}

std::optional<ChatNotSentReason> readNotSentReason(const std::optional<QString> &stored)
{
    // There is no fallback state here, so callers cannot tell an unknown reason from a missing
    // one.
    return stored ? readStoredText(kReasons, *stored) : std::nullopt;
}

std::optional<QString> readFinishReason(const std::optional<QString> &stored)
{
    if (!stored)
        return std::nullopt;
    for (const QLatin1String known : kFinishReasons) {
        // The comparison is exact, so "Error" with a capital reads as none.
        if (known == *stored)
            return *stored;
    }
    return std::nullopt;
}

std::optional<std::int64_t> storedAttempt(std::int64_t attempt)
{
    if (attempt == 0)
        return std::nullopt;
    return attempt;
}

std::int64_t readAttempt(const std::optional<std::int64_t> &stored)
{
    return stored.value_or(0);
}

std::optional<QString> storedChatLectureId(const QString &lectureKey)
{
    // Run a lecture key through this before giving it to lectureIdEqualTo: the raw unified key
    // would be compared as an ordinary lecture id, which rows stored through this function never
    // carry.
    if (lectureKey == kUnifiedChatKey)
        return std::nullopt;
    return lectureKey;
}

QString readChatLectureKey(const std::optional<QString> &stored)
{
    return stored ? *stored : QString(kUnifiedChatKey);
}

namespace ChatMessageQueries {

db::Condition<ChatMessageEntity> lectureIdEqualTo(const std::optional<QString> &lectureId)
{
    // None becomes a null test instead of a comparison, which is what lets one call serve both
    // lecture chats and unified ones.
    return lectureId ? db::eq(&Message::lectureId, *lectureId) : lectureIdIsNull();
}

db::Condition<ChatMessageEntity> lectureIdIsNull()
{
    return db::isNull(&Message::lectureId);
}

db::Condition<ChatMessageEntity> conversationIdEqualTo(const QString &conversationId)
{
    return db::eq(&Message::conversationId, conversationId);
}

db::Condition<ChatMessageEntity> conversationIdIsNull()
{
    return db::isNull(&Message::conversationId);
}

db::Condition<ChatMessageEntity> conversationIdIsNotNull()
{
    return db::isNotNull(&Message::conversationId);
}

db::Condition<ChatMessageEntity> deliveryEqualTo(ChatDelivery delivery)
{
    // Matches the stored text, not the state as read: a row with an unknown text is reported as
    // Sent by readDelivery, yet deliveryEqualTo(Sent) does not select it.
    return db::eq(&Message::delivery, storedText(delivery));
}

db::Condition<ChatMessageEntity> generationEqualTo(ChatGeneration generation)
{
    return db::eq(&Message::generation, storedText(generation));
}

std::vector<ChatMessageEntity> conversationRows(const db::Database &db, const QString &conversationId)
{
    // createdAt is the only sort key, so nothing here decides the order of messages with equal
    // instants.
    return db.collection<Message>()
        .query()
        .where(conversationIdEqualTo(conversationId))
        .sortBy(&Message::createdAt)
        .findAll();
}

std::vector<ChatMessageEntity> legacyRows(const db::Database &db, const std::optional<QString> &lectureId)
{
    return db.collection<Message>()
        .query()
        .where(lectureIdEqualTo(lectureId) && conversationIdIsNull())
        .sortBy(&Message::createdAt)
        .findAll();
}

std::optional<QString> newestConversationId(const db::Database &db, const std::optional<QString> &lectureId)
{
    // Legacy rows are filtered out before the newest is taken. With a legacy message at 10:05 and
    // one of conversation "a" at 10:00, the result is "a", not none.
    const std::optional<Message> newest = db.collection<Message>()
                                              .query()
                                              .where(lectureIdEqualTo(lectureId) && conversationIdIsNotNull())
                                              .sortByDesc(&Message::createdAt)
                                              .findFirst();
    return newest ? newest->conversationId : std::nullopt;
}

std::vector<ChatMessageEntity> openFateRows(const db::Database &db)
{
    // One match is enough, since the delivery and generation states are separate columns. Waiting
    // answers are not selected, and no sort is set, so the id order rests on the query's default.
    return db.collection<Message>()
        .query()
        .where(db::anyOf({ deliveryEqualTo(ChatDelivery::Sending), deliveryEqualTo(ChatDelivery::Unconfirmed),
            generationEqualTo(ChatGeneration::Streaming), generationEqualTo(ChatGeneration::Finishing) }))
        .findAll();
}

} // namespace ChatMessageQueries

} // namespace tavoni
