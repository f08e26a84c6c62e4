#pragma once

// Internal to the collection layer: the only place besides value_mapping.cpp that speaks the SQLite API.

#include "platform/db/errors.h"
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
    /// A kept statement; `inUse` while a Statement steps it.
    struct Cached
    {
        sqlite3_stmt *statement = nullptr;
        bool inUse = false;
    };

    explicit Connection(sqlite3 *handle);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return handle_; }
    /// The kept statement for this text, or null when a Statement is still stepping it (a query run from inside
    /// the row loop of the same query): resetting it for the inner one would restart the outer loop.
    Cached *cached(const QByteArray &sql);
    /// A statement of its own, for the caller to finalize.
    sqlite3_stmt *prepareOnce(const QByteArray &sql);
    /// Runs statements that return no rows we need (pragmas, DDL, transaction control).
    void exec(const QByteArray &sql);
    /// Throws StorageError with the connection's current error text, and remembers it.
    [[noreturn]] void fail(int code);
    /// The error most recently thrown by fail().
    const StorageError &lastFailure() const { return lastFailure_; }

private:
    sqlite3 *handle_;
    std::unordered_map<std::string, Cached> statements_;
    StorageError lastFailure_ { SQLITE_OK, QString() };
};

/// One use of a prepared statement: the kept one for its text, left reset and unbound for the next use whatever
/// happens, or a statement of its own while the kept one is busy.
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
    Connection::Cached *cached_;
    sqlite3_stmt *statement_;
};

/// Quoted identifier; names come only from validated declarations, never from data.
QByteArray quoted(const QString &identifier);

} // namespace tavoni::db::detail
