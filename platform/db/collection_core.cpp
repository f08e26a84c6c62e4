/*
 * Reads and writes the rows of one table, with the SQL that depends only on the schema built once
 * in the constructor. A write has the engine check its transaction before any row changes, and its
 * changed-row count goes through touch into a flag that notifyIfTouched later turns into at most
 * one signal. New ids come from a counter held here, so put must keep that counter at or above
 * each id it stores. The schema and the engine are held by reference and must outlive this object.
 */
#include "platform/db/collection_core.h"

#include "platform/db/engine.h"

#include <QByteArrayList>

#include <algorithm>

namespace tavoni::db {

using detail::quoted;
using detail::Statement;

namespace {

// For columns a and b and the id column this gives "a" = ? AND "b" = ? AND "id" IS NOT ?, to find
// other rows holding the same key. IS NOT compares null as a value, so a null bound for a new row
// excludes nothing, where <> with null would match no row at all.
QByteArray keyWhere(const QByteArrayList &columns, const QByteArray &id)
{
    QByteArray sql;
    for (const QByteArray &column : columns)
        sql += column + " = ? AND ";
    return sql + id + " IS NOT ?";
}

} // namespace

CollectionCore::CollectionCore(detail::Engine &engine, const CollectionSchema &schema)
    : engine_(engine)
    , schema_(schema)
    , table_(quoted(schema.name))
    , id_(quoted(schema.idColumn))
{
    QByteArrayList names { id_ };
    QByteArrayList placeholders { "?" };
    QByteArrayList updates;
    for (const Property &property : schema.properties) {
        const QByteArray name = quoted(property.name);
        names << name;
        placeholders << "?";
        updates << name + " = excluded." + name;
    }
    columns_ = names.join(", ");
    getSql_ = "SELECT " + columns_ + " FROM " + table_ + " WHERE " + id_ + " = ?";
    // The conflict clause names the id column alone, so a clash on another unique index still
    // fails the statement and put can report it. Without properties there is nothing to update,
    // and an existing row is left as it is.
    upsertSql_ = "INSERT INTO " + table_ + " (" + columns_ + ") VALUES (" + placeholders.join(", ") + ") ON CONFLICT("
        + id_ + ") DO " + (updates.isEmpty() ? QByteArray("NOTHING") : "UPDATE SET " + updates.join(", "));
    removeSql_ = "DELETE FROM " + table_ + " WHERE " + id_ + " = ?";

    for (const Index &index : schema.indexes) {
        if (!index.unique)
            continue;
        KeySql key { &index, {}, {} };
        QByteArrayList keyColumns;
        for (const QString &part : index.parts) {
            key.columns.push_back(schema.propertyIndex(part));
            keyColumns << quoted(part);
        }
        // A replace index gets a DELETE that put runs before each write; another unique index gets
        // a probe that runs only after a write has failed, to find out which index was hit.
        if (index.replace) {
            key.sql = "DELETE FROM " + table_ + " WHERE " + keyWhere(keyColumns, id_);
            replaceKeys_.push_back(std::move(key));
        } else {
            key.sql = "SELECT 1 FROM " + table_ + " WHERE " + keyWhere(keyColumns, id_) + " LIMIT 1";
            uniqueKeys_.push_back(std::move(key));
        }
    }

    // Ids only grow: start above every id the table holds or ever handed out (the AUTOINCREMENT sequence).
    {
        Statement highest(engine_.connection, "SELECT max(" + id_ + ") FROM " + table_);
        // The lower bound of 0 keeps negative ids in the table from pulling the counter below
        // zero.
        if (highest.step())
            lastId_ = std::max<std::int64_t>(0, highest.row().integer(0));
    }
    // SQLite creates sqlite_sequence only with the first AUTOINCREMENT table, and preparing a
    // query on it before then would fail.
    Statement hasSequence(
        engine_.connection, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'sqlite_sequence'");
    if (hasSequence.step() && hasSequence.row().integer(0) > 0) {
        Statement sequence(engine_.connection, "SELECT seq FROM sqlite_sequence WHERE name = ?");
        sequence.bind(1, schema.name);
        if (sequence.step())
            lastId_ = std::max(lastId_, sequence.row().integer(0));
    }
}

CollectionCore::~CollectionCore() = default;

bool CollectionCore::get(std::int64_t id, const RowFn &onRow) const
{
    engine_.requireRead();
    Statement statement(engine_.connection, getSql_);
    statement.bind(1, id);
    if (!statement.step())
        return false;
    // The statement stays on this row while the callback runs, so the reader must not be kept
    // after it returns. A get made from inside the callback runs on a statement of its own.
    onRow(statement.row());
    return true;
}

std::int64_t CollectionCore::put(WriteTxn &txn, std::int64_t id, const std::vector<Value> &row)
{
    engine_.requireWrite(txn);
    // The row being written is spared by its id and updated in place. Each index may match a
    // different row, so one put can delete several.
    for (const KeySql &key : replaceKeys_) {
        Statement statement(engine_.connection, key.sql);
        statement.bindAll(keyOf(key, row, id));
        statement.step();
        touch(statement.changes());
    }
    // A new id comes from our own counter, not SQLite's, so an id handed out in a transaction that was later
    // rolled back is never handed out again while an entity may still carry it.
    const std::int64_t rowId = id == kAutoId ? lastId_ + 1 : id;
    Statement statement(engine_.connection, upsertSql_);
    statement.bind(1, rowId);
    statement.bindAll(row, 2);
    try {
        statement.step();
    } catch (const StorageError &error) {
        // Passes the id as given, not rowId, so a new row is probed with null. When no probe finds
        // a holder, the storage error goes on to the caller unchanged.
        if (error.code() == SQLITE_CONSTRAINT_UNIQUE)
            throwIfUniqueViolation(row, id);
        throw;
    }
    touch(statement.changes());
    // With the counter at 7 a new row gets 8; storing a row under id 20 moves it to 20, so the
    // next new row gets 21. A smaller id leaves it alone.
    lastId_ = std::max(lastId_, rowId);
    return rowId;
}

// The values follow the marks of keyWhere: the key columns in index order, then the id to leave
// out. A null key part matches no row, because = with null is never true, just as SQLite's unique
// indexes let nulls repeat.
std::vector<Value> CollectionCore::keyOf(const KeySql &key, const std::vector<Value> &row, std::int64_t id) const
{
    std::vector<Value> values;
    for (int column : key.columns)
        values.push_back(row[static_cast<std::size_t>(column)]);
    if (id == kAutoId)
        values.emplace_back();
    else
        values.emplace_back(id);
    return values;
}

void CollectionCore::throwIfUniqueViolation(const std::vector<Value> &row, std::int64_t id) const
{
    for (const KeySql &key : uniqueKeys_) {
        Statement statement(engine_.connection, key.sql);
        statement.bindAll(keyOf(key, row, id));
        if (statement.step())
            throw UniqueViolation(schema_.name, key.index->name);
    }
}

bool CollectionCore::remove(WriteTxn &txn, std::int64_t id)
{
    engine_.requireWrite(txn);
    Statement statement(engine_.connection, removeSql_);
    statement.bind(1, id);
    statement.step();
    touch(statement.changes());
    return statement.changes() > 0;
}

std::int64_t CollectionCore::removeIds(WriteTxn &txn, const std::vector<std::int64_t> &ids)
{
    engine_.requireWrite(txn);
    if (ids.empty())
        return 0;
    // The ids travel as one JSON array, so the SQL text stays the same for any number of them. An
    // id that is repeated or has no row does not raise the returned count.
    std::vector<Value> values(ids.begin(), ids.end());
    Statement statement(
        engine_.connection, "DELETE FROM " + table_ + " WHERE " + id_ + " IN (SELECT value FROM json_each(?))");
    statement.bind(1, detail::jsonArray(values));
    statement.step();
    touch(statement.changes());
    return statement.changes();
}

std::int64_t CollectionCore::clear(WriteTxn &txn)
{
    engine_.requireWrite(txn);
    Statement statement(engine_.connection, "DELETE FROM " + table_);
    statement.step();
    touch(statement.changes());
    return statement.changes();
}

std::int64_t CollectionCore::count() const
{
    return count(Selection {});
}

ChangeWatcher *CollectionCore::watcher()
{
    engine_.requireThread();
    if (!watcher_)
        watcher_ = std::make_unique<ChangeWatcher>();
    return watcher_.get();
}

void CollectionCore::touch(int changes)
{
    if (changes > 0)
        touched_ = true;
}

void CollectionCore::notifyIfTouched(bool notify)
{
    if (touched_ && notify && watcher_)
        QMetaObject::invokeMethod(watcher_.get(), &ChangeWatcher::changed, Qt::QueuedConnection);
    // Cleared even when nothing was sent, so changes from a call without notification do not show
    // up in the next one.
    touched_ = false;
}

} // namespace tavoni::db
