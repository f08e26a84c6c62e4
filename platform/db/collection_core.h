#pragma once

#include "platform/db/change_watcher.h"
#include "platform/db/condition.h"
#include "platform/db/schema.h"
#include "platform/db/transaction.h"
#include "platform/db/value_mapping.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavoni::db {

namespace detail {
class Engine;
}

/// What a query selects: rows matching `where` (all rows without it), at most one per value of
/// `distinctColumn` (the first by id), ordered by `sortColumn` with ties by id in the same direction (by id
/// ascending without a sort column), at most `limit` of them.
struct Selection
{
    detail::ConditionPtr where;
    QString sortColumn;
    bool descending = false;
    QString distinctColumn;
    std::optional<std::int64_t> limit;
};

/// The operations on one opened collection, on rows of bound values; Collection<E> puts entities on top.
class CollectionCore
{
public:
    using RowFn = std::function<void(const RowReader &)>;

    CollectionCore(detail::Engine &engine, const CollectionSchema &schema);
    ~CollectionCore();
    CollectionCore(const CollectionCore &) = delete;
    CollectionCore &operator=(const CollectionCore &) = delete;

    const CollectionSchema &schema() const { return schema_; }

    /// Reads the row with this id (columns: id, then the properties); false when there is none.
    bool get(std::int64_t id, const RowFn &onRow) const;
    /// Stores a row: kAutoId inserts under a new id, another id replaces or inserts the row with that id.
    /// Rows holding the key of a replace index are deleted first. Returns the row's id.
    std::int64_t put(WriteTxn &txn, std::int64_t id, const std::vector<Value> &row);
    bool remove(WriteTxn &txn, std::int64_t id);
    std::int64_t removeIds(WriteTxn &txn, const std::vector<std::int64_t> &ids);
    std::int64_t clear(WriteTxn &txn);
    std::int64_t count() const;

    /// Runs a query; `column` empty reads whole rows, otherwise that one column.
    void select(const Selection &selection, const QString &column, const RowFn &onRow) const;
    std::int64_t count(const Selection &selection) const;
    std::int64_t remove(WriteTxn &txn, const Selection &selection);
    /// The query for the key of a unique index; a wrong index name or key is a programming error.
    Selection indexKey(const QString &index, const std::vector<Value> &key) const;

    /// The collection's watcher, made on first use.
    ChangeWatcher *watcher();

private:
    friend class Database;
    struct KeySql
    {
        const Index *index;
        std::vector<int> columns;
        QByteArray sql;
    };

    QByteArray selectSql(const Selection &selection, const QByteArray &columns, std::vector<Value> &parameters) const;
    std::vector<Value> keyOf(const KeySql &key, const std::vector<Value> &row, std::int64_t id) const;
    void throwIfUniqueViolation(const std::vector<Value> &row, std::int64_t id) const;
    void touch(int changes);
    void notifyIfTouched(bool notify);

    detail::Engine &engine_;
    const CollectionSchema &schema_;
    QByteArray table_;
    QByteArray id_;
    QByteArray columns_;
    QByteArray getSql_;
    QByteArray upsertSql_;
    QByteArray removeSql_;
    std::vector<KeySql> replaceKeys_;
    std::vector<KeySql> uniqueKeys_;
    std::int64_t lastId_ = 0;
    bool touched_ = false;
    std::unique_ptr<ChangeWatcher> watcher_;
};

} // namespace tavoni::db
