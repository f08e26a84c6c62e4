#pragma once

#include <QString>

#include <stdexcept>

namespace tavoni::db {

/// Base of the failures the collection layer reports at run time.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

/// SQLite refused an operation: I/O, disk or size limit full, corrupt file, file locked by another process.
/// Carries SQLite's extended result code and its own text so start-up can log what went wrong.
class StorageError : public Error
{
public:
    StorageError(int code, const QString &sqliteMessage, const QString &context = {});
    int code() const { return code_; }
    QString sqliteMessage() const { return sqliteMessage_; }

private:
    int code_;
    QString sqliteMessage_;
};

/// A put would give a second row the key of a unique index that does not replace; the transaction is undone.
class UniqueViolation : public Error
{
public:
    UniqueViolation(const QString &collection, const QString &index);
    QString collection() const { return collection_; }
    QString index() const { return index_; }

private:
    QString collection_;
    QString index_;
};

/// A put of an entity whose must-assign field was never assigned; nothing of that put was written.
class MissingRequired : public Error
{
public:
    MissingRequired(const QString &collection, const QString &property);
    QString collection() const { return collection_; }
    QString property() const { return property_; }

private:
    QString collection_;
    QString property_;
};

/// An operation named a collection the database was not opened with.
class StateError : public Error
{
public:
    using Error::Error;
    static StateError notOpened(const QString &collection);
};

/// The database was asked for before it was opened.
class NotOpen : public Error
{
public:
    NotOpen();
};

/// A write through the transaction token of another database (or of a transaction that is no longer running).
class WriteOutsideTxn : public std::logic_error
{
public:
    WriteOutsideTxn();
};

/// A transaction was started while another one is running on the same connection.
class NestedTxn : public std::logic_error
{
public:
    NestedTxn();
};

} // namespace tavoni::db
