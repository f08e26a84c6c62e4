/*
 * Keeps chat rows and conversation records in two maps and serves them through the coroutine
 * interface of the chat disk. Every overridden operation first awaits enter, which logs the call,
 * waits while the operation is held and throws if a failure was queued; only then does it touch
 * the maps. Gates and the open flag are therefore read after any wait, as they stand at the moment
 * of the write. The public maps, seed and messagesOf skip that step, so a test can prepare and
 * inspect data without adding to the log.
 */
#pragma once

#include "app/models/chat/chat_keys.h"
#include "app/services/chat/chat_disk.h"
#include "app/services/session/purged_lectures.h"
#include "platform/async/future.h"

#include <QHash>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace tavoni::test {

/// A chat disk in memory that keeps what was written as the database would (ids given back into rows, one record
/// per conversation, the gate asked at write time). Every call is logged by name; `hold` parks the next call of an
/// operation until `release`, `failNext` makes it throw.
class FakeChatDisk final : public ChatDisk
{
public:
    // One stored message; its database id is the key in the rows map. An empty conversationId
    // marks a row that loadLegacy returns.
    struct Row
    {
        QString lectureKey;
        std::optional<QString> conversationId;
        ChatMessage message;
    };

    QStringList calls;
    // Ordered by id, which the lookups below rely on to settle equal creation times.
    QMap<qint64, Row> rows;
    QHash<QString, ChatConvRecord> records;
    /// While false every operation acts as on a closed database.
    bool open = true;

    // Every call of the operation made before the release waits on this one promise, so a single
    // release wakes them all.
    void hold(const QString &operation) { m_held.insert(operation, async::Promise<void>()); }
    void release(const QString &operation)
    {
        // The entry is taken out before the promise completes, so a resumed caller that repeats
        // the operation is not held again. Releasing something that is not held does nothing.
        if (m_held.contains(operation))
            m_held.take(operation).setValue();
    }
    // Names queue up and each costs one call: queueing "putRows" twice makes the next two putRows
    // calls throw.
    void failNext(const QString &operation) { m_failing.append(operation); }

    /// Rows as the store would load them, for seeding.
    qint64 seed(const QString &lectureKey, std::optional<QString> conversationId, ChatMessage message)
    {
        // Ids are counted up before use, so the first row gets 1. No gate or purge check applies
        // here.
        rows.insert(++m_lastId, Row { lectureKey, std::move(conversationId), std::move(message) });
        return m_lastId;
    }
    QList<ChatMessage> messagesOf(const QString &conversationId) const
    {
        QList<ChatMessage> found;
        for (const Row &row : rows) {
            if (row.conversationId == conversationId)
                found.append(row.message);
        }
        // Oldest first; the sort is stable over rows walked by id, so equal times stay in id
        // order.
        std::stable_sort(found.begin(), found.end(),
            [](const ChatMessage &a, const ChatMessage &b) { return a.createdAt < b.createdAt; });
        return found;
    }

