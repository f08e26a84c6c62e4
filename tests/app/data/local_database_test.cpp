/*
 * Checks how the process-wide database is opened, handed out and upgraded. A start opens the file,
 * runs the steps that are due after the stored version, makes new unique indexes and then stores
 * the new version. The tests stop this path at different points and look at which instance, rows
 * and version are left. One more test follows change signals through settleWritesBeforeWatch().
 */
#include "tests/app/data/local_database_fixture.h"

#include "app/data/local_database_migrations.h"

#include <QDir>
#include <QSet>
#include <QStringList>

#include <sqlite3.h>
#include <sys/stat.h>

namespace tavoni::test {
namespace {

/// The lecture collection as an earlier build declared it: the server id had a plain index.
struct EarlierLectureEntity
{
    std::int64_t id = db::kAutoId;
    QString serverId;

    static const db::Schema<EarlierLectureEntity> &schema()
    {
        // The shared name "LectureEntity" makes the current entity open the rows written here; the
        // plain index lets two of them carry one server id.
        static const db::Schema<EarlierLectureEntity> schema { "LectureEntity", "id", &EarlierLectureEntity::id,
            { db::field("serverId", &EarlierLectureEntity::serverId) }, { db::index("serverId") } };
        return schema;
    }
};

unsigned modeOf(const QString &path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0) << path.toStdString();
    // Drops the file type bits and keeps the permissions: 0100600 becomes 0600.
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
    // Fixed numbers: a new collection or schema version means changing them here.
    EXPECT_EQ(expected.size(), 18);
    EXPECT_EQ(preferences.getInt(LocalDatabaseMigrations::versionKey), 19);
}

TEST_F(LocalDatabaseTest, ASecondInitializeHandsOutTheSameDatabaseWithoutRunningTheGateAgain)
{
    db::Database &first = initialized();
    // If the gate ran again it would store the version once more, so the absent key proves that it
    // did not.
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
    // Makes a folder at the path of the database file, which SQLite cannot open as a file.
    ASSERT_TRUE(QDir().mkpath(databaseFile()));

    try {
        initialized();
        FAIL() << "opened a folder as the database";
    } catch (const db::StorageError &error) {
        // SQLite may report an extended code, whose low byte is the primary one: 526 & 0xff gives
        // 14, SQLITE_CANTOPEN.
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

    // Runs the loop once more, so that a signal caused by the settling itself would be counted.
    drainEvents();
    EXPECT_EQ(signals, 1);
}

/// A file of an earlier build (version 18) whose lectures' server id was not unique, with two lectures of
/// server id "t1".
class NewUniqueIndexTest : public LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(dataRoot()));
        auto earlier = db::Database::open(dataRoot(), LocalDatabase::name, { &EarlierLectureEntity::schema() });
        earlier->writeTxn([&](db::WriteTxn &txn) {
            for (int i = 0; i < 2; ++i) {
                EarlierLectureEntity row;
                row.serverId = QStringLiteral("t1");
                earlier->collection<EarlierLectureEntity>().put(txn, row);
            }
        });
        // One version behind, so a step registered for 19 is due on the next initialize.
        preferences.setInt(LocalDatabaseMigrations::versionKey, 18);
    }

    /// Keeps the first lecture of each server id.
    static QCoro::Task<void> removeDuplicateLectures(db::Database &database)
    {
        database.writeTxn([&](db::WriteTxn &txn) {
            auto lectures = database.collection<LectureEntity>();
            QSet<QString> seen;
            std::vector<std::int64_t> duplicates;
            for (const LectureEntity &row : lectures.query().findAll()) {
                // With two rows of "t1" the first fills the set and the second is listed. The ids
                // are gathered first and removed in one call after the loop.
                if (seen.contains(row.serverId))
                    duplicates.push_back(row.id);
                seen.insert(row.serverId);
            }
            lectures.removeAll(txn, duplicates);
        });
        co_return;
    }
};

TEST_F(NewUniqueIndexTest, AStepRemovesTheRowsThatShareAKeyBeforeTheNewUniqueIndexIsMade)
{
    db::Database &database
        = *await(LocalDatabase::initialize(preferences, { { 19, &NewUniqueIndexTest::removeDuplicateLectures } }));

    EXPECT_EQ(count<LectureEntity>(), 1);
    EXPECT_EQ(preferences.getInt(LocalDatabaseMigrations::versionKey), 19);
    EXPECT_THROW(stored(lecture(QStringLiteral("t1"))), db::UniqueViolation);
    EXPECT_EQ(&database, LocalDatabase::tryInstance());
}

TEST_F(NewUniqueIndexTest, RowsThatStillShareAKeyFailTheStartAndTheStepsRunAgainNextTime)
{
    // No step clears the duplicates here, so making the unique index fails.
    EXPECT_THROW(initialized(), db::UniqueViolation);

    // The file did open, so it stays available as the instance, unlike one that cannot be opened.
    // The version stays at 18, which makes the steps due again on the next start.
    EXPECT_NE(LocalDatabase::tryInstance(), nullptr);
    EXPECT_EQ(count<LectureEntity>(), 2);
    EXPECT_EQ(preferences.getInt(LocalDatabaseMigrations::versionKey), 18);
}

} // namespace
} // namespace tavoni::test
