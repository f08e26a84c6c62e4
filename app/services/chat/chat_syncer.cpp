/*
 * Pulls a conversation's server history page by page and feeds it to the store. A pass of `sync`
 * starts at the record's watermark and, for each page, notes the local attempts, fetches, checks
 * the account epoch and merges. Adopting legacy rows gathers the whole history first and merges it
 * once, outside the sharing that lets callers of `sync` join a running pull. Failures end as
 * results: an error saying the conversation is gone is told apart from the rest, which count as
 * unreachable.
 */
#include "app/services/chat/chat_syncer.h"

#include "app/models/chat/chat_keys.h"
#include "app/models/chat/server_message_number.h"
#include "app/services/chat/chat_error.h"
#include "app/services/chat/chat_store.h"

namespace tavoni {

namespace {

bool isGone(const std::exception_ptr &failure)
{
    return std::holds_alternative<ChatErrConversationGone>(interpretChatError(failure));
}

QString cursorAt(qint64 number)
{
    return QStringLiteral("msg_") + QString::number(number);
}

} // namespace

std::optional<qint64> highestMessageNumber(const QList<ChatMessage> &rows)
{
    std::optional<qint64> highest;
    for (const ChatMessage &row : rows) {
        const std::optional<qint64> number = serverMessageNumber(row.id);
        // Compared as numbers, since as text msg_9 would sort after msg_12; the rows may come in
        // any order.
        if (number && (!highest || *number > *highest))
            highest = number;
    }
    return highest;
}

ChatSyncer::ChatSyncer(ChatStore &store, PageReader readPage, GoneCallback gone, ConcludedCallback concluded)
    : m_store(store)
    , m_readPage(std::move(readPage))
    , m_gone(std::move(gone))
    , m_concluded(std::move(concluded))
{
}

QCoro::Task<ChatSyncResult> ChatSyncer::sync(QString lectureKey, QString conversationId)
{
    if (const auto running = m_pulls.constFind(conversationId); running != m_pulls.constEnd()) {
        m_pullAgain.insert(conversationId);
        // Copied out of the hash, because the running call removes the entry before it fulfils the
        // promise. The joiner itself pulls nothing: the flag it set makes the running call do the
        // extra pass.
        const async::Future<ChatSyncResult> pending = *running;
        co_return co_await pending;
    }
    async::Promise<ChatSyncResult> pull;
    m_pulls.insert(conversationId, pull.future());
    ChatSyncResult result = ChatSyncResult::unreachable;
    try {
        result = co_await once(lectureKey, conversationId);
        // Asked for again during a pass: one more pass takes in what the server added meanwhile.
        while (m_pullAgain.remove(conversationId) && result != ChatSyncResult::gone)
            result = co_await once(lectureKey, conversationId);
    } catch (...) {
        // Every later pull of the conversation joins this one: it must end, whatever failed.
        result = ChatSyncResult::unreachable;
    }
    // Both entries go before the promise is fulfilled, so whoever asks from then on starts a fresh
    // pull instead of joining a finished one. A pass that threw can have left the flag set.
    m_pullAgain.remove(conversationId);
    m_pulls.remove(conversationId);
    pull.setValue(result);
    co_return result;
}

QCoro::Task<QHash<QString, qint64>> ChatSyncer::attemptsOf(QString conversationId)
{
    const QList<ChatMessage> rows = co_await m_store.read(conversationId);
    QHash<QString, qint64> attempts;
    for (const ChatMessage &row : rows) {
        if (row.isQuestion() && row.clientId)
            attempts.insert(*row.clientId, row.attempt);
    }
    co_return attempts;
}

QCoro::Task<void> ChatSyncer::merge(
    int epoch, QString conversationId, QString lectureKey, QList<ChatMessage> rows, QHash<QString, qint64> attempts)
{
    const std::optional<qint64> highest = highestMessageNumber(rows);
    const QSet<QString> concluded
        = co_await m_store.applyServerRows(epoch, conversationId, lectureKey, rows, attempts, highest);
    if (!concluded.isEmpty() && m_concluded)
        m_concluded(conversationId, concluded);
}

QCoro::Task<ChatSyncResult> ChatSyncer::once(QString lectureKey, QString conversationId)
{
    const int epoch = m_store.accountEpoch();
    const QString dropScope = chatHistoryDropScope(lectureKey, conversationId);

    std::exception_ptr failure;
    try {
        const std::optional<ChatConvRecord> record = co_await m_store.record(conversationId);
        // A conversation without a record is still pulled; only a record that says gone or not on
        // the server skips the pass.
        if (record && (record->gone || !record->onServer))
            co_return ChatSyncResult::skipped;
        // A watermark of 42 asks for what follows msg_42; without one the pass starts at msg_0.
        std::optional<QString> cursor = cursorAt(record ? record->syncedUpTo.value_or(0) : 0);
        QSet<QString> used;
        // Past the bound the pass keeps what it merged; the watermark lets the next pass go on from there.
        for (int pages = 0; cursor && pages < maxHistoryPages; ++pages) {
            used.insert(*cursor);
            // Read before the request and anew for each page, so the merge gets the attempts as
            // they stood when that page was asked for, not as they are once it arrives.
            const QHash<QString, qint64> attempts = co_await attemptsOf(conversationId);
            const ChatHistoryPage page = co_await m_readPage(conversationId, cursor, pageSize, dropScope);
            // The account can change while the request is awaited, and this page then belongs to
            // the earlier one. Pages merged in earlier rounds are not taken back.
            if (m_store.accountEpoch() != epoch)
                co_return ChatSyncResult::unreachable;
            co_await merge(epoch, conversationId, lectureKey, page.messages, attempts);
            cursor = page.nextCursor();
            // A cursor met again would lead round the same pages for ever.
            if (cursor && used.contains(*cursor))
                co_return ChatSyncResult::unreachable;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Also reached when the page bound ended the loop, so `synced` does not promise that the end
    // of the history was read.
    if (!failure)
        co_return ChatSyncResult::synced;
    if (!isGone(failure))
        co_return ChatSyncResult::unreachable;
    if (m_gone)
        m_gone(lectureKey, conversationId);
    co_return ChatSyncResult::gone;
}

QCoro::Task<ChatSyncResult> ChatSyncer::adoptLegacy(QString lectureKey, QString conversationId)
{
    const int epoch = m_store.accountEpoch();
    const QString dropScope = chatHistoryDropScope(lectureKey, conversationId);
    QHash<QString, qint64> attempts;
    QList<ChatMessage> rows;
    std::exception_ptr failure;
    try {
        // Read once, ahead of the first page, because all pages go into a single merge.
        attempts = co_await attemptsOf(conversationId);
        std::optional<QString> cursor = cursorAt(0);
        QSet<QString> used;
        int pages = 0;
        // A history that ends exactly on page 1000 leaves the loop with no cursor and is adopted;
        // one that names a further cursor there is not.
        while (cursor) {
            // Only the whole history can be adopted: a history without end, or going round, never is.
            if (used.contains(*cursor) || pages == maxHistoryPages)
                co_return ChatSyncResult::unreachable;
            used.insert(*cursor);
            ++pages;
            const ChatHistoryPage page = co_await m_readPage(conversationId, cursor, pageSize, dropScope);
            rows += page.messages;
            cursor = page.nextCursor();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return isGone(failure) ? ChatSyncResult::gone : ChatSyncResult::unreachable;
    // One check after the last page is enough here, as nothing has been handed to the store yet.
    if (m_store.accountEpoch() != epoch)
        co_return ChatSyncResult::unreachable;
    try {
        // The legacy rows move first, so the merge runs on the conversation that has already
        // received them.
        co_await m_store.adoptLegacy(epoch, lectureKey, conversationId, rows);
        co_await merge(epoch, conversationId, lectureKey, rows, attempts);
    } catch (...) {
        // What the store could not take in stays where it was, to be adopted at the next decision.
        co_return ChatSyncResult::unreachable;
    }
    co_return ChatSyncResult::synced;
}

} // namespace tavoni
