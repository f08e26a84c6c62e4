#pragma once

// Internal to the collection layer: the only place besides value_mapping.cpp that speaks the SQLite API.

#include "platform/db/value_mapping.h"

#include <QByteArray>

#include <sqlite3.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace tavoni::db::detail {

/// The one SQLite connection and its prepared statements, kept for reuse: the query shapes are few and fixed
/// (any-of lists are one JSON parameter, so their length does not change the text).
class Connection
{
public:
    explicit Connection(sqlite3 *handle);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return handle_; }
    sqlite3_stmt *prepare(const QByteArray &sql);
    /// Runs statements that return no rows we need (pragmas, DDL, transaction control).
    void exec(const QByteArray &sql);
    /// Throws StorageError with the connection's current error text.
    [[noreturn]] void fail(int code) const;

private:
    sqlite3 *handle_;
    std::unordered_map<std::string, sqlite3_stmt *> statements_;
};

/// One use of a prepared statement; it is left reset and unbound, ready for the next use, whatever happens.
class Statement
{
public:
    Statement(Connection &connection, const QByteArray &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int index, const Value &value);
    void bindAll(const std::vector<Value> &values, int first = 1);
    /// True while a result row is ready.
    bool step();
    RowReader row() const { return RowReader(statement_); }
    /// Rows changed by this statement once it has run.
    int changes() const;

private:
    Connection &connection_;
    sqlite3_stmt *statement_;
};

/// Quoted identifier; names come only from validated declarations, never from data.
QByteArray quoted(const QString &identifier);

} // namespace tavoni::db::detail
