#pragma once

#include "app/data/local_database.h"
#include "tests/app/data/collections_fixture.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"

#include <QTemporaryDir>

namespace tavoni::test {

/// The process-wide database holder, pointed at a fresh data root and emptied again after each test.
class LocalDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LocalDatabase::replaceForTests();
        qputenv("TAVONI_DATA_DIR", dataRoot().toUtf8());
    }

    void TearDown() override
    {
        LocalDatabase::replaceForTests();
        qunsetenv("TAVONI_DATA_DIR");
    }

    /// A folder that does not exist yet, as on a first start.
    QString dataRoot() const { return dir.filePath(QStringLiteral("documents")); }
    QString databaseFile() const { return dataRoot() + QStringLiteral("/default.sqlite3"); }

    db::Database &initialized() { return *await(LocalDatabase::initialize(preferences)); }

    template<typename E> E stored(E entity)
    {
        db::Database &database = LocalDatabase::instance();
        database.writeTxn([&](db::WriteTxn &txn) { database.collection<E>().put(txn, entity); });
        return entity;
    }

    template<typename E> std::int64_t count() const { return LocalDatabase::instance().collection<E>().count(); }

    QTemporaryDir dir;
    prefs::MemoryPreferences preferences;
};

} // namespace tavoni::test
