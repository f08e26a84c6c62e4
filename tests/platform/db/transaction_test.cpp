/*
 * Checks what a write transaction promises: all or nothing, one notice per changed collection
 * after the commit, and refusal of misuse. The tests write through the token that writeTxn hands
 * to its body and then read back through the same database. Notices arrive on a later turn of the
 * event loop, so a test that counts them drains the events first; otherwise a count of zero would
 * prove nothing.
 */
#include "tests/platform/db/db_test_support.h"

#include "tests/support/event_loop.h"

#include <thread>

namespace tavoni::db::test {
namespace {

// Not derived from std::exception, so it reaches the caller only if the transaction lets
// exceptions of unrelated types through.
struct Abandon
{
    int reason;
};

class TransactionTest : public DbTest
{
protected:
    void SetUp() override { db = open(); }

    Collection<NoteEntity> notes() { return db->collection<NoteEntity>(); }
    Collection<TagEntity> tags() { return db->collection<TagEntity>(); }
    void putNote(WriteTxn &txn, const QString &key)
    {
        // A named object, because put writes the new id back into what it is given.
        NoteEntity n = note(key);
        notes().put(txn, n);
    }
    void putTag(WriteTxn &txn)
    {
        TagEntity tag;
        tags().put(txn, tag);
    }

    std::unique_ptr<Database> db;
};

TEST_F(TransactionTest, BodyThatThrowsCommitsNothingTellsNobodyAndItsExceptionArrivesUnchanged)
{
    ChangeCounter noteChanges(notes().watch());
    ChangeCounter tagChanges(tags().watch());

    try {
        db->writeTxn([&](WriteTxn &txn) {
            putNote(txn, "a");
            putTag(txn);
            throw Abandon { 7 };
        });
        FAIL() << "no exception";
    } catch (const Abandon &abandon) {
        EXPECT_EQ(abandon.reason, 7);
    }
    tavoni::test::drainEvents();

    EXPECT_EQ(notes().count(), 0);
    EXPECT_EQ(tags().count(), 0);
    EXPECT_EQ(noteChanges.count + tagChanges.count, 0);
}

TEST_F(TransactionTest, EachChangedCollectionIsToldOnceAfterTheCommitOnALaterTurn)
{
    ChangeCounter noteChanges(notes().watch());
    ChangeCounter tagChanges(tags().watch());

    db->writeTxn([&](WriteTxn &txn) {
        putNote(txn, "a");
        putNote(txn, "b");
        // Id 1 is the note "a" from two lines above. Two puts and a removal make three changes,
        // yet only one notice follows.
        notes().remove(txn, 1);
        // Gives the event loop a turn while the transaction is still open, so a notice posted too
        // early would be counted here.
        tavoni::test::drainEvents();
        EXPECT_EQ(noteChanges.count, 0) << "told before the commit";
    });
    EXPECT_EQ(noteChanges.count, 0) << "told synchronously";
    tavoni::test::drainEvents();

    EXPECT_EQ(noteChanges.count, 1);
    EXPECT_EQ(tagChanges.count, 0);
}

TEST_F(TransactionTest, SilentTransactionsAndTransactionsThatChangeNoRowTellNobody)
{
    db->writeTxn([&](WriteTxn &txn) { putNote(txn, "a"); });
    // Attached after the first commit, so the notice for "a" is not counted.
    ChangeCounter noteChanges(notes().watch());

    db->writeTxn([&](WriteTxn &txn) { putNote(txn, "silent"); }, TxnOptions { .silent = true });
    db->writeTxn([&](WriteTxn &txn) {
        // None of these touches a row: the tags are empty, and no note has id 42 or the key
        // "none".
        tags().clear(txn);
        notes().remove(txn, 42);
        notes().query().where(eq(&NoteEntity::key, QStringLiteral("none"))).removeAll(txn);
    });
    tavoni::test::drainEvents();

    EXPECT_EQ(notes().count(), 2);
    EXPECT_EQ(noteChanges.count, 0);
}

TEST_F(TransactionTest, ReadsInsideAWriteSeeItsOwnWrites)
{
    db->writeTxn([&](WriteTxn &txn) {
        putNote(txn, "a");
        EXPECT_EQ(notes().count(), 1);
        EXPECT_TRUE(notes().query().where(eq(&NoteEntity::key, QStringLiteral("a"))).findFirst());
    });
}

TEST_F(TransactionTest, TokenOfAnotherDatabasesTransactionIsRefused)
{
    QTemporaryDir otherDir;
    auto other = Database::open(otherDir.path(), "default", { &NoteEntity::schema() });
    NoteEntity n = note("elsewhere");

    // The refusal is caught inside the body, so the other database's transaction ends normally.
    other->writeTxn([&](WriteTxn &otherTxn) { EXPECT_THROW(notes().put(otherTxn, n), WriteOutsideTxn); });

    EXPECT_EQ(notes().count(), 0);
}

TEST_F(TransactionTest, TransactionInsideATransactionIsRefusedAndUndoesTheOuterOne)
{
    // The inner call throws inside the outer body. The exception leaves that body too, which
    // undoes "a".
    EXPECT_THROW(db->writeTxn([&](WriteTxn &txn) {
        putNote(txn, "a");
        db->writeTxn([&](WriteTxn &inner) { putNote(inner, "b"); });
    }),
        NestedTxn);
    // Mixed nesting is refused in both directions, a read inside a write and a write inside a
    // read.
    EXPECT_THROW(db->writeTxn([&](WriteTxn &) { db->readTxn([] {}); }), NestedTxn);
    EXPECT_THROW(db->readTxn([&] { db->writeTxn([](WriteTxn &) {}); }), NestedTxn);

    EXPECT_EQ(notes().count(), 0);
    // The refused attempts must leave no transaction marked as running, or this one would count as
    // nested.
    db->writeTxn([&](WriteTxn &txn) { putNote(txn, "after"); });
    EXPECT_EQ(notes().count(), 1);
}

TEST_F(TransactionTest, ClearingCollectionsNamesEveryOneBeforeClearingAny)
{
    db->writeTxn([&](WriteTxn &txn) {
        putNote(txn, "a");
        putTag(txn);
    });

    try {
        db->writeTxn([&](WriteTxn &txn) { db->clearCollections(txn, { "Note", "Missing", "Tag" }); });
        FAIL() << "unknown collection accepted";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("열리지 않은 컬렉션: Missing"));
    }
    // The error left the body and undid its transaction, so "Note", listed ahead of the unknown
    // name, still has its row.
    EXPECT_EQ(notes().count(), 1);
    EXPECT_EQ(tags().count(), 1);

    db->writeTxn([&](WriteTxn &txn) { db->clearCollections(txn, { "Tag" }); });
    EXPECT_EQ(notes().count(), 1);
    EXPECT_EQ(tags().count(), 0);
}

TEST_F(TransactionTest, UseFromAnotherThreadIsFatalInEveryBuild)
{
    const auto onAnotherThread = [](const std::function<void()> &use) { std::thread(use).join(); };

    // EXPECT_DEATH runs the statement in a child process, so the abort does not end the test run.
    // Counting, writing and reading by id are tried separately, since each must notice the foreign
    // thread.
    EXPECT_DEATH(onAnotherThread([&] { notes().count(); }), "another thread");
    EXPECT_DEATH(onAnotherThread([&] { db->writeTxn([](WriteTxn &) {}); }), "another thread");
    EXPECT_DEATH(onAnotherThread([&] { notes().get(1); }), "another thread");
}

} // namespace
} // namespace tavoni::db::test
