/*
 * Keeps one shared in-memory holder per conversation, read from disk at the first get, with
 * concurrent callers waiting on the same load. The map and the order list are changed together, so
 * they hold the same ids. The scope's epoch, seal and clear count decide whether what a load read
 * may still be kept. The queries further down scan only conversations already in memory, in the
 * order they were loaded.
 */
#include "app/services/chat/chat_conversations.h"

#include "app/models/chat/chat_turn_column.h"
#include "app/models/chat/chat_unresolved.h"
#include "app/services/chat/chat_store_scope.h"

#include <utility>

namespace tavoni {

ChatConversations::ChatConversations(std::shared_ptr<ChatDisk> disk, const ChatStoreScope &scope)
    : m_disk(std::move(disk))
    , m_scope(scope)
{
}

ChatConvPtr ChatConversations::held(const QString &conversationId) const
{
    return m_convs.value(conversationId);
}

QList<ChatConvPtr> ChatConversations::inOrder() const
{
    QList<ChatConvPtr> convs;
    convs.reserve(m_order.size());
    for (const QString &id : m_order)
        convs.append(m_convs.value(id));
    return convs;
}

QCoro::Task<ChatConvPtr> ChatConversations::get(QString conversationId, std::optional<QString> lectureKey)
{
    // A sealed scope reads nothing from disk and hands out an empty holder that is not kept.
    if (m_scope.isSealed()) {
        auto unkept = std::make_shared<ChatConvHolder>();
        unkept->conversationId = conversationId;
        unkept->lectureKey = lectureKey.value_or(QString());
        co_return unkept;
    }
    if (const ChatConvPtr held = m_convs.value(conversationId)) {
        // A known lecture is not overwritten by the one the caller gives.
        if (lectureKey && held->lectureKey.isEmpty())
            held->lectureKey = *lectureKey;
        co_return held;
    }
    std::optional<async::Future<ChatConvPtr>> pending;
    if (const auto running = m_loads.constFind(conversationId); running != m_loads.cend()) {
        pending = running->future;
    } else {
        // Registered before the load starts, as a load that finds nothing to wait for ends inside this call.
        const quint64 token = ++m_nextLoad;
        m_loads.insert(conversationId, Load { token, std::nullopt });
        pending = async::toFuture(load(conversationId, lectureKey, m_scope.epoch(), token));
        // The load may already have ended and unregistered itself, so the future is stored only if
        // the entry still carries this token.
        if (const auto registered = m_loads.find(conversationId);
            registered != m_loads.end() && registered->token == token)
            registered->future = pending;
    }
    co_return co_await *pending;
}

QCoro::Task<ChatConvPtr> ChatConversations::load(
    QString conversationId, std::optional<QString> lectureKey, int epoch, quint64 token)
{
    const auto unregister = [this, conversationId, token] {
        // takeAll can clear the loads and a newer get register the same id; the token keeps this
        // older load from removing that entry.
        if (m_loads.value(conversationId).token == token)
            m_loads.remove(conversationId);
    };
    // Taken before the first co_await, so a clear during either read is noticed.
    const quint64 clearsAtStart = m_scope.clears();
    StoredRows rows;
    std::optional<ChatConvRecord> record;
    try {
        rows = co_await m_disk->loadConversation(conversationId);
        record = co_await m_disk->loadRecord(conversationId);
    } catch (...) {
        // Without this a later get would join the failed load instead of reading again.
        unregister();
        throw;
    }
    unregister();
    auto holder = std::make_shared<ChatConvHolder>();
    holder->conversationId = conversationId;
    // The lecture must be settled before the rows are moved away and before clearedSince asks
    // about it.
    if (lectureKey)
        holder->lectureKey = *lectureKey;
    else if (record)
        holder->lectureKey = record->lectureKey;
    else if (!rows.isEmpty())
        holder->lectureKey = rows.first()->lectureKey;
    // After a clear, rows read from disk are dropped and the holder stays empty, so cleared
    // messages do not come back.
    if (!m_scope.clearedSince(holder->lectureKey, clearsAtStart)) {
        holder->rows = std::move(rows);
        holder->record = std::move(record);
        holder->sort();
    }
    // The caller gets the holder even when the epoch moved or the scope was sealed, but the map
    // does not keep it.
    if (epoch == m_scope.epoch() && !m_scope.isSealed() && !m_convs.contains(conversationId)) {
        m_convs.insert(conversationId, holder);
        m_order.append(conversationId);
    }
    co_return holder;
}

QList<ChatConvPtr> ChatConversations::takeLecture(const QString &lectureKey)
{
    QList<ChatConvPtr> taken;
    // Walks a copy, since the loop removes from m_order.
    for (const QString &id : QStringList(m_order)) {
        const ChatConvPtr held = m_convs.value(id);
        if (held->lectureKey != lectureKey)
            continue;
        m_convs.remove(id);
        m_order.removeOne(id);
        taken.append(held);
    }
    return taken;
}

QList<ChatConvPtr> ChatConversations::takeAll()
{
    const QList<ChatConvPtr> taken = inOrder();
    m_convs.clear();
    m_order.clear();
    // Loads still running go on, but a later get no longer joins them.
    m_loads.clear();
    return taken;
}

ChatConvPtr ChatConversations::newestOf(const QString &lectureKey) const
{
    ChatConvPtr best;
    for (const ChatConvPtr &candidate : inOrder()) {
        if (!candidate || candidate->isGone() || candidate->lectureKey != lectureKey || candidate->rows.isEmpty())
            continue;
        // The last row is the newest only while rows stay sorted; on a tie the conversation loaded
        // first wins.
        if (!best || candidate->rows.last()->message.createdAt > best->rows.last()->message.createdAt)
            best = candidate;
    }
    return best;
}

bool ChatConversations::hasUnresolvedWithoutClientId(const QString &conversationId) const
{
    const ChatConvPtr held = m_convs.value(conversationId);
    if (!held || held->isGone())
        return false;
    for (const StoredRowPtr &row : held->rows) {
        if (isUnresolvedWithoutClientId(row->message))
            return true;
    }
    return false;
}

QList<ChatConversationRef> ChatConversations::awaitingHistory() const
{
    QList<ChatConversationRef> found;
    for (const QString &id : m_order) {
        if (hasUnresolvedWithoutClientId(id))
            found.append({ id, m_convs.value(id)->lectureKey });
    }
    return found;
}

QList<ChatAwaitingVerdict> ChatConversations::awaitingVerdict() const
{
    QList<ChatAwaitingVerdict> found;
    for (const ChatConvPtr &held : inOrder()) {
        if (!held || held->isGone())
            continue;
        for (const StoredRowPtr &row : held->rows) {
            if (!row->message.isQuestion() || !row->message.clientId)
                continue;
            const StoredRowPtr answer = held->answerRow(*row->message.clientId);
            // A question without an answer row is classed too, with null for the answer.
            const std::optional<ChatTurnColumn> column = columnOf(row->message, answer ? &answer->message : nullptr);
            if (column == ChatTurnColumn::finishing || column == ChatTurnColumn::checking)
                found.append({ *row->message.clientId, held->conversationId, held->lectureKey });
        }
    }
    return found;
}

QList<ChatUnresolvedRow> ChatConversations::unresolvedRows() const
{
    QList<ChatUnresolvedRow> found;
    // Unlike awaitingVerdict, this includes conversations marked gone.
    for (const ChatConvPtr &held : inOrder()) {
        for (const StoredRowPtr &row : held->rows) {
            if (isUnresolved(row->message))
                found.append({ held->conversationId, held->lectureKey, row->message });
        }
    }
    return found;
}

} // namespace tavoni
