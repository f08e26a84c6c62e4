/*
 * Turns failure details into the one text that what() returns, while the classes with accessors
 * also keep the raw parts so a handler need not parse it.
 */
#include "platform/db/errors.h"

namespace tavoni::db {

// toStdString() encodes as UTF-8, which message() decodes again, so Korean text survives the round
// trip.
Error::Error(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

namespace {

// Code 13 with "disk full" and context "/a/n.sqlite3" gives "/a/n.sqlite3: disk full (SQLite 13)";
// an empty context drops the prefix and its colon.
QString storageText(int code, const QString &sqliteMessage, const QString &context)
{
    const QString text = QStringLiteral("%1 (SQLite %2)").arg(sqliteMessage).arg(code);
    return context.isEmpty() ? text : context + QStringLiteral(": ") + text;
}

} // namespace

// SQLite's own text is kept apart from the composed one, so Database::open can rethrow with the
// path as context without nesting one finished message in another.
StorageError::StorageError(int code, const QString &sqliteMessage, const QString &context)
    : Error(storageText(code, sqliteMessage, context))
    , code_(code)
    , sqliteMessage_(sqliteMessage)
{
}

UniqueViolation::UniqueViolation(const QString &collection, const QString &index)
    : Error(QStringLiteral("unique index %1 of %2 already holds this key").arg(index, collection))
    , collection_(collection)
    , index_(index)
{
}

MissingRequired::MissingRequired(const QString &collection, const QString &property)
    : Error(QStringLiteral("%1.%2 was never assigned").arg(collection, property))
    , collection_(collection)
    , property_(property)
{
}

// Also thrown when the name is open but under a different schema object than the entity's own.
StateError StateError::notOpened(const QString &collection)
{
    return StateError(QStringLiteral("열리지 않은 컬렉션: ") + collection);
}

NotOpen::NotOpen()
    : Error(QStringLiteral("the local database is not open"))
{
}

// Derives from std::logic_error, not Error, so a handler for run-time database failures does not
// swallow this misuse.
WriteOutsideTxn::WriteOutsideTxn()
    : std::logic_error("write outside its write transaction")
{
}

NestedTxn::NestedTxn()
    : std::logic_error("transaction started inside another transaction")
{
}

} // namespace tavoni::db
