/*
 * Maps chat rows and conversation records to entities of the local database and back. Each call
 * looks the database up anew; without one, loads come back empty and writes do nothing, with no
 * error either way. Puts ask their gate inside the write transaction and leave out purged
 * lectures, while deletes take no gate and run whatever the epoch. None of the coroutines awaits
 * anything, so each does its work in one go.
 */
#include "app/services/chat/database_chat_disk.h"

#include "app/data/local_database.h"
#include "app/models/chat/chat_keys.h"
#include "app/services/chat/chat_row_mapping.h"
#include "app/services/session/purged_lectures.h"

#include <utility>
#include <vector>

namespace tavoni {

namespace {

// Keeps the order the query returned.
StoredRows storedRowsOf(const std::vector<ChatMessageEntity> &entities)
{
    StoredRows rows;
    rows.reserve(qsizetype(entities.size()));
    for (const ChatMessageEntity &entity : entities)
        rows.append(storedRowOf(entity));
    return rows;
}

} // namespace

QCoro::Task<std::optional<ChatConvRecord>> DatabaseChatDisk::loadRecord(QString conversationId)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        co_return std::nullopt;
    // No database and no such record both give an empty result; the caller can't tell them apart.
    const std::optional<ChatConversationEntity> entity = ChatConversationQueries::record(*database, conversationId);
    if (!entity)
        co_return std::nullopt;
    co_return recordOf(*entity);
}

QCoro::Task<void> DatabaseChatDisk::putRecord(ChatConvRecord record, ChatWriteGate gate)
{
    db::Database *database = LocalDatabase::tryInstance();
    // A write still queued when its lecture was purged ends here without an error, so it doesn't
    // bring the record back.
    if (!database || PurgedLectures::contains(record.lectureKey))
        co_return;
    database->writeTxn([&](db::WriteTxn &txn) {
        // Asked as late as possible, right before the put. Once the gate is closed, the
        // transaction ends with nothing written.
        if (!gate())
            return;
        ChatConversationEntity entity = toEntity(record);
        database->collection<ChatConversationEntity>().put(txn, entity);
    });
}

QCoro::Task<StoredRows> DatabaseChatDisk::loadConversation(QString conversationId)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        co_return StoredRows();
    co_return storedRowsOf(ChatMessageQueries::conversationRows(*database, conversationId));
}

QCoro::Task<StoredRows> DatabaseChatDisk::loadLegacy(QString lectureKey)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        co_return StoredRows();
    co_return storedRowsOf(ChatMessageQueries::legacyRows(*database, storedChatLectureId(lectureKey)));
}

QCoro::Task<void> DatabaseChatDisk::putRows(StoredRows rows, ChatWriteGate gate)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database || rows.isEmpty())
        co_return;
    // Ids go back into the rows only once the transaction committed, so a rolled-back write leaves no row
    // pointing at a database row that does not exist.
    const std::vector<std::pair<StoredRowPtr, qint64>> written = database->writeTxn([&](db::WriteTxn &txn) {
        std::vector<std::pair<StoredRowPtr, qint64>> ids;
        // An empty list means the loop after the transaction has no row to give an id.
        if (!gate())
            return ids;
        const db::Collection<ChatMessageEntity> messages = database->collection<ChatMessageEntity>();
        for (const StoredRowPtr &row : std::as_const(rows)) {
            // Skips just this row: of A, B and C with B's lecture purged, A and C are written and
            // get ids, and B keeps whatever id it had.
            if (PurgedLectures::contains(row->lectureKey))
                continue;
            ChatMessageEntity entity = toEntity(*row);
            ids.emplace_back(row, messages.put(txn, entity));
        }
        return ids;
    });
    // The rows are shared with the store, so this is where it learns the ids. A later
    // deleteRowTask needs them, and a row left without one would be taken for never written.
    for (const auto &[row, id] : written)
        row->databaseId = id;
}

QCoro::Task<void> DatabaseChatDisk::deleteRows(QList<qint64> databaseIds)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database || databaseIds.isEmpty())
        co_return;
    // Copied element by element because qint64 and std::int64_t are different types on some
    // platforms, even at the same width.
    const std::vector<std::int64_t> ids(databaseIds.cbegin(), databaseIds.cend());
    // One transaction for the whole list: either all of these rows go or none.
    database->writeTxn([&](db::WriteTxn &txn) { database->collection<ChatMessageEntity>().removeAll(txn, ids); });
}

QCoro::Task<void> DatabaseChatDisk::deleteConversation(QString conversationId)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        co_return;
    database->writeTxn(
        [&](db::WriteTxn &txn) { ChatConversationQueries::deleteConversation(*database, txn, conversationId); });
}

QCoro::Task<void> DatabaseChatDisk::deleteLecture(QString lectureKey)
{
    db::Database *database = LocalDatabase::tryInstance();
    // A unified chat key isn't a lecture to clear; the call returns with nothing deleted.
    if (!database || isUnifiedChatKey(lectureKey))
        co_return;
    database->writeTxn(
        [&](db::WriteTxn &txn) { ChatConversationQueries::deleteLectureChat(*database, txn, lectureKey); });
}

QCoro::Task<StoredRows> DatabaseChatDisk::loadUnresolved()
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        co_return StoredRows();
    co_return storedRowsOf(ChatMessageQueries::openFateRows(*database));
}

QCoro::Task<QStringList> DatabaseChatDisk::unifiedConversationIds()
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        co_return QStringList();
    const std::vector<QString> ids = ChatConversationQueries::unifiedConversationIds(*database);
    co_return QStringList(ids.cbegin(), ids.cend());
}

QCoro::Task<std::optional<QString>> DatabaseChatDisk::latestConversationId(QString lectureKey)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        co_return std::nullopt;
    co_return ChatMessageQueries::newestConversationId(*database, storedChatLectureId(lectureKey));
}

} // namespace tavoni
