#include "app/data/local_database.h"

#include "app/data/collection_schemas.h"
#include "platform/async/future.h"
#include "platform/paths/app_paths.h"
#include "platform/paths/private_files.h"

#include <stdexcept>

namespace tavoni {

namespace {

std::unique_ptr<db::Database> &holder()
{
    static std::unique_ptr<db::Database> database;
    return database;
}

} // namespace

QCoro::Task<db::Database *> LocalDatabase::initialize(prefs::Preferences &preferences)
{
    QCoro::Task<db::Database *> opening = initialize(preferences, LocalDatabaseMigrations::migrations());
    db::Database *database = co_await opening;
    co_return database;
}

QCoro::Task<db::Database *> LocalDatabase::initialize(
    prefs::Preferences &preferences, LocalDatabaseMigrations::Steps steps)
{
    if (holder())
        co_return holder().get();

    const QString root = paths::dataRoot();
    if (root.isEmpty())
        throw std::runtime_error("no data folder: the documents folder could not be found");
    // A folder that cannot be made is left for SQLite to report with its own code and text.
    paths::ensureDir(root);

    db::OpenOptions options;
    options.maxSizeBytes = std::int64_t { 1024 } * 1024 * 1024;
    options.relaxedDurability = true;
    // A step of the gate may have to remove rows that share the key of a new unique index first.
    options.deferUniqueIndexes = true;
    holder() = db::Database::open(root, name, allCollectionSchemas(), options);

    // Kept before the gate runs, so a later call hands out the open database even if the gate failed.
    db::Database *database = holder().get();
    co_await LocalDatabaseMigrations::runIfNeeded(*database, preferences, std::move(steps));
    co_return database;
}

db::Database &LocalDatabase::instance()
{
    if (!holder())
        throw db::NotOpen();
    return *holder();
}

db::Database *LocalDatabase::tryInstance()
{
    return holder().get();
}

QCoro::Task<void> LocalDatabase::settleWritesBeforeWatch()
{
    db::Database *database = tryInstance();
    if (!database)
        co_return;
    try {
        database->writeTxn([](db::WriteTxn &) {}, db::TxnOptions { .silent = true });
    } catch (...) {
        // Settling is a courtesy to the watcher that follows; it must never be the reason that watcher fails.
    }
    // Change signals of earlier commits are queued on the event loop; a later turn comes after them.
    co_await async::Future<void>::ready();
}

void LocalDatabase::close()
{
    holder().reset();
}

void LocalDatabase::replaceForTests(std::unique_ptr<db::Database> database)
{
    holder() = std::move(database);
}

} // namespace tavoni
