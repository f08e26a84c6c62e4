#pragma once

#include "platform/db/collection_core.h"
#include "platform/db/entity_schema.h"
#include "platform/db/query.h"

#include <optional>
#include <type_traits>
#include <vector>

namespace tavoni::db {

/// The rows of one collection as entities of E. Reads work anywhere on the database's thread and see committed
/// data (or, inside a transaction, its own writes); every write needs the token of the running write transaction.
template<typename E> class Collection
{
public:
    Collection(CollectionCore &core, const Schema<E> &schema)
        : core_(&core)
        , schema_(&schema)
    {
    }

    std::optional<E> get(std::int64_t id) const
    {
        std::optional<E> found;
        core_->get(id, [&](const RowReader &row) { found = schema_->fromRow(row); });
        return found;
    }
    /// One entry per id, in the same order; none where no row has that id.
    std::vector<std::optional<E>> getAll(const std::vector<std::int64_t> &ids) const
    {
        std::vector<std::optional<E>> rows;
        rows.reserve(ids.size());
        for (std::int64_t id : ids)
            rows.push_back(get(id));
        return rows;
    }

    /// Stores the entity and writes its id back into it (a new entity gets the next id, never one used before).
    /// An entity with an id overwrites that row, or is inserted under that id when the row is gone.
    std::int64_t put(WriteTxn &txn, E &entity) const
    {
        const std::vector<Value> row = schema_->toRow(entity);
        const std::int64_t id = core_->put(txn, entity.*schema_->id(), row);
        entity.*schema_->id() = id;
        return id;
    }
    /// put() for each entity in order; every entity is checked before the first is written.
    template<typename Entities> std::vector<std::int64_t> putAll(WriteTxn &txn, Entities &entities) const
    {
        std::vector<std::vector<Value>> rows;
        for (const E &entity : entities)
            rows.push_back(schema_->toRow(entity));
        std::vector<std::int64_t> ids;
        ids.reserve(rows.size());
        std::size_t i = 0;
        for (E &entity : entities) {
            const std::int64_t id = core_->put(txn, entity.*schema_->id(), rows[i++]);
            entity.*schema_->id() = id;
            ids.push_back(id);
        }
        return ids;
    }

    bool remove(WriteTxn &txn, std::int64_t id) const { return core_->remove(txn, id); }
    std::int64_t removeAll(WriteTxn &txn, const std::vector<std::int64_t> &ids) const
    {
        return core_->removeIds(txn, ids);
    }
    /// Removes every row; ids keep counting up from where they were.
    std::int64_t clear(WriteTxn &txn) const { return core_->clear(txn); }
    std::int64_t count() const { return core_->count(); }

    /// The row holding a key of a unique index; key parts in the index's order.
    template<typename... Key> std::optional<E> getByIndex(const QString &index, const Key &...key) const
    {
        return Query<E>(*core_, *schema_)
            .where(Condition<E>(core_->indexKey(index, { keyValue(key)... }).where))
            .findFirst();
    }
    template<typename... Key> bool removeByIndex(WriteTxn &txn, const QString &index, const Key &...key) const
    {
        return core_->remove(txn, core_->indexKey(index, { keyValue(key)... })) > 0;
    }

    Query<E> query() const { return Query<E>(*core_, *schema_); }
    /// The collection's change watcher (see ChangeWatcher); it lives as long as the database.
    ChangeWatcher *watch() const { return core_->watcher(); }

private:
    template<typename K> static Value keyValue(const K &key)
    {
        if constexpr (std::is_convertible_v<K, QString>)
            return QString(key);
        else if constexpr (std::is_same_v<K, bool> || std::is_same_v<K, time::Instant>)
            return toValue(key);
        else
            return toValue(static_cast<std::int64_t>(key));
    }

    CollectionCore *core_;
    const Schema<E> *schema_;
};

} // namespace tavoni::db
