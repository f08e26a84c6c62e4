/*
 * Turns a Selection into SQL and runs it to read, count or delete rows. selectSql() writes the
 * statement and collects the values to bind in the order of their placeholders. select() runs that
 * text as it is, while count() and remove() wrap it as a subquery over ids, so conditions,
 * distinct and limit mean the same in all three. indexKey() builds a Selection from the key of a
 * unique index.
 */
#include "platform/db/collection_core.h"

#include "platform/db/engine.h"

#include <stdexcept>

namespace tavoni::db {

using detail::quoted;
using detail::Statement;

QByteArray CollectionCore::selectSql(
    const Selection &selection, const QByteArray &columns, std::vector<Value> &parameters) const
{
    // Without a condition the text is 1, true for every row. Each call adds the condition's values
    // again, so a condition rendered twice also has its values bound twice.
    const auto where = [&](QByteArray &sql) {
        if (selection.where)
            detail::render(*selection.where, sql, parameters);
        else
            sql += '1';
    };
    QByteArray sql = "SELECT " + columns + " FROM " + table_ + " WHERE ";
    where(sql);
    // The condition is repeated inside so that the lowest id is picked among matching rows. If ids
    // 3 and 7 share a value and only 7 matches, 7 is kept; without the inner condition min() would
    // give 3 and the outer one would drop it.
    if (!selection.distinctColumn.isEmpty()) {
        sql += " AND " + id_ + " IN (SELECT min(" + id_ + ") FROM " + table_ + " WHERE ";
        where(sql);
        sql += " GROUP BY " + quoted(selection.distinctColumn) + ')';
    }
    const QByteArray direction = selection.descending ? " DESC" : " ASC";
    sql += " ORDER BY ";
    if (!selection.sortColumn.isEmpty())
        sql += quoted(selection.sortColumn) + direction + ", ";
    // The id breaks ties, so a limit cuts at a definite row.
    sql += id_ + direction;
    if (selection.limit) {
        // Bound last because its placeholder stands last in the text.
        sql += " LIMIT ?";
        parameters.emplace_back(*selection.limit);
    }
    return sql;
}

void CollectionCore::select(const Selection &selection, const QString &column, const RowFn &onRow) const
{
    engine_.requireRead();
    std::vector<Value> parameters;
    const QByteArray sql = selectSql(selection, column.isEmpty() ? columns_ : quoted(column), parameters);
    Statement statement(engine_.connection, sql);
    statement.bindAll(parameters);
    while (statement.step())
        onRow(statement.row());
}

std::int64_t CollectionCore::count(const Selection &selection) const
{
    engine_.requireRead();
    std::vector<Value> parameters;
    // Counting over the whole selection respects the limit: 50 matches with a limit of 20 count as
    // 20.
    const QByteArray sql = "SELECT count(*) FROM (" + selectSql(selection, id_, parameters) + ')';
    Statement statement(engine_.connection, sql);
    statement.bindAll(parameters);
    statement.step();
    return statement.row().integer(0);
}

std::int64_t CollectionCore::remove(WriteTxn &txn, const Selection &selection)
{
    engine_.requireWrite(txn);
    std::vector<Value> parameters;
    // The subquery lets sort and limit decide which rows go, which a plain SQLite DELETE cannot
    // express.
    const QByteArray sql
        = "DELETE FROM " + table_ + " WHERE " + id_ + " IN (" + selectSql(selection, id_, parameters) + ')';
    Statement statement(engine_.connection, sql);
    statement.bindAll(parameters);
    statement.step();
    touch(statement.changes());
    return statement.changes();
}

Selection CollectionCore::indexKey(const QString &indexName, const std::vector<Value> &key) const
{
    const Index *index = schema_.findIndex(indexName);
    if (!index || !index->unique || static_cast<std::size_t>(index->parts.size()) != key.size())
        throw std::invalid_argument(
            (schema_.name + QStringLiteral(": no unique index %1 with this key").arg(indexName)).toStdString());
    std::vector<detail::ConditionPtr> parts;
    for (std::size_t i = 0; i < key.size(); ++i) {
        // Relies on a schema that validate() accepts: an undeclared part would give index -1 here.
        const QString &part = index->parts[static_cast<qsizetype>(i)];
        const bool text
            = schema_.properties[static_cast<std::size_t>(schema_.propertyIndex(part))].type == PropertyType::String;
        if (text != std::holds_alternative<QString>(key[i]))
            throw std::invalid_argument((schema_.name + QStringLiteral(": wrong key type for ") + part).toStdString());
        parts.push_back(detail::makeLeaf(detail::ConditionNode::Kind::Equal, part, key[i]));
    }
    Selection selection;
    selection.where = detail::makeGroup(detail::ConditionNode::Kind::And, std::move(parts));
    return selection;
}

} // namespace tavoni::db
