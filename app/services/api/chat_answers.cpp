/*
 * Reads chat replies leniently: text fields that do not fit become none, and unreadable list items
 * are left out.
 */
#include "app/services/api/chat_answers.h"

#include "app/core/json_value.h"
#include "app/core/list_parse.h"

namespace tavoni {

std::optional<ChatQuestionState> ChatQuestionState::fromReply(const QVariantMap &reply)
{
    const std::optional<QString> state = jsonTextAt(reply, QStringLiteral("state"));
    if (!state)
        return std::nullopt;
    // Only "state" is required; either id may be missing.
    return ChatQuestionState { *state, jsonTextAt(reply, QStringLiteral("question_id")),
        jsonTextAt(reply, QStringLiteral("answer_id")) };
}

std::optional<QString> ChatConversationPage::listedIdOf(const QVariant &item)
{
    // The type check comes first, so an item that is no map gives none.
    return item.typeId() == QMetaType::QVariantMap ? jsonTextAt(item.toMap(), QStringLiteral("id")) : std::nullopt;
}

QList<ChatConversation> readConversations(ListParseLedger &ledger, const QVariantList &items, ListParseSite site)
{
    return parseItems(ledger, items, &ChatConversation::fromServerJson, site).items;
}

} // namespace tavoni
