#pragma once

#include "app/models/chat/chat_missing_lecture.h"
#include "app/models/chat/chat_scope.h"
#include "app/models/chat/chat_source.h"
#include "app/models/chat/chat_states.h"
#include "platform/time/instant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace tavoni {

struct ChatMessageChange;

/// One chat row: a question (role "user") or an answer (role "assistant"). A question and its answer share a
/// client id and form a turn. A value: a change makes a new one through `copyWith`, so a list of rows handed out
/// never changes under its holder.
struct ChatMessage
{
    /// "msg_" and the server's message number; none until the server named the row.
    std::optional<QString> id;
    QString role = QStringLiteral("user");
    QString content;
    time::Instant createdAt;
    /// "error", "aborted", "length", or "local_incomplete" on rows from the device.
    std::optional<QString> finishReason;
    /// Display only: the question the user may send again from this answer bubble. Never stored, never sent.
    std::optional<QString> resendClientMessageId;
    /// Display only: a status line under the answer bubble. Never stored, never sent.
    std::optional<QString> statusNote;
    std::optional<QString> clientId;
    /// On a history answer: the server id of its question.
    std::optional<QString> questionId;
    /// Questions only; none counts as sent.
    std::optional<ChatDelivery> delivery;
    /// Answers only; none counts as done.
    std::optional<ChatGeneration> generation;
    std::optional<ChatNotSentReason> notSentReason;
    /// 1 for a question's first send, one more per resend; 0 on answers and rows from the server.
    qint64 attempt = 0;
    QList<ChatSource> sources;
    QList<ChatMissingLecture> missingLectures;
    std::optional<ChatScope> scope;
    QStringList suggestedQuestions;

    bool isQuestion() const { return role == QLatin1String("user"); }
    /// The answer can still change: waiting, streaming or finishing.
    bool mayGrow() const;
    /// Ended by an error, an abort or the device giving up.
    bool isCutOff() const;
    /// Ended by the server's error or abort.
    bool isServerCutOff() const;

    /// The message with the fields the change gives; `role` and `createdAt` never change.
    ChatMessage copyWith(const ChatMessageChange &change) const;

    /// The value when it is one of the known finish reasons; "local_incomplete" only from the device.
    static std::optional<QString> normalizeFinishReason(const QVariant &value, bool allowLocal = false);

    /// One row of a conversation's history. Throws FormatError when a text field holds another type, so a list
    /// read drops and counts the row; a missing or unreadable time reads as `now`.
    static ChatMessage fromServerJson(const QVariant &json, time::Instant now);

    bool operator==(const ChatMessage &) const = default;
};

/// One change of a chat row. A field left none keeps the row's value; the clear flags are the only way to empty
/// the finish reason and the not-sent reason, and win over a value given in the same change.
struct ChatMessageChange
{
    std::optional<QString> id;
    std::optional<QString> content;
    std::optional<QString> finishReason;
    std::optional<QString> resendClientMessageId;
    std::optional<QString> statusNote;
    std::optional<QString> clientId;
    std::optional<QString> questionId;
    std::optional<ChatDelivery> delivery;
    std::optional<ChatGeneration> generation;
    std::optional<ChatNotSentReason> notSentReason;
    std::optional<qint64> attempt;
    std::optional<QList<ChatSource>> sources;
    std::optional<QList<ChatMissingLecture>> missingLectures;
    std::optional<ChatScope> scope;
    std::optional<QStringList> suggestedQuestions;
    bool clearFinishReason = false;
    bool clearNotSentReason = false;
};

/// The texts of a list, trimmed, without blanks and non-texts, in order; anything but a list gives none.
QStringList parseSuggestedQuestions(const QVariant &value);

/// The scope of the last question that has one.
std::optional<ChatScope> lastQuestionScope(const QList<ChatMessage> &rows);

/// The answer row of a turn before the server said anything: no text, the question's client id and time.
ChatMessage emptyAnswerTo(const ChatMessage &question, std::optional<ChatGeneration> generation = std::nullopt);

/// The suggestions of the last row, when it is an answer that can no longer grow.
QStringList suggestionsAtTheEnd(const QList<ChatMessage> &rows);

} // namespace tavoni
