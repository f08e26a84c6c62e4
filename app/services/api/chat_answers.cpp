#include "app/services/api/chat_answers.h"

namespace tavoni {

namespace {

std::optional<QString> textOf(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

std::optional<ChatQuestionState> ChatQuestionState::fromReply(const QVariantMap &reply)
{
    const std::optional<QString> state = textOf(reply, QStringLiteral("state"));
    if (!state)
        return std::nullopt;
    return ChatQuestionState { *state, textOf(reply, QStringLiteral("question_id")),
        textOf(reply, QStringLiteral("answer_id")) };
}

} // namespace tavoni
