// The server history merge of the chat store: one batch of a conversation's history folded into its rows.

#include "app/services/chat/chat_store.h"

#include "app/models/chat/chat_turn_column.h"
#include "app/models/chat/server_message_number.h"

#include <algorithm>
#include <utility>

namespace tavoni {

namespace {

enum class ServerAnswerVerdict { done, failed, inProgress };

ServerAnswerVerdict verdictOf(const ChatMessage &serverAnswer)
{
    const std::optional<QString> &reason = serverAnswer.finishReason;
    const bool hasText = !serverAnswer.content.isEmpty();
    if (!reason)
        return hasText ? ServerAnswerVerdict::done : ServerAnswerVerdict::inProgress;
    if (*reason == QLatin1String("length") && hasText)
        return ServerAnswerVerdict::done;
    return ServerAnswerVerdict::failed;
}

bool isSettled(std::optional<ChatGeneration> generation)
{
    const ChatGeneration state = generation.value_or(ChatGeneration::Done);
    return state == ChatGeneration::Done || state == ChatGeneration::Incomplete || state == ChatGeneration::Superseded;
}

/// A local question sent again after the batch was requested: the batch's view of its turn is older.
bool resentSinceFetch(const ChatMessage &question, const QHash<QString, qint64> &attemptsAtFetch)
{
    return question.clientId && attemptsAtFetch.value(*question.clientId, 0) != question.attempt;
}

/// The first row of the role without client id and server id that holds the same text.
StoredRowPtr anonymousWithText(const StoredRows &rows, bool question, const QString &text)
{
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

/// An ordered set of rows, by identity.
class TouchedRows
{
public:
    void add(const StoredRowPtr &row)
    {
        if (row && !m_rows.contains(row))
            m_rows.append(row);
    }
    const StoredRows &rows() const { return m_rows; }

private:
    StoredRows m_rows;
};

} // namespace

QCoro::Task<QSet<QString>> ChatStore::applyServerRows(int epoch, QString conversationId, QString lectureKey,
    QList<ChatMessage> serverRows, QHash<QString, qint64> attemptsAtFetch, std::optional<qint64> highestNumber)
{
    const Conv held = co_await conv(conversationId, lectureKey);
    if (!writable(*held, epoch))
        co_return QSet<QString>();
    // From here to the end nothing awaits, so nobody sees a half-merged conversation.
    ChatConvHolder &c = *held;
    TouchedRows touched;
    QSet<QString> settled;
    QList<std::pair<StoredRowPtr, ServerAnswerVerdict>> verdicts;
    std::optional<qint64> lowestSkipped;
    const auto skip = [&](const ChatMessage &serverRow) {
        if (const std::optional<qint64> n = serverMessageNumber(serverRow.id))
            lowestSkipped = lowestSkipped ? std::min(*lowestSkipped, *n) : *n;
    };
    const auto recordVerdict = [&](const StoredRowPtr &answer, ServerAnswerVerdict verdict) {
        for (auto &entry : verdicts) {
            if (entry.first == answer) {
                entry.second = verdict;
                return;
            }
        }
        verdicts.append({ answer, verdict });
    };
    const auto inFlight = [](const StoredRowPtr &question, const StoredRowPtr &answer) {
        return question
            && (question->message.delivery == ChatDelivery::Sending
                || (answer && answer->message.generation == ChatGeneration::Streaming));
    };

    // Step 1: find each server row's local row, or add it.
    for (const ChatMessage &server : std::as_const(serverRows)) {
        if (server.isQuestion()) {
            StoredRowPtr local;
            if (server.clientId)
                local = c.questionRow(*server.clientId);
            if (!local && server.id)
                local = c.questionWithServerId(*server.id);
            if (!local)
                local = anonymousWithText(c.rows, true, server.content);
            if (!local) {
                const StoredRowPtr added
                    = makeStoredRow(lectureKey, conversationId, server.copyWith({ .delivery = ChatDelivery::Sent }));
                c.rows.append(added);
                touched.add(added);
                continue;
            }
            if (resentSinceFetch(local->message, attemptsAtFetch)) {
                skip(server);
                continue;
            }
            ChatMessage merged = local->message;
            merged.id = server.id ? server.id : merged.id;
            merged.clientId = merged.clientId ? merged.clientId : server.clientId;
            if (merged.delivery != ChatDelivery::Sending)
                merged.delivery = ChatDelivery::Sent;
            merged.notSentReason.reset();
            const bool keepLocalScope = !server.scope
                || (merged.scope && merged.scope->kind == server.scope->kind
                    && merged.scope->folderId == server.scope->folderId);
            if (!keepLocalScope)
                merged.scope = server.scope;
            local->message = std::move(merged);
            touched.add(local);
            continue;
        }

        const ServerAnswerVerdict verdict = verdictOf(server);
        const StoredRowPtr askedBy = server.questionId ? c.questionWithServerId(*server.questionId) : nullptr;
        StoredRowPtr local;
        if (askedBy && askedBy->message.clientId)
            local = c.answerRow(*askedBy->message.clientId);
        if (!local && server.id)
            local = answerWithServerId(c.rows, *server.id);
        if (!local)
            local = anonymousWithText(c.rows, false, server.content);
        if (!local) {
            ChatMessage answer = server;
            if (askedBy && askedBy->message.clientId)
                answer.clientId = askedBy->message.clientId;
            const StoredRowPtr added = makeStoredRow(lectureKey, conversationId, std::move(answer));
            c.rows.append(added);
            touched.add(added);
            recordVerdict(added, verdict);
            continue;
        }
        StoredRowPtr question;
        if (local->message.clientId)
            question = c.questionRow(*local->message.clientId);
        else if (server.questionId)
            question = c.questionWithServerId(*server.questionId);
        const std::optional<qint64> serverNumber = serverMessageNumber(server.id);
        const std::optional<qint64> localNumber = serverMessageNumber(local->message.id);
        const bool staleAttempt = question && resentSinceFetch(question->message, attemptsAtFetch);
        const bool olderThanLocal = serverNumber && localNumber && *serverNumber < *localNumber;
        const bool earlierAttempt = question && question->message.attempt >= 2
            && question->message.delivery == ChatDelivery::Sending && !local->message.id;
        if (staleAttempt || olderThanLocal || earlierAttempt) {
            skip(server);
            continue;
        }
        recordVerdict(local, verdict);
        ChatMessage merged = local->message;
        if (verdict != ServerAnswerVerdict::inProgress)
            merged.content = server.content;
        if (!server.finishReason && verdict != ServerAnswerVerdict::inProgress)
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
        touched.add(local);
    }

    // Step 2.
    c.sort();

    // Step 3: settle the answers the server reported on.
    for (const auto &[answer, verdict] : std::as_const(verdicts)) {
        const StoredRowPtr question = c.questionOf(answer->message);
        const bool flying = inFlight(question, answer);
        if (verdict == ServerAnswerVerdict::inProgress) {
            const std::optional<ChatGeneration> state = answer->message.generation;
            if (!flying && (!state || !isSettled(state)))
                answer->message = answer->message.copyWith({ .generation = ChatGeneration::Finishing });
            if (question && question->message.delivery == ChatDelivery::Unconfirmed) {
                question->message = question->message.copyWith({ .delivery = ChatDelivery::Sent });
                touched.add(question);
            }
            continue;
        }
        const bool wasOpen = answer->message.mayGrow();
        ChatGeneration generation = ChatGeneration::Done;
        if (verdict == ServerAnswerVerdict::failed)
            generation
                = question && c.hasLaterQuestion(question) ? ChatGeneration::Superseded : ChatGeneration::Incomplete;
        answer->message = answer->message.copyWith({ .generation = generation });
        if (question) {
            question->message = question->message.copyWith({ .delivery = ChatDelivery::Sent,
                .attempt = flying ? question->message.attempt + 1 : question->message.attempt,
                .clearNotSentReason = true });
            touched.add(question);
            if (question->message.clientId && (wasOpen || flying))
                settled.insert(*question->message.clientId);
        }
    }

    // Step 4: a cut-off answer whose question was asked again is superseded.
    for (const StoredRowPtr &row : std::as_const(c.rows)) {
        if (row->message.isQuestion() || row->message.generation != ChatGeneration::Incomplete)
            continue;
        const StoredRowPtr question = c.questionOf(row->message);
        if (question && c.hasLaterQuestion(question)) {
            row->message = row->message.copyWith({ .generation = ChatGeneration::Superseded });
            touched.add(row);
        }
    }

    // Step 5: every touched turn back onto the grid, the question leading.
    QStringList clientIds;
    for (const StoredRowPtr &row : touched.rows()) {
        if (row->message.clientId && !clientIds.contains(*row->message.clientId))
            clientIds.append(*row->message.clientId);
    }
    for (const QString &clientId : std::as_const(clientIds)) {
        const StoredRowPtr question = c.questionRow(clientId);
        if (!question)
            continue;
        StoredRowPtr answer = c.answerRow(clientId);
        if (columnOf(question->message, answer ? &answer->message : nullptr))
            continue;
        answer = normalizeTurn(c, question, answer, true);
        touched.add(question);
        touched.add(answer);
    }

    // Step 6: the watermark stays below every skipped row and every answer not final yet.
    bool recordChanged = false;
    if (highestNumber) {
        const qint64 current = c.record && c.record->syncedUpTo ? *c.record->syncedUpTo : 0;
        if (current < *highestNumber) {
            qint64 mark = *highestNumber;
            if (lowestSkipped)
                mark = std::min(mark, *lowestSkipped - 1);
            for (const StoredRowPtr &row : std::as_const(c.rows)) {
                if (row->message.isQuestion() || isSettled(row->message.generation))
                    continue;
                if (const std::optional<qint64> n = serverMessageNumber(row->message.id))
                    mark = std::min(mark, *n - 1);
            }
            c.record = c.record.value_or(ChatConvRecord { conversationId, c.lectureKey })
                           .copyWith({ .onServer = true, .syncedUpTo = mark });
            recordChanged = true;
        }
    }

    // Step 7: rows, then the record, in one task; a failure makes the next record write rewrite every row.
    if (!touched.rows().isEmpty() || recordChanged) {
        const StoredRows written = touched.rows();
        forgetDirty(written);
        std::optional<ChatConvRecord> record;
        if (recordChanged)
            record = c.record;
        enqueueGated([disk = m_disk, held, written, record](
                         ChatWriteGate gate) { return mergeWriteTask(disk, held, written, record, gate); });
    }

    // Step 8.
    emitConv(c);
    co_return settled;
}

} // namespace tavoni
