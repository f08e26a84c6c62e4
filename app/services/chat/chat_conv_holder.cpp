/*
 * Finds rows inside one conversation and repairs turns whose question and answer disagree. Rows
 * are shared pointers whose messages are replaced in place, so whoever holds a row sees the
 * update, while snapshots copy the messages out. normalizeTurn edits the rows and reports the
 * answer kept or dropped; recordAfterTurn works out the matching record change without storing it.
 */
#include "app/services/chat/chat_conv_holder.h"

#include "app/models/chat/server_message_number.h"

#include <algorithm>

namespace tavoni {

namespace {

QList<ChatMessage> messagesOf(const StoredRows &rows)
{
    QList<ChatMessage> messages;
    messages.reserve(rows.size());
    for (const StoredRowPtr &row : rows)
        messages.append(row->message);
    return messages;
}

StoredRowPtr firstRow(const StoredRows &rows, bool question, const QString &clientId)
{
    for (const StoredRowPtr &row : rows) {
        if (row->message.isQuestion() == question && row->message.clientId == clientId)
            return row;
    }
    return nullptr;
}

} // namespace

QList<ChatMessage> ChatConvHolder::snapshot() const
{
    return messagesOf(rows);
}

void ChatConvHolder::sort()
{
    std::stable_sort(rows.begin(), rows.end(),
        [](const StoredRowPtr &a, const StoredRowPtr &b) { return a->message.createdAt < b->message.createdAt; });
}

StoredRowPtr ChatConvHolder::questionRow(const QString &clientId) const
{
    return firstRow(rows, true, clientId);
}

StoredRowPtr ChatConvHolder::answerRow(const QString &clientId) const
{
    return firstRow(rows, false, clientId);
}

StoredRowPtr ChatConvHolder::questionWithServerId(const QString &serverId) const
{
    for (const StoredRowPtr &row : rows) {
        if (row->message.isQuestion() && row->message.id == serverId)
            return row;
    }
    return nullptr;
}

bool ChatConvHolder::hasLaterQuestion(const StoredRowPtr &question) const
{
    const qsizetype at = indexOf(question);
    if (at < 0)
        return false;
    for (qsizetype i = at + 1; i < rows.size(); ++i) {
        const ChatMessage &later = rows[i]->message;
        // A question without a delivery counts as well, since an empty optional differs from
        // NotSent.
        if (later.isQuestion() && later.delivery != ChatDelivery::NotSent)
            return true;
    }
    return false;
}

StoredRowPtr ChatConvHolder::questionOf(const ChatMessage &answer) const
{
    // A client id that matches no question gives null; the question's server id is not tried after
    // it.
    if (answer.clientId)
        return questionRow(*answer.clientId);
    if (answer.questionId)
        return questionWithServerId(*answer.questionId);
    return nullptr;
}

qsizetype ChatConvHolder::indexOf(const StoredRowPtr &row) const
{
    return rows.indexOf(row);
}

void ChatConvHolder::insertAfter(const StoredRowPtr &anchor, StoredRowPtr row)
{
    const qsizetype at = indexOf(anchor);
    // An anchor that is not in the list sends the row to the end.
    rows.insert(at < 0 ? rows.size() : at + 1, std::move(row));
}

void ChatConvHolder::remove(const StoredRowPtr &row)
{
    rows.removeOne(row);
}

ChatGridTurn ChatConvHolder::normalizeTurn(const StoredRowPtr &question, StoredRowPtr answer, bool questionLeads)
{
    if (questionLeads) {
        // A question with no delivery is treated as Sent.
        const ChatDelivery delivery = question->message.delivery.value_or(ChatDelivery::Sent);
        // A question not sent can have no answer; the dropped row goes back to the caller as
        // removed.
        if (delivery == ChatDelivery::NotSent) {
            if (answer)
                remove(answer);
            return { nullptr, answer };
        }
        // Sent gives Finishing; Sending and Unconfirmed both give Waiting, as the question itself
        // is not settled yet.
        const ChatGeneration generation
            = delivery == ChatDelivery::Sent ? ChatGeneration::Finishing : ChatGeneration::Waiting;
        if (answer) {
            answer->message = answer->message.copyWith({ .generation = generation });
            return { answer, nullptr };
        }
        StoredRowPtr made = makeStoredRow(
            question->lectureKey, question->conversationId, emptyAnswerTo(question->message, generation));
        insertAfter(question, made);
        return { made, nullptr };
    }
    if (!answer) {
        // With no answer the question becomes NotSent; an earlier reason is kept, and Rejected
        // fills in only when there is none.
        question->message = question->message.copyWith({ .delivery = ChatDelivery::NotSent,
            .notSentReason = question->message.notSentReason.value_or(ChatNotSentReason::Rejected) });
        return {};
    }
    ChatDelivery delivery = ChatDelivery::Sent;
    // Only a Waiting answer leaves the delivery open: Sending stays, and anything else, even Sent,
    // becomes Unconfirmed.
    if (answer->message.generation == ChatGeneration::Waiting)
        delivery
            = question->message.delivery == ChatDelivery::Sending ? ChatDelivery::Sending : ChatDelivery::Unconfirmed;
    question->message = question->message.copyWith({ .delivery = delivery, .clearNotSentReason = true });
    return { answer, nullptr };
}

std::optional<ChatConvRecord> ChatConvHolder::recordAfterTurn(
    const std::optional<ChatMessage> &answer, const ChatMessage &question) const
{
    if (lectureKey.isEmpty())
        return std::nullopt;
    ChatConvRecord next = record.value_or(ChatConvRecord { conversationId, lectureKey });
    bool changed = false;
    if (question.id && !next.onServer) {
        next.onServer = true;
        changed = true;
    }
    const std::optional<qint64> answerNumber = answer ? serverMessageNumber(answer->id) : std::nullopt;
    // With the watermark at 40, an answer numbered 37 lowers it to 36, so 37 lies above it again;
    // an answer numbered 41 changes nothing.
    if (answerNumber && next.syncedUpTo && *answerNumber <= *next.syncedUpTo) {
        next.syncedUpTo = *answerNumber - 1;
        changed = true;
    }
    // The holder's own record stays as it was; the caller has to apply what is returned.
    return changed ? std::optional(next) : std::nullopt;
}

QList<ChatMessage> ChatLegacyHolder::snapshot() const
{
    return messagesOf(rows);
}

} // namespace tavoni
