/*
 * Reads chat rows from the server's history, derives new rows from old ones, and answers questions
 * about a row or a list of rows. A row that breaks a text field's type throws, while the finish
 * reason, time and suggestions are read leniently. State changes go through copyWith, which
 * applies a ChatMessageChange to a copy and leaves the original as it was.
 */
#include "app/models/chat/chat_message.h"

#include "app/core/format_error.h"
#include "app/core/json_value.h"
#include "app/models/chat/chat_time.h"

#include <QVariantMap>

#include <array>

namespace tavoni {

namespace {

// "local_incomplete" is kept out of this list because normalizeFinishReason accepts it only when
// the caller allows it.
constexpr std::array kServerFinishReasons { QLatin1String("error"), QLatin1String("aborted"), QLatin1String("length") };

/// A text field of a history row: absent or null gives none, a text itself, anything else makes the row unreadable.
std::optional<QString> optionalText(const QVariantMap &row, const QString &key)
{
    const QVariant value = row.value(key);
    if (isJsonNull(value))
        return std::nullopt;
    if (value.typeId() != QMetaType::QString)
        throw FormatError(QStringLiteral("history row: \"%1\" is %2, not a text").arg(key, jsonTypeName(value)));
    return value.toString();
}

// This overload serves fields that are optional themselves, the next one plain fields such as
// `content` and `attempt`. In both, none means keep, so neither can empty an optional field.
template<typename T> void take(std::optional<T> &field, const std::optional<T> &given)
{
    if (given)
        field = given;
}

template<typename T> void take(T &field, const std::optional<T> &given)
{
    if (given)
        field = *given;
}

} // namespace

bool ChatMessage::mayGrow() const
{
    // Rows from fromServerJson carry no generation, so they count as done and never as growing.
    const ChatGeneration state = generation.value_or(ChatGeneration::Done);
    return state == ChatGeneration::Waiting || state == ChatGeneration::Streaming || state == ChatGeneration::Finishing;
}

bool ChatMessage::isCutOff() const
{
    return isServerCutOff() || finishReason == QLatin1String("local_incomplete");
}

bool ChatMessage::isServerCutOff() const
{
    // "length" is not counted, so an answer that ended for that reason is not cut off. A row
    // without a finish reason matches neither text.
    return finishReason == QLatin1String("error") || finishReason == QLatin1String("aborted");
}

ChatMessage ChatMessage::copyWith(const ChatMessageChange &change) const
{
    // Each field of ChatMessageChange needs its own line below; one added to the struct alone
    // would be ignored without any error.
    ChatMessage next = *this;
    take(next.id, change.id);
    take(next.content, change.content);
    take(next.finishReason, change.finishReason);
    take(next.resendClientMessageId, change.resendClientMessageId);
    take(next.statusNote, change.statusNote);
    take(next.clientId, change.clientId);
    take(next.questionId, change.questionId);
    take(next.delivery, change.delivery);
    take(next.generation, change.generation);
    take(next.notSentReason, change.notSentReason);
    take(next.attempt, change.attempt);
    take(next.sources, change.sources);
    take(next.missingLectures, change.missingLectures);
    take(next.scope, change.scope);
    take(next.suggestedQuestions, change.suggestedQuestions);
    // The clear flags are applied after the given values, and this order is what lets them win.
    if (change.clearFinishReason)
        next.finishReason.reset();
    if (change.clearNotSentReason)
        next.notSentReason.reset();
    return next;
}

std::optional<QString> ChatMessage::normalizeFinishReason(const QVariant &value, bool allowLocal)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    for (const QLatin1String known : kServerFinishReasons) {
        if (text == known)
            return text;
    }
    // fromServerJson leaves `allowLocal` false, so a server row claiming "local_incomplete" gets
    // no finish reason.
    if (allowLocal && text == QLatin1String("local_incomplete"))
        return text;
    // An unknown reason reads the same as a missing one, so the row does not count as cut off.
    return std::nullopt;
}

ChatMessage ChatMessage::fromServerJson(const QVariant &json, time::Instant now)
{
    if (json.typeId() != QMetaType::QVariantMap)
        throw FormatError(QStringLiteral("history row is %1, not an object").arg(jsonTypeName(json)));
    const QVariantMap row = json.toMap();
    ChatMessage message;
    message.id = optionalText(row, QStringLiteral("id"));
    // A row without a role counts as a question. Any role text is taken as it is, and one other
    // than "user" makes isQuestion() false.
    message.role = optionalText(row, QStringLiteral("role")).value_or(QStringLiteral("user"));
    message.content = optionalText(row, QStringLiteral("content")).value_or(QString());
    message.clientId = optionalText(row, QStringLiteral("client_message_id"));
    message.questionId = optionalText(row, QStringLiteral("question_id"));
    const QVariant created = row.value(QStringLiteral("created_at"));
    std::optional<time::Instant> createdAt;
    // Unlike the text fields above, a time of the wrong type does not throw; the row stays and
    // takes `now`.
    if (created.typeId() == QMetaType::QString)
        createdAt = readChatTime(created.toString());
    message.createdAt = createdAt.value_or(now);
    message.finishReason = normalizeFinishReason(row.value(QStringLiteral("finish_reason")));
    message.sources = parseChatSources(row.value(QStringLiteral("sources")));
    message.missingLectures = parseMissingLectures(row.value(QStringLiteral("missing_lectures")));
    message.scope = ChatScope::fromJson(row.value(QStringLiteral("scope")));
    message.suggestedQuestions = parseSuggestedQuestions(row.value(QStringLiteral("suggested_questions")));
    return message;
}

QStringList parseSuggestedQuestions(const QVariant &value)
{
    QStringList questions;
    if (value.typeId() != QMetaType::QVariantList)
        return questions;
    for (const QVariant &item : value.toList()) {
        if (item.typeId() != QMetaType::QString)
            continue;
        // Trimming comes before the empty test, so "  " is dropped and " Why? " is kept as "Why?".
        const QString question = item.toString().trimmed();
        if (!question.isEmpty())
            questions.append(question);
    }
    return questions;
}

std::optional<ChatScope> lastQuestionScope(const QList<ChatMessage> &rows)
{
    // Walks from the newest row back, passing over answers and questions without a scope, so the
    // result may come from an older question than the last one.
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        if (row->isQuestion() && row->scope)
            return row->scope;
    }
    return std::nullopt;
}

ChatMessage emptyAnswerTo(const ChatMessage &question, std::optional<ChatGeneration> generation)
{
    ChatMessage answer;
    answer.role = QStringLiteral("assistant");
    answer.createdAt = question.createdAt;
    // The shared client id is what ties the answer to its question as one turn. The question's
    // scope and attempt are not copied, so the attempt stays 0.
    answer.clientId = question.clientId;
    answer.generation = generation;
    return answer;
}

QStringList suggestionsAtTheEnd(const QList<ChatMessage> &rows)
{
    // The empty test must come first, because last() needs at least one row. Only the final row
    // counts: once a new question follows an answer, that answer's suggestions are no longer
    // returned.
    if (rows.isEmpty() || rows.last().isQuestion() || rows.last().mayGrow())
        return {};
    return rows.last().suggestedQuestions;
}

} // namespace tavoni
