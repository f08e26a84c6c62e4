#include "tests/app/data/local_database_fixture.h"

#include "app/data/local_database_migrations.h"

#include <QDir>
#include <QStringList>

#include <sqlite3.h>
#include <sys/stat.h>

namespace tavoni::test {
namespace {

unsigned modeOf(const QString &path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0) << path.toStdString();
    return info.st_mode & 0777;
}

TEST_F(LocalDatabaseTest, FirstStartCreatesThePrivateDatabaseWithEveryCollectionAndStoresTheVersion)
{
    db::Database &database = initialized();

    EXPECT_EQ(&database, &LocalDatabase::instance());
    EXPECT_EQ(database.filePath(), databaseFile());
    EXPECT_EQ(modeOf(dataRoot()), 0700u);
    EXPECT_EQ(modeOf(databaseFile()), 0600u);
    QStringList expected;
    for (const db::CollectionSchema *schema : allCollectionSchemas())
        expected.append(schema->name);
    EXPECT_EQ(database.collectionNames(), expected);
    EXPECT_EQ(expected.size(), 18);
    EXPECT_EQ(preferences.getInt(LocalDatabaseMigrations::versionKey), 19);
}

TEST_F(LocalDatabaseTest, ASecondInitializeHandsOutTheSameDatabaseWithoutRunningTheGateAgain)
{
    db::Database &first = initialized();
    preferences.remove(LocalDatabaseMigrations::versionKey);

    db::Database &second = initialized();

    EXPECT_EQ(&second, &first);
    EXPECT_FALSE(preferences.contains(LocalDatabaseMigrations::versionKey));
}

TEST_F(LocalDatabaseTest, BeforeOpeningTheInstanceIsRefusedAndSettlingReturnsAtOnce)
{
    EXPECT_EQ(LocalDatabase::tryInstance(), nullptr);
    EXPECT_THROW(LocalDatabase::instance(), db::NotOpen);
    EXPECT_NO_THROW(await(LocalDatabase::settleWritesBeforeWatch()));
}

TEST_F(LocalDatabaseTest, AFileThatCannotBeOpenedFailsWithSqlitesErrorAndLeavesNoInstance)
{
    ASSERT_TRUE(QDir().mkpath(databaseFile()));

    try {
        initialized();
        FAIL() << "opened a folder as the database";
    } catch (const db::StorageError &error) {
        EXPECT_EQ(error.code() & 0xff, SQLITE_CANTOPEN);
        EXPECT_FALSE(error.sqliteMessage().isEmpty());
    }
    EXPECT_EQ(LocalDatabase::tryInstance(), nullptr);
    EXPECT_FALSE(preferences.contains(LocalDatabaseMigrations::versionKey));
}

TEST_F(LocalDatabaseTest, SettlingDeliversTheSignalsOfEarlierWritesAndAddsNoneOfItsOwn)
{
    db::Database &database = initialized();
    int signals = 0;
    QObject::connect(database.collection<FolderEntity>().watch(), &db::ChangeWatcher::changed, [&] { ++signals; });
    stored(folder(QStringLiteral("f1")));
    ASSERT_EQ(signals, 0) << "change signals are expected on a later turn";

    await(LocalDatabase::settleWritesBeforeWatch());
    EXPECT_EQ(signals, 1);

    drainEvents();
    EXPECT_EQ(signals, 1);
}

} // namespace
} // namespace tavoni::test