    QCoro::Task<std::optional<ChatConvRecord>> loadRecord(QString conversationId) override
    {
        co_await enter(QStringLiteral("loadRecord"));
        if (!open || !records.contains(conversationId))
            co_return std::nullopt;
        co_return records.value(conversationId);
    }
    QCoro::Task<void> putRecord(ChatConvRecord record, ChatWriteGate gate) override
    {
        co_await enter(QStringLiteral("putRecord"));
        // The gate is asked last, and only for an open disk and a lecture that is not purged.
        // Inserting replaces any earlier record of the same conversation.
        if (open && !PurgedLectures::contains(record.lectureKey) && gate())
            records.insert(record.conversationId, record);
    }
    QCoro::Task<StoredRows> loadConversation(QString conversationId) override
    {
        co_await enter(QStringLiteral("loadConversation"));
        co_return select([&](const Row &row) { return row.conversationId == conversationId; });
    }
    QCoro::Task<StoredRows> loadLegacy(QString lectureKey) override
    {
        co_await enter(QStringLiteral("loadLegacy"));
        co_return select([&](const Row &row) { return row.lectureKey == lectureKey && !row.conversationId; });
    }
    QCoro::Task<void> putRows(StoredRows given, ChatWriteGate gate) override
    {
        co_await enter(QStringLiteral("putRows"));
        // One gate answer covers the whole batch, and an empty batch never asks it.
        if (!open || given.isEmpty() || !gate())
            co_return;
        for (const StoredRowPtr &row : given) {
            // Purged lectures are checked row by row, so the other rows of a mixed batch are still
            // written.
            if (PurgedLectures::contains(row->lectureKey))
                continue;
            // The new id is written into the caller's shared row. With m_lastId at 4 a new row
            // becomes 5, and putting the same row again replaces entry 5 instead of adding a
            // sixth.
            if (!row->databaseId)
                row->databaseId = ++m_lastId;
            rows.insert(*row->databaseId, Row { row->lectureKey, row->conversationId, row->message });
        }
    }
    QCoro::Task<void> deleteRows(QList<qint64> ids) override
    {
        co_await enter(QStringLiteral("deleteRows"));
        for (qint64 id : ids)
            rows.remove(id);
    }
    QCoro::Task<void> deleteConversation(QString conversationId) override
    {
        co_await enter(QStringLiteral("deleteConversation"));
        // Rows and record go together; a record left behind would keep the conversation visible to
        // loadRecord and unifiedConversationIds.
        rows.removeIf([&](auto entry) { return entry.value().conversationId == conversationId; });
        records.remove(conversationId);
    }
    QCoro::Task<void> deleteLecture(QString lectureKey) override
    {
        co_await enter(QStringLiteral("deleteLecture"));
        rows.removeIf([&](auto entry) { return entry.value().lectureKey == lectureKey; });
        records.removeIf([&](auto entry) { return entry.value().lectureKey == lectureKey; });
    }
    QCoro::Task<StoredRows> loadUnresolved() override
    {
        co_await enter(QStringLiteral("loadUnresolved"));
        // Either condition is enough: a delivery that is not settled or a generation still under
        // way, across all lectures and conversations.
        co_return select([](const Row &row) {
            return row.message.delivery == ChatDelivery::Sending || row.message.delivery == ChatDelivery::Unconfirmed
                || row.message.generation == ChatGeneration::Streaming
                || row.message.generation == ChatGeneration::Finishing;
        });
    }
    QCoro::Task<QStringList> unifiedConversationIds() override
    {
        co_await enter(QStringLiteral("unifiedConversationIds"));
        QStringList ids;
        if (!open)
            co_return ids;
        // Records come first, in the hash's unspecified order, then conversations known only from
        // their rows, in id order. The contains checks keep an id found in both places from
        // appearing twice.
        for (const ChatConvRecord &record : std::as_const(records)) {
            if (record.lectureKey == kUnifiedChatKey && !ids.contains(record.conversationId))
                ids.append(record.conversationId);
        }
        for (const Row &row : std::as_const(rows)) {
            if (row.lectureKey == kUnifiedChatKey && row.conversationId && !ids.contains(*row.conversationId))
                ids.append(*row.conversationId);
        }
        co_return ids;
    }
    QCoro::Task<std::optional<QString>> latestConversationId(QString lectureKey) override
    {
        co_await enter(QStringLiteral("latestConversationId"));
        std::optional<QString> newest;
        time::Instant newestAt;
        if (!open)
            co_return newest;
        // Only rows count, so a conversation with a record but no messages is never the latest.
        // The first match is taken whatever its time, because newestAt holds nothing to compare
        // with yet.
        for (const Row &row : std::as_const(rows)) {
            // Ties go to the later row, as the database's newest-first order breaks them by id.
            if (row.lectureKey == lectureKey && row.conversationId && (!newest || row.message.createdAt >= newestAt)) {
                newest = row.conversationId;
                newestAt = row.message.createdAt;
            }
        }
        co_return newest;
    }

private:
    QCoro::Task<void> enter(QString operation)
    {
        // Logged before the wait, so a test can see that a call has arrived while it is still
        // parked.
        calls.append(operation);
        if (m_held.contains(operation)) {
            // The future is kept in a local because release removes the promise from the hash
            // while this coroutine is suspended.
            const async::Future<void> released = m_held.value(operation).future();
            co_await released;
        }
        // Checked after the wait, so a failure queued while the call is parked still hits it. The
        // throw comes before the operation has changed anything.
        if (m_failing.removeOne(operation))
            throw std::runtime_error("disk full");
    }

    template<typename Predicate> StoredRows select(Predicate predicate) const
    {
        StoredRows found;
        if (!open)
            return found;
        // Each result carries its map key as database id, so putting it back updates the same row.
        for (auto entry = rows.cbegin(); entry != rows.cend(); ++entry) {
            if (predicate(entry.value()))
                found.append(makeStoredRow(
                    entry.value().lectureKey, entry.value().conversationId, entry.value().message, entry.key()));
        }
        // Ids 1, 2 and 3 created at times 20, 10 and 20 come back as 2, 1, 3.
        std::stable_sort(found.begin(), found.end(),
            [](const StoredRowPtr &a, const StoredRowPtr &b) { return a->message.createdAt < b->message.createdAt; });
        return found;
    }

    QHash<QString, async::Promise<void>> m_held;
    QStringList m_failing;
    // The last id given out, shared by seed and putRows so that their new rows never get the same
    // number.
    qint64 m_lastId = 0;
};

} // namespace tavoni::test
