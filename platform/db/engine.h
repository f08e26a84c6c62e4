#pragma once

// Internal to the collection layer: the state behind one Database.

#include "platform/db/collection_core.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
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
    }
    /// The connection is not shared between threads; it lives on the thread that opened it.
    void requireThread() const { Q_ASSERT(QThread::currentThread() == owner); }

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
    Txn state = Txn::None;
    std::uint64_t generation = 0;
    bool silent = false;
};

} // namespace tavoni::db::detail
