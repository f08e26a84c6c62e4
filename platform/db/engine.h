#pragma once

// Internal to the collection layer: the state behind one Database.

#include "platform/db/collection_core.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/layout.h"
#include "platform/db/transaction.h"

#include <QThread>

#include <memory>
#include <vector>

namespace tavoni::db::detail {

class Engine
{
public:
    Engine(sqlite3 *handle, QString path)
        : connection(handle)
        , path(std::move(path))
        , owner(QThread::currentThread())
    {
    }

    enum class Txn { None, Read, Write };

    /// Refuses a write whose token is not the running write transaction of this database.
    void requireWrite(const WriteTxn &txn) const
    {
        requireThread();
        if (txn.engine_ != this || state != Txn::Write || txn.generation_ != generation)
            throw WriteOutsideTxn();
        requireLiveTxn();
    }
    /// A read on the database's thread, inside a transaction that still runs (or outside any).
    void requireRead() const
    {
        requireThread();
        requireLiveTxn();
    }
    /// The connection is not shared between threads; it lives on the thread that opened it. Another thread would
    /// race the UI thread on one connection and its kept statements, so this holds in every build.
    void requireThread() const
    {
        if (QThread::currentThread() != owner)
            qFatal("[db] the database was used from another thread");
    }
    /// After some failures (I/O error, disk full) SQLite rolls the whole transaction back by itself and the
    /// connection is back in autocommit mode: a write the body makes after catching that failure would commit
    /// on its own, outside the transaction that was meant to hold it. So the transaction counts as failed.
    void requireLiveTxn() const
    {
        if (state != Txn::None && sqlite3_get_autocommit(connection.handle())) {
            const StorageError &cause = connection.lastFailure();
            const bool known = cause.code() != SQLITE_OK;
            throw StorageError(known ? cause.code() : SQLITE_ABORT_ROLLBACK,
                known ? cause.sqliteMessage() : QStringLiteral("transaction rolled back"),
                QStringLiteral("the transaction was already rolled back by an earlier failure"));
        }
    }

    CollectionCore *find(const QString &name) const
    {
        for (const auto &collection : collections) {
            if (collection->schema().name == name)
                return collection.get();
        }
        return nullptr;
    }

    Connection connection;
    QString path;
    QThread *owner;
    std::vector<std::unique_ptr<CollectionCore>> collections;
    std::vector<IndexToMake> deferredIndexes;
    Txn state = Txn::None;
    std::uint64_t generation = 0;
    bool silent = false;
};

} // namespace tavoni::db::detail
