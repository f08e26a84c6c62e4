/*
 * Wraps a SQLite connection, its reusable prepared statements and its error handling. A Statement
 * borrows the kept statement for its SQL text, or prepares a private one when that is busy, then
 * binds, steps and gives it back in its destructor. SQLite errors checked here go through fail,
 * which records and throws them. A Statement refers to its Connection and must be gone before it.
 */
#include "platform/db/connection.h"

#include "platform/db/errors.h"

#include <stdexcept>

namespace tavoni::db::detail {

Connection::Connection(sqlite3 *handle)
    : handle_(handle)
{
}

Connection::~Connection()
{
    // Statements are finalized before the close, because sqlite3_close_v2 keeps a connection alive
    // while any of its statements remain.
    for (auto &[sql, cached] : statements_)
        sqlite3_finalize(cached.statement);
    sqlite3_close_v2(handle_);
}

Connection::Cached *Connection::cached(const QByteArray &sql)
{
    const std::string key = sql.toStdString();
    if (auto found = statements_.find(key); found != statements_.end())
        return found->second.inUse ? nullptr : &found->second;
    sqlite3_stmt *statement = nullptr;
    const int rc = sqlite3_prepare_v3(
        handle_, sql.constData(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    // Map nodes do not move, so a Statement may keep pointing at its entry.
    return &statements_.emplace(key, Cached { statement, false }).first->second;
}

sqlite3_stmt *Connection::prepareOnce(const QByteArray &sql)
{
    sqlite3_stmt *statement = nullptr;
    const int rc = sqlite3_prepare_v2(handle_, sql.constData(), static_cast<int>(sql.size()), &statement, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    return statement;
}

void Connection::exec(const QByteArray &sql)
{
    const int rc = sqlite3_exec(handle_, sql.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

void Connection::fail(int code)
{
    const int extended = sqlite3_extended_errcode(handle_);
    // The low byte of an extended code is its primary code: 2067, a unique violation, has 19, a
    // constraint failure. The extended code is used only if that byte agrees with the code passed
    // in, so a code left by another call is not reported.
    lastFailure_ = StorageError(
        (extended & 0xff) == (code & 0xff) ? extended : code, QString::fromUtf8(sqlite3_errmsg(handle_)));
    throw lastFailure_;
}

Statement::Statement(Connection &connection, const QByteArray &sql)
    : connection_(connection)
    , cached_(connection.cached(sql))
    , statement_(cached_ ? cached_->statement : connection.prepareOnce(sql))
{
    if (cached_)
        cached_->inUse = true;
}

Statement::~Statement()
{
    if (!cached_) {
        sqlite3_finalize(statement_);
        return;
    }
    // The reset ends a read left in the middle of its rows, and must happen before the entry is
    // marked free for the next Statement.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    cached_->inUse = false;
}

void Statement::bind(int index, const Value &value)
{
    int rc = SQLITE_OK;
    if (const auto *integer = std::get_if<std::int64_t>(&value)) {
        rc = sqlite3_bind_int64(statement_, index, *integer);
    } else if (const auto *real = std::get_if<double>(&value)) {
        rc = sqlite3_bind_double(statement_, index, *real);
    } else if (const auto *text = std::get_if<QString>(&value)) {
        const QByteArray utf8 = text->toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, since utf8 is destroyed at the end of this
        // branch.
        rc = sqlite3_bind_text64(statement_, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
            SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
        rc = sqlite3_bind_null(statement_, index);
    }
    if (rc != SQLITE_OK)
        connection_.fail(rc);
}

// SQLite numbers marks from 1. With first at 2, three values go to marks 2, 3 and 4, which leaves
// mark 1 for the row id in an upsert.
void Statement::bindAll(const std::vector<Value> &values, int first)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        bind(first + static_cast<int>(i), values[i]);
}

bool Statement::step()
{
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    connection_.fail(rc);
}

int Statement::changes() const
{
    // The count belongs to the connection's latest finished INSERT, UPDATE or DELETE, so it has to
    // be read before another write runs.
    return sqlite3_changes(connection_.handle());
}

QByteArray quoted(const QString &identifier)
{
    // Declarations are validated as plain identifiers; this keeps a stray name from ever ending the quotes.
    if (identifier.isEmpty() || identifier.contains(QLatin1Char('"')))
        throw std::invalid_argument("not an identifier");
    return '"' + identifier.toUtf8() + '"';
}

} // namespace tavoni::db::detail
