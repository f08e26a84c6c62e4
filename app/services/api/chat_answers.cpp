#include "app/services/api/chat_answers.h"

#include "app/core/json_value.h"

namespace tavoni {

std::optional<ChatQuestionState> ChatQuestionState::fromReply(const QVariantMap &reply)
{
    const std::optional<QString> state = jsonTextAt(reply, QStringLiteral("state"));
    if (!state)
        return std::nullopt;
    return ChatQuestionState { *state, jsonTextAt(reply, QStringLiteral("question_id")),
        jsonTextAt(reply, QStringLiteral("answer_id")) };
}

} // namespace tavoni
