#include "tests/platform/db/db_test_support.h"
#include "tests/platform/db/faulty_vfs.h"

namespace tavoni::db::test {
namespace {

class IoFailureTest : public DbTest
{
protected:
    Collection<NoteEntity> notes() { return db->collection<NoteEntity>(); }
    Collection<TagEntity> tags() { return db->collection<TagEntity>(); }
    void putNote(WriteTxn &txn, const QString &key)
    {
        NoteEntity n = note(key);
        notes().put(txn, n);
    }
    /// Writes rows until one fails; enough of them no longer fit SQLite's page cache, which then writes pages
    /// of the running transaction out to the file.
    int putTagsUntilAWriteFails(WriteTxn &txn)
    {
        for (int i = 0; i < 20000; ++i) {
            TagEntity tag;
            tag.name = QString(3000, QLatin1Char('t'));
            try {
                tags().put(txn, tag);
            } catch (const StorageError &error) {
                return error.code();
            }
        }
        return SQLITE_OK;
    }

    FaultyVfs vfs;
    std::unique_ptr<Database> db = open();
};

TEST_F(IoFailureTest, AnIoErrorMidTransactionCommitsNothingEvenWhenTheBodyCarriesOn)
{
    db->writeTxn([&](WriteTxn &txn) { putNote(txn, "committed before"); });
    int failure = SQLITE_OK;

    try {
        db->writeTxn([&](WriteTxn &txn) {
            putNote(txn, "a");
            vfs.failWrites = true;
            failure = putTagsUntilAWriteFails(txn);
            vfs.failWrites = false;
            // The body swallows the failure and goes on as if its transaction still ran.
            EXPECT_THROW(putNote(txn, "b"), StorageError);
            EXPECT_THROW(notes().count(), StorageError);
        });
        FAIL() << "the transaction committed";
    } catch (const StorageError &error) {
        EXPECT_EQ(error.code(), failure);
    }
    ASSERT_EQ(failure & 0xff, SQLITE_IOERR) << "no write failed";

    db->writeTxn([&](WriteTxn &txn) { putNote(txn, "after"); });
    db.reset();
    db = open();
    EXPECT_EQ(notes().query().project(&NoteEntity::key), (std::vector<QString> { "committed before", "after" }));
    EXPECT_EQ(tags().count(), 0);
}

} // namespace
} // namespace tavoni::db::test
