/*
 * Covers what opening a database file does to the file, its permissions and its columns, and which
 * failures it reports. Tests that need a particular starting state prepare it first, often by
 * opening and closing once or by changing the path from outside, and then open again. Closing in
 * between matters, because a second open of a file in use is refused. The column tests reopen one
 * file with a narrower or wider entity for the same collection, as an older and a newer build
 * would.
 */
#include "tests/platform/db/db_test_support.h"

#include "platform/log/log.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <cmath>

namespace tavoni::db::test {
namespace {

unsigned modeOf(const QString &path)
{
    // The struct keyword is needed because stat also names the function called below.
    struct stat info
    {
    };
    // A missing file gives 0, which differs from each mode the tests expect, so it shows up as a
    // failed comparison.
    if (::stat(path.toUtf8().constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

TEST_F(DbTest, DatabaseFileAndItsLogAreOwnerOnly)
{
    auto db = open();
    // The write makes SQLite create the log, and the database stays open while the modes are read,
    // because a clean close of the last connection deletes the log.
    db->writeTxn([&](WriteTxn &txn) {
        NoteEntity n = note("a");
        db->collection<NoteEntity>().put(txn, n);
    });

    EXPECT_EQ(modeOf(dbPath()), 0600u);
    ASSERT_TRUE(QFile::exists(dbPath() + "-wal"));
    EXPECT_EQ(modeOf(dbPath() + "-wal"), 0600u);
}

TEST_F(DbTest, AFileAndLogLeftWithWiderPermissionsAreMadeOwnerOnly)
{
    open().reset();
    ASSERT_TRUE(QFile::setPermissions(dbPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    QFile log(dbPath() + "-wal");
    // Makes an empty log with group access, standing in for one left behind by an earlier run. It
    // holds no frames, so the next open has nothing to recover from it.
    ASSERT_TRUE(log.open(QIODevice::WriteOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    log.close();
    ASSERT_EQ(modeOf(dbPath()), 0604u);

    auto db = open();

    EXPECT_EQ(modeOf(dbPath()), 0600u);
    EXPECT_EQ(modeOf(dbPath() + "-wal"), 0600u);
}

TEST_F(DbTest, ALinkInPlaceOfTheFileIsRefusedAndWhatItPointsAtIsLeftAlone)
{
    QTemporaryDir elsewhere;
    const QString existing = elsewhere.filePath("existing");
    const QString missing = elsewhere.filePath("missing");
    {
        QFile target(existing);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    }
    // The two targets catch different harm: an existing file could be written to or have its mode
    // narrowed, and a missing one could be created through the link.
    for (const QString &target : { existing, missing }) {
        SCOPED_TRACE(target.toStdString());
        // On the second pass this removes the link left by the first, not the file it points at.
        QFile::remove(dbPath());
        ASSERT_TRUE(QFile::link(target, dbPath()));

        try {
            open();
            FAIL() << "opened through a link";
        } catch (const StorageError &error) {
            // The low byte of a SQLite result is the primary code; masking accepts whichever
            // extended variant the open reports.
            EXPECT_EQ(error.code() & 0xff, SQLITE_CANTOPEN);
        }
    }
    EXPECT_EQ(QFileInfo(existing).size(), 0);
    EXPECT_EQ(modeOf(existing), 0604u);
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(DbTest, AFolderReachedThroughALinkIsUsed)
{
    const QString real = dir.filePath("real");
    const QString alias = dir.filePath("alias");
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QFile::link(real, alias));

    auto db = Database::open(alias, "default", { &NoteEntity::schema() });

    // The path keeps the alias as the caller gave it, while the file itself appears in the real
    // folder.
    EXPECT_EQ(db->filePath(), alias + "/default.sqlite3");
    EXPECT_EQ(modeOf(real + "/default.sqlite3"), 0600u);
}

TEST_F(DbTest, FolderInPlaceOfTheFileFailsOpenWithSqlitesError)
{
    ASSERT_TRUE(QDir().mkpath(dbPath()));

    try {
        open();
        FAIL() << "opened a folder";
    } catch (const StorageError &error) {
        EXPECT_EQ(error.code() & 0xff, SQLITE_CANTOPEN);
        EXPECT_EQ(error.sqliteMessage(), "unable to open database file");
        EXPECT_TRUE(error.message().contains(dbPath()));
    }
}

TEST_F(DbTest, SecondOpenOfAFileInUseIsRefusedAndTheFirstKeepsWorking)
{
    auto db = open();

    try {
        open();
        FAIL() << "second open succeeded";
    } catch (const StorageError &error) {
        EXPECT_EQ(error.code() & 0xff, SQLITE_BUSY);
    }
    // The refused open must not have disturbed the first connection, so a write and a read still
    // go through it.
    db->writeTxn([&](WriteTxn &txn) {
        NoteEntity n = note("a");
        db->collection<NoteEntity>().put(txn, n);
    });
    EXPECT_EQ(db->collection<NoteEntity>().count(), 1);
}

TEST_F(DbTest, RowsWrittenBeforeAColumnExistedReadTheMissingValueRules)
{
    std::int64_t id = 0;
    {
        auto db = open({ &ItemV1Entity::schema() });
        id = db->writeTxn([&](WriteTxn &txn) {
            ItemV1Entity old;
            old.text = "old";
            return db->collection<ItemV1Entity>().put(txn, old);
        });
    }
    // The inner scope has closed the file, so this open brings in the wider entity, whose added
    // columns have no value in the old row.
    auto db = open({ &ItemEntity::schema() });
    const auto item = db->collection<ItemEntity>().get(id);

    ASSERT_TRUE(item);
    EXPECT_EQ(item->text, "old");
    // A field that is not optional cannot say "missing", so an integer reads as the marker kAutoId
    // and a real number as NaN. The optional fields below read as empty instead.
    EXPECT_EQ(item->count, kAutoId);
    EXPECT_TRUE(std::isnan(item->ratio));
    EXPECT_EQ(item->at, time::Instant {});
    EXPECT_FALSE(item->flag);
    EXPECT_TRUE(item->numbers.isEmpty());
    EXPECT_TRUE(item->words.isEmpty());
    // Each optional is tested for presence, not content, so a stored false or an empty list would
    // also fail this.
    EXPECT_FALSE(item->maybeText || item->maybeCount || item->maybeRatio || item->maybeAt || item->maybeFlag
        || item->maybeNumbers || item->maybeWords);
}

TEST_F(DbTest, ColumnsOfANewerBuildSurviveWritesOfAnOlderOne)
{
    std::int64_t id = 0;
    {
        auto db = open({ &ItemEntity::schema() });
        id = db->writeTxn([&](WriteTxn &txn) {
            ItemEntity item;
            item.text = "new";
            item.count = 7;
            item.maybeText = "kept";
            return db->collection<ItemEntity>().put(txn, item);
        });
    }
    {
        auto db = open({ &ItemV1Entity::schema() });
        db->writeTxn([&](WriteTxn &txn) {
            // Reading first keeps the id, so the put updates the existing row. It may touch only
            // the columns this entity knows; replacing the whole row would lose the count 7 and
            // the text "kept".
            ItemV1Entity older = *db->collection<ItemV1Entity>().get(id);
            older.text = "edited by the older build";
            db->collection<ItemV1Entity>().put(txn, older);
        });
    }
    auto db = open({ &ItemEntity::schema() });
    const auto item = db->collection<ItemEntity>().get(id);

    EXPECT_EQ(item->text, "edited by the older build");
    EXPECT_EQ(item->count, 7);
    EXPECT_EQ(item->maybeText, "kept");
}

TEST_F(DbTest, NewerFileLayoutIsOpenedAsItIsAndLogged)
{
    open().reset();
    rawQuery(dbPath(), "PRAGMA user_version = 9");
    QStringList lines;
    log::setSink([&](const QString &line) { lines << line; });

    open().reset();
    // The sink captures the local list by reference, so it is taken out before the assertions, one
    // of which can leave the test early.
    log::setSink({});

    // Still 9: the open did not write its own layout number over the newer one.
    EXPECT_EQ(rawQuery(dbPath(), "PRAGMA user_version"), "9");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().startsWith("[db] "));
}

TEST_F(DbTest, CollectionTheDatabaseWasNotOpenedWithIsAStateError)
{
    auto db = open({ &NoteEntity::schema() });

    EXPECT_TRUE(db->hasCollection("Note"));
    EXPECT_FALSE(db->hasCollection("Tag"));
    try {
        db->collection<TagEntity>();
        FAIL() << "no error";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("열리지 않은 컬렉션: Tag"));
    }
}

TEST_F(DbTest, WritePastTheSizeLimitFailsWithSqlitesErrorAndUndoesItsTransaction)
{
    auto db = open({ &NoteEntity::schema(), &TagEntity::schema() }, OpenOptions { .maxSizeBytes = 128 * 1024 });
    auto notes = db->collection<NoteEntity>();
    db->writeTxn([&](WriteTxn &txn) {
        NoteEntity n = note("first");
        notes.put(txn, n);
    });

    try {
        db->writeTxn([&](WriteTxn &txn) {
            // A hundred keys of more than 4000 characters come to over 400,000 bytes, well past
            // the limit of 131,072, so the loop fails partway.
            for (int i = 0; i < 100; ++i) {
                NoteEntity n = note(QString::number(i) + QString(4000, 'x'));
                notes.put(txn, n);
            }
        });
        FAIL() << "size limit not enforced";
    } catch (const StorageError &error) {
        EXPECT_EQ(error.code() & 0xff, SQLITE_FULL);
        EXPECT_FALSE(error.sqliteMessage().isEmpty());
    }

    // The notes that fitted before the limit was hit are undone too, leaving "first" alone and
    // room for the next write.
    EXPECT_EQ(notes.count(), 1);
    db->writeTxn([&](WriteTxn &txn) {
        NoteEntity n = note("after");
        notes.put(txn, n);
    });
    EXPECT_EQ(notes.count(), 2);
}

} // namespace
} // namespace tavoni::db::test
