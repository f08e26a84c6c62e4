#pragma once

#include "platform/db/collection.h"
#include "platform/db/errors.h"
#include "platform/db/schema.h"
#include "platform/db/transaction.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace tavoni::db {

namespace detail {
class Engine;
}

/// How the file is kept.
struct OpenOptions
{
    /// Writes that would grow the file past this fail with StorageError (SQLITE_FULL).
    std::int64_t maxSizeBytes = std::int64_t { 1024 } * 1024 * 1024;
    /// true: a commit survives a crash of the app but the last ones may be lost if the operating system crashes
    /// or power fails (no flush to disk per commit, which would stall the UI thread). false: every commit is
    /// flushed before it returns.
    bool relaxedDurability = true;
    /// true: a unique index the file does not hold yet (a new one, or one whose definition changed) is made only
    /// by createDeferredIndexes(), so that a migration can first remove the rows that would break it. Until then
    /// its key is not enforced.
    bool deferUniqueIndexes = false;
};

/// One SQLite database of collections, used from the thread that opened it (the UI thread; any other thread is a
/// fatal error). Write-ahead log, exclusive locking (a second process cannot open the file while this one has
/// it), file mode 0600.
///
/// Write transactions are synchronous: the body runs at once, may read and write, and commits when it returns;
/// any exception rolls everything back and is rethrown unchanged. After a commit each collection whose rows
/// changed tells its watcher once, on a later turn of the event loop (not for silent transactions).
class Database
{
public:
    /// Opens or creates `<dir>/<name>.sqlite3` with these collections: missing tables, columns and indexes are
    /// created, an index whose definition changed is made again; columns, tables and indexes the declarations do
    /// not know are left alone. The file is made owner-only, also when it existed before, and is never opened
    /// through a symbolic link (the folder may be one). Throws StorageError when the file cannot be opened
    /// (carrying SQLite's code and text), UniqueViolation when rows already break a unique index to be made,
    /// std::invalid_argument for a bad declaration. The schemas must outlive the database.
    static std::unique_ptr<Database> open(const QString &dir, const QString &name,
        const std::vector<const CollectionSchema *> &schemas, const OpenOptions &options = {});
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QString filePath() const;
    bool hasCollection(const QString &name) const;
    /// The opened collections in the order they were given to open().
    QStringList collectionNames() const;

    /// The collection of E; throws StateError when the database was not opened with E's schema.
    template<typename E> Collection<E> collection() const
    {
        const auto &schema = E::schema();
        CollectionCore &core = coreFor(schema.name);
        if (&core.schema() != &schema)
            throw StateError::notOpened(schema.name);
        return Collection<E>(core, schema);
    }

    /// Runs body(WriteTxn&) in one write transaction and returns its result. Starting a transaction inside a
    /// transaction throws NestedTxn. The body must not await: it runs to completion before anything else.
    /// A failure that made SQLite roll the transaction back by itself (I/O error, disk full) ends it even when
    /// the body catches it: every later read, write and the commit then throw StorageError with that failure's
    /// code, and nothing of the transaction is stored.
    template<typename Body>
    auto writeTxn(Body &&body, TxnOptions options = {}) -> std::invoke_result_t<Body &, WriteTxn &>
    {
        using Result = std::invoke_result_t<Body &, WriteTxn &>;
        WriteTxn txn = beginWrite(options);
        try {
            if constexpr (std::is_void_v<Result>) {
                std::invoke(body, txn);
                commitWrite();
            } else {
                Result result = std::invoke(body, txn);
                commitWrite();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    /// Runs body() in one read transaction, so several reads see the same committed state.
    template<typename Body> auto readTxn(Body &&body) -> std::invoke_result_t<Body &>
    {
        using Result = std::invoke_result_t<Body &>;
        beginRead();
        try {
            if constexpr (std::is_void_v<Result>) {
                std::invoke(body);
                commitRead();
            } else {
                Result result = std::invoke(body);
                commitRead();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    /// Makes the unique indexes that open() deferred, in one transaction: all of them, or none and UniqueViolation
    /// naming the first whose key some rows still share (a later call may try again).
    void createDeferredIndexes();

    /// Empties the named collections in order. A name the database was not opened with throws StateError
    /// "열리지 않은 컬렉션: <name>" before anything is cleared.
    void clearCollections(WriteTxn &txn, const QStringList &names);

private:
    explicit Database(std::unique_ptr<detail::Engine> engine);
    CollectionCore &coreFor(const QString &name) const;
    WriteTxn beginWrite(TxnOptions options);
    void commitWrite();
    void beginRead();
    void commitRead();
    void rollback() noexcept;

    std::unique_ptr<detail::Engine> engine_;
};

} // namespace tavoni::db
