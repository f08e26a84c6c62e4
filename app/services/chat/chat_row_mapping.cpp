/*
 * Translates chat turns and conversation records between their in-memory form and the entities
 * kept in the database. Plain fields are copied, states go through paired stored-text and read
 * helpers, and lists and scopes are kept as JSON text. The two directions must stay in step: a
 * field added to one and not the other is lost when a row is saved and loaded again.
 */
#include "app/services/chat/chat_row_mapping.h"

#include "app/data/embedded_json.h"
#include "app/models/chat/chat_keys.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tavoni {

namespace {

template<typename T> std::optional<QString> storedList(const QList<T> &items)
{
    QJsonArray array;
    for (const T &item : items)
        array.append(item.toJson());
    return jsonArrayOrNone(array);
}

std::optional<QString> storedScope(const std::optional<ChatScope> &scope)
{
    if (!scope)
        return std::nullopt;
    return QString::fromUtf8(QJsonDocument(scope->toJson()).toJson(QJsonDocument::Compact));
}

// The JSON is turned into a QVariant list because the parsers used below take QVariant input, the
// same ones that read the server's stream events.
QVariant storedArray(const std::optional<QString> &text)
{
    return readJsonArray(text).toVariantList();
}

} // namespace

ChatMessageEntity toEntity(const StoredRow &row)
{
    const ChatMessage &message = row.message;
    ChatMessageEntity entity;
    // A row loaded earlier keeps its database id, so putting it again updates that row instead of
    // adding a second one.
    entity.id = row.databaseId.value_or(db::kAutoId);
    entity.lectureId = storedChatLectureId(row.lectureKey);
    entity.conversationId = row.conversationId;
    entity.serverId = message.id;
    entity.role = message.role;
    entity.content = message.content;
    entity.createdAt = message.createdAt;
    entity.finishReason = message.finishReason;
    entity.clientId = message.clientId;
    // States that are not set leave the entity's field at its default, and the matching read
    // helper has to cope with that on the way back.
    if (message.delivery)
        entity.delivery = storedText(*message.delivery);
    if (message.generation)
        entity.generation = storedText(*message.generation);
    if (message.notSentReason)
        entity.reason = storedText(*message.notSentReason);
    entity.attempt = storedAttempt(message.attempt);
    entity.sourcesJson = storedList(message.sources);
    entity.missingJson = storedList(message.missingLectures);
    entity.scopeJson = storedScope(message.scope);
    entity.suggestedJson = jsonArrayOrNone(QJsonArray::fromStringList(message.suggestedQuestions));
    return entity;
}

StoredRowPtr storedRowOf(const ChatMessageEntity &entity)
{
    ChatMessage message;
    message.id = entity.serverId;
    message.role = entity.role;
    message.content = entity.content;
    message.createdAt = entity.createdAt;
    message.finishReason = readFinishReason(entity.finishReason);
    message.clientId = entity.clientId;
    message.delivery = readDelivery(entity.delivery);
    message.generation = readGeneration(entity.generation);
    message.notSentReason = readNotSentReason(entity.reason);
    message.attempt = readAttempt(entity.attempt);
    message.sources = parseChatSources(storedArray(entity.sourcesJson));
    message.missingLectures = parseMissingLectures(storedArray(entity.missingJson));
    const std::optional<QJsonObject> scope = readJsonObject(entity.scopeJson);
    if (scope)
        message.scope = ChatScope::fromJson(scope->toVariantMap());
    message.suggestedQuestions = parseSuggestedQuestions(storedArray(entity.suggestedJson));
    // The entity's id goes along as the row's database id; without it the next toEntity would ask
    // for a new id and store the row twice.
    return makeStoredRow(readChatLectureKey(entity.lectureId), entity.conversationId, std::move(message), entity.id);
}

ChatConversationEntity toEntity(const ChatConvRecord &record)
{
    ChatConversationEntity entity;
    entity.conversationId = record.conversationId;
    entity.lectureId = storedChatLectureId(record.lectureKey);
    // For a lecture conversation the kind stays at the entity's default.
    if (isUnifiedChatKey(record.lectureKey))
        entity.kind = QString(kUnifiedConversationKind);
    entity.onServer = record.onServer;
    entity.gone = record.gone;
    entity.syncedUpTo = record.syncedUpTo;
    return entity;
}

ChatConvRecord recordOf(const ChatConversationEntity &entity)
{
    // The values are matched to the record's members by position, so reordering those members
    // means reordering this list.
    return ChatConvRecord { entity.conversationId, readChatLectureKey(entity.lectureId), entity.onServer, entity.gone,
        entity.syncedUpTo };
}

} // namespace tavoni
