/*
 * Folds one batch of server messages into a conversation's rows in memory, in passes that build on
 * each other. The first pass pairs the server rows with local ones, or adds them, and notes a
 * verdict for the answers it takes. After a sort, the verdicts become delivery and generation
 * states, which needs the whole batch in place because a failed answer ends differently when a
 * later question exists. Turns whose states no longer fit together are then normalized, and last
 * the watermark is set from what was skipped or is still open. The passes share the lists of
 * touched rows and verdicts, so their order in run() matters.
 */
#include "app/services/chat/chat_server_merge.h"

#include "app/models/chat/chat_turn_column.h"
#include "app/models/chat/server_message_number.h"

#include <algorithm>
#include <utility>

namespace tavoni {

namespace {

/// The first row of the role without client id and server id that holds the same text.
StoredRowPtr anonymousWithText(const StoredRows &rows, bool question, const QString &text)
{
    // Text is the weakest match, so rows that carry an id are left out. A matched row takes the
    // server's id and stops being anonymous: with two stored "Why?" rows and server rows 7 and 8,
    // the first takes 7 and the second is still free for 8.
    for (const StoredRowPtr &row : rows) {
        const ChatMessage &m = row->message;
        if (m.isQuestion() == question && !m.clientId && !m.id && m.content == text)
            return row;
    }
    return nullptr;
}

StoredRowPtr answerWithServerId(const StoredRows &rows, const QString &serverId)
{
    for (const StoredRowPtr &row : rows) {
        if (!row->message.isQuestion() && row->message.id == serverId)
            return row;
    }
    return nullptr;
}

// Without a question the turn counts as not in flight, even if its answer is still marked as
// streaming.
bool inFlight(const StoredRowPtr &question, const StoredRowPtr &answer)
{
    return question
        && (question->message.delivery == ChatDelivery::Sending
            || (answer && answer->message.generation == ChatGeneration::Streaming));
}

} // namespace

ChatServerMerge::ChatServerMerge(ChatConvHolder &conv, Batch batch)
    : m_conv(conv)
    , m_batch(std::move(batch))
{
}

void ChatServerMerge::run()
{
    // Each server row's local row found, or the row added.
    for (const ChatMessage &server : std::as_const(m_batch.rows)) {
        // An answer looks up its question by server id. A question earlier in the batch has by
        // then given its id to the local row, so the two can be paired.
        if (server.isQuestion())
            mergeQuestion(server);
        else
            mergeAnswer(server);
    }
    // Added rows were appended at the end; they must be in order before the passes below ask which
    // questions come later.
    m_conv.sort();
    settleAnswers();
    supersedeCutOff();
    backOntoGrid();
    raiseWatermark();
}

void ChatServerMerge::mergeQuestion(const ChatMessage &server)
{
    StoredRowPtr local;
    // The client id is the surest match, then the server id, then equal text among rows that have
    // neither.
    if (server.clientId)
        local = m_conv.questionRow(*server.clientId);
    if (!local && server.id)
        local = m_conv.questionWithServerId(*server.id);
    if (!local)
        local = anonymousWithText(m_conv.rows, true, server.content);
    if (!local) {
        // A question the server returns has reached it, so it starts as sent whatever state came
        // with it.
        const StoredRowPtr added = makeStoredRow(
            m_batch.lectureKey, m_conv.conversationId, server.copyWith({ .delivery = ChatDelivery::Sent }));
        m_conv.rows.append(added);
        touch(added);
        return;
    }
    // The batch shows the turn as it was before the new attempt. The local row stays untouched,
    // and skipping keeps the watermark below this message.
    if (resentSinceFetch(local->message)) {
        skip(server);
        return;
    }
    ChatMessage merged = local->message;
    // The server's id wins, but a client id already held locally stays, since the turn's question
    // and answer are paired by it.
    merged.id = server.id ? server.id : merged.id;
    merged.clientId = merged.clientId ? merged.clientId : server.clientId;
    // A question still being sent keeps that state here, because its stream is running;
    // settleAnswers() closes it if the batch also brings a final answer.
    if (merged.delivery != ChatDelivery::Sending)
        merged.delivery = ChatDelivery::Sent;
    merged.notSentReason.reset();
    // When kind and folder agree, the local scope is kept whole, so its other fields are not
    // replaced by the server's.
    const bool keepLocalScope = !server.scope
        || (merged.scope && merged.scope->kind == server.scope->kind
            && merged.scope->folderId == server.scope->folderId);
    if (!keepLocalScope)
        merged.scope = server.scope;
    local->message = std::move(merged);
    touch(local);
}

void ChatServerMerge::mergeAnswer(const ChatMessage &server)
{
    const std::optional<QString> &reason = server.finishReason;
    const bool hasText = !server.content.isEmpty();
    // No finish reason means done if there is text and in progress if there is none. "length" with
    // text is a long answer that was cut and counts as done; "length" without text, or another
    // reason, is a failure.
    const Verdict verdict = !reason                     ? (hasText ? Verdict::done : Verdict::inProgress)
        : *reason == QLatin1String("length") && hasText ? Verdict::done
                                                        : Verdict::failed;
    const StoredRowPtr askedBy = server.questionId ? m_conv.questionWithServerId(*server.questionId) : nullptr;
    StoredRowPtr local;
    // The way through the question comes first, because a local answer that is still streaming may
    // have no server id to be found by.
    if (askedBy && askedBy->message.clientId)
        local = m_conv.answerRow(*askedBy->message.clientId);
    if (!local && server.id)
        local = answerWithServerId(m_conv.rows, *server.id);
    if (!local)
        local = anonymousWithText(m_conv.rows, false, server.content);
    if (!local) {
        ChatMessage answer = server;
        // The question's client id ties the new answer to its turn; later lookups by client id
        // depend on it.
        if (askedBy && askedBy->message.clientId)
            answer.clientId = askedBy->message.clientId;
        const StoredRowPtr added = makeStoredRow(m_batch.lectureKey, m_conv.conversationId, std::move(answer));
        m_conv.rows.append(added);
        touch(added);
        recordVerdict(added, verdict);
        return;
    }
    StoredRowPtr question;
    if (local->message.clientId)
        question = m_conv.questionRow(*local->message.clientId);
    else if (server.questionId)
        question = m_conv.questionWithServerId(*server.questionId);
    const std::optional<qint64> serverNumber = serverMessageNumber(server.id);
    const std::optional<qint64> localNumber = serverMessageNumber(local->message.id);
    const bool staleAttempt = question && resentSinceFetch(question->message);
    // Message numbers grow with time: server answer 12 is older than a local 15 and must not
    // overwrite it, while an equal number is the same message and is merged.
    const bool olderThanLocal = serverNumber && localNumber && *serverNumber < *localNumber;
    // A second or later attempt is being sent and its local answer has no server id yet, so the
    // server's answer is taken to belong to an earlier attempt.
    const bool earlierAttempt = question && question->message.attempt >= 2
        && question->message.delivery == ChatDelivery::Sending && !local->message.id;
    if (staleAttempt || olderThanLocal || earlierAttempt) {
        skip(server);
        return;
    }
    recordVerdict(local, verdict);
    ChatMessage merged = local->message;
    // An answer in progress arrives with empty content, which would wipe the text already streamed
    // into the local row.
    if (verdict != Verdict::inProgress)
        merged.content = server.content;
    // A done answer without a reason clears one left by an earlier failure; an answer in progress
    // leaves the local reason alone.
    if (!server.finishReason && verdict != Verdict::inProgress)
        merged.finishReason.reset();
    else if (server.finishReason)
        merged.finishReason = server.finishReason;
    merged.id = server.id ? server.id : merged.id;
    merged.questionId = server.questionId ? server.questionId : merged.questionId;
    if (!server.sources.isEmpty())
        merged.sources = server.sources;
    if (!server.suggestedQuestions.isEmpty())
        merged.suggestedQuestions = server.suggestedQuestions;
    local->message = std::move(merged);
    touch(local);
}

void ChatServerMerge::settleAnswers()
{
    for (const auto &[answer, verdict] : std::as_const(m_verdicts)) {
        const StoredRowPtr question = m_conv.questionOf(answer->message);
        // Read before the states below change, since both the attempt number and the settled set
        // depend on how the turn stood.
        const bool flying = inFlight(question, answer);
        if (verdict == Verdict::inProgress) {
            // A turn in flight is left to its own stream; otherwise an answer that is open or has
            // no state waits as finishing.
            if (!flying && (!answer->message.generation || answer->message.mayGrow()))
                answer->message = answer->message.copyWith({ .generation = ChatGeneration::Finishing });
            // An answer row on the server proves that the question arrived, even though the answer
            // itself is not ready.
            if (question && question->message.delivery == ChatDelivery::Unconfirmed) {
                question->message = question->message.copyWith({ .delivery = ChatDelivery::Sent });
                touch(question);
            }
            continue;
        }
        const bool wasOpen = answer->message.mayGrow();
        ChatGeneration generation = ChatGeneration::Done;
        if (verdict == Verdict::failed)
            generation = question && m_conv.hasLaterQuestion(question) ? ChatGeneration::Superseded
                                                                       : ChatGeneration::Incomplete;
        answer->message = answer->message.copyWith({ .generation = generation });
        if (question) {
            // Raising the attempt takes the turn away from the send that is still running: attempt
            // 2 becomes 3, so that send no longer matches its question.
            question->message = question->message.copyWith({ .delivery = ChatDelivery::Sent,
                .attempt = flying ? question->message.attempt + 1 : question->message.attempt,
                .clearNotSentReason = true });
            touch(question);
            if (question->message.clientId && (wasOpen || flying))
                m_settled.insert(*question->message.clientId);
        }
    }
}

// This looks at the whole conversation, not just at the verdicts: an answer stored as incomplete
// long ago may get its later question from this batch.
void ChatServerMerge::supersedeCutOff()
{
    // A cut-off answer whose question was asked again is superseded.
    for (const StoredRowPtr &row : std::as_const(m_conv.rows)) {
        if (row->message.isQuestion() || row->message.generation != ChatGeneration::Incomplete)
            continue;
        const StoredRowPtr question = m_conv.questionOf(row->message);
        if (question && m_conv.hasLaterQuestion(question)) {
            row->message = row->message.copyWith({ .generation = ChatGeneration::Superseded });
            touch(row);
        }
    }
}

void ChatServerMerge::backOntoGrid()
{
    // Every touched turn, the question leading.
    QStringList clientIds;
    // The ids are collected first because touch() appends to m_touched, which must not grow while
    // it is being walked.
    for (const StoredRowPtr &row : std::as_const(m_touched)) {
        if (row->message.clientId && !clientIds.contains(*row->message.clientId))
            clientIds.append(*row->message.clientId);
    }
    for (const QString &clientId : std::as_const(clientIds)) {
        const StoredRowPtr question = m_conv.questionRow(clientId);
        if (!question)
            continue;
        const StoredRowPtr answer = m_conv.answerRow(clientId);
        // A turn with a column already has a valid pair of states and needs no repair.
        if (columnOf(question->message, answer ? &answer->message : nullptr))
            continue;
        const ChatGridTurn turn = m_conv.normalizeTurn(question, answer, true);
        if (turn.removed)
            m_removed.append(turn.removed);
        touch(question);
        touch(turn.answer);
    }
}

void ChatServerMerge::raiseWatermark()
{
    // The watermark stays below every skipped row and every answer not final yet.
    if (!m_batch.highestNumber)
        return;
    const qint64 current = m_conv.record && m_conv.record->syncedUpTo ? *m_conv.record->syncedUpTo : 0;
    if (current >= *m_batch.highestNumber)
        return;
    // With a highest number of 20, a skipped message 18 lowers the mark to 17, and an open answer
    // 15 lowers it further to 14.
    qint64 mark = *m_batch.highestNumber;
    if (m_lowestSkipped)
        mark = std::min(mark, *m_lowestSkipped - 1);
    for (const StoredRowPtr &row : std::as_const(m_conv.rows)) {
        if (row->message.isQuestion() || !row->message.mayGrow())
            continue;
        if (const std::optional<qint64> n = serverMessageNumber(row->message.id))
            mark = std::min(mark, *n - 1);
    }
    m_conv.record = m_conv.record.value_or(ChatConvRecord { m_conv.conversationId, m_conv.lectureKey })
                        .copyWith({ .onServer = true, .syncedUpTo = mark });
    m_recordChanged = true;
}

// Null is accepted, so callers can pass an answer that a turn does not have.
void ChatServerMerge::touch(const StoredRowPtr &row)
{
    if (row && !m_touched.contains(row))
        m_touched.append(row);
}

void ChatServerMerge::skip(const ChatMessage &server)
{
    if (const std::optional<qint64> n = serverMessageNumber(server.id))
        m_lowestSkipped = m_lowestSkipped ? std::min(*m_lowestSkipped, *n) : *n;
}

void ChatServerMerge::recordVerdict(const StoredRowPtr &answer, Verdict verdict)
{
    // Two server answers can land on the same local row; the later verdict replaces the earlier
    // one, so the row is settled once.
    for (auto &entry : m_verdicts) {
        if (entry.first == answer) {
            entry.second = verdict;
            return;
        }
    }
    m_verdicts.append({ answer, verdict });
}

// A question missing from the fetch's map counts as attempt 0 there, so one first sent after the
// fetch began also differs. Without a client id there is nothing to compare, and the row is
// merged.
bool ChatServerMerge::resentSinceFetch(const ChatMessage &question) const
{
    return question.clientId && m_batch.attemptsAtFetch.value(*question.clientId, 0) != question.attempt;
}

} // namespace tavoni
