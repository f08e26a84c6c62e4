/*
 * Turns the rows of a chat into the bubbles to show. The rows are first indexed by client id,
 * questions and answers apart, then walked in order while columnOf gives the state of each turn. A
 * question can get an extra resend bubble after it; an answer becomes one bubble whose note
 * follows from that state or, once the turn is done, from its finish reason. The input rows stay
 * unchanged, as notes are set on copies.
 */
#include "app/providers/chat/chat_bubbles.h"

#include "app/models/chat/chat_turn_column.h"

namespace tavoni {

namespace {

ChatMessage withNote(ChatMessage row, const QString &note)
{
    row.statusNote = note;
    return row;
}

/// A finished answer's line, by its finish reason.
ChatMessage byFinishReason(const ChatMessage &answer)
{
    if (!answer.finishReason)
        return answer;
    const QString &reason = *answer.finishReason;
    if (reason == QLatin1String("error") || reason == QLatin1String("aborted"))
        return withNote(answer, QStringLiteral("답변이 중간에 끊겼어요."));
    if (reason == QLatin1String("local_incomplete"))
        return withNote(answer, QStringLiteral("답변이 끝까지 오지 않았어요."));
    if (reason == QLatin1String("length"))
        return withNote(answer, QStringLiteral("답변이 길어 여기서 멈췄어요."));
    // Any other reason leaves the row as it came, including a status note it already carries.
    return answer;
}

} // namespace

std::optional<QString> notSentText(std::optional<ChatNotSentReason> reason)
{
    // An empty optional equals neither reason, so a question without a recorded reason gets the
    // general text at the end.
    if (reason == ChatNotSentReason::Rate)
        return QStringLiteral("요청이 많아 잠시 쉬어 가요. 잠시 뒤 다시 보내 주세요.");
    if (reason == ChatNotSentReason::NotReached)
        return QStringLiteral("질문이 서버에 닿지 않았어요.");
    return QStringLiteral("보내지 못했어요. 다시 보내 주세요.");
}

QList<ChatMessage> chatBubbles(const QList<ChatMessage> &rows, const QHash<QString, QString> &notices, bool unified)
{
    // The pointers lead into `rows`, which stays unchanged during the call, so they remain valid.
    // When two questions or two answers share a client id, the later row is the one found.
    QHash<QString, const ChatMessage *> questions;
    QHash<QString, const ChatMessage *> answers;
    for (const ChatMessage &row : rows) {
        if (row.clientId)
            (row.isQuestion() ? questions : answers).insert(*row.clientId, &row);
    }

    QList<ChatMessage> bubbles;
    bubbles.reserve(rows.size());
    for (const ChatMessage &row : rows) {
        if (row.isQuestion()) {
            bubbles.append(row);
            const ChatMessage *answer = row.clientId ? answers.value(*row.clientId) : nullptr;
            if (columnOf(row, answer) != ChatTurnColumn::notSent)
                continue;
            ChatMessage resend;
            resend.role = QStringLiteral("assistant");
            resend.createdAt = row.createdAt;
            resend.clientId = row.clientId;
            resend.resendClientMessageId = row.clientId;
            // A notice kept for this client id goes before the text derived from the reason.
            // Without a client id there is nothing to look up, and the bubble carries no id to
            // resend.
            const auto notice = row.clientId ? notices.constFind(*row.clientId) : notices.constEnd();
            resend.statusNote = notice != notices.constEnd() ? std::optional(*notice) : notSentText(row.notSentReason);
            bubbles.append(resend);
            continue;
        }
        const ChatMessage *question = row.clientId ? questions.value(*row.clientId) : nullptr;
        const std::optional<ChatTurnColumn> column
            = question ? columnOf(*question, &row) : std::optional<ChatTurnColumn>();
        // An answer whose question is not among the rows counts as done, so its finish reason
        // alone decides the note.
        switch (column.value_or(ChatTurnColumn::done)) {
        case ChatTurnColumn::checking:
            bubbles.append(withNote(row, QStringLiteral("확인하는 중이에요")));
            break;
        case ChatTurnColumn::finishing:
            bubbles.append(withNote(row, QStringLiteral("답을 마무리하는 중이에요")));
            break;
        case ChatTurnColumn::incomplete: {
            ChatMessage bubble = withNote(row, QStringLiteral("답을 끝까지 받지 못했어요."));
            // `question` is not null here: without one the column falls back to done and this case
            // is not reached.
            bubble.resendClientMessageId = question->clientId;
            bubbles.append(bubble);
            break;
        }
        case ChatTurnColumn::superseded:
            bubbles.append(withNote(row, QStringLiteral("답을 받지 못했어요.")));
            break;
        case ChatTurnColumn::sending:
            bubbles.append(unified && row.content.isEmpty() ? withNote(row, QStringLiteral("노트에서 찾는 중")) : row);
            break;
        case ChatTurnColumn::streaming:
            bubbles.append(row);
            break;
        case ChatTurnColumn::done:
        case ChatTurnColumn::notSent:
            bubbles.append(byFinishReason(row));
            break;
        }
    }
    return bubbles;
}

} // namespace tavoni
