/*
 * Exercises a collection through real transactions on a fresh database per test: how ids are
 * assigned, what put, get and remove do, and how unique and replacing indexes react to a key
 * already taken. Writes go through writeTxn, and a throw that leaves its callback undoes the
 * transaction. Several expectations rest on put writing the new id back into the entity, which
 * makes a later put of that entity address the same row.
 */
#include "tests/platform/db/db_test_support.h"

#include "tests/support/event_loop.h"

namespace tavoni::db::test {
namespace {

// The database is a member of the derived class, so it is destroyed before the temporary folder
// held by DbTest.
class CollectionTest : public DbTest
{
protected:
    void SetUp() override { db = open(); }

    // Takes the entity by reference so that the caller sees the id that put assigns.
    std::int64_t store(NoteEntity &n)
    {
        return db->writeTxn([&](WriteTxn &txn) { return notes().put(txn, n); });
    }
    Collection<NoteEntity> notes() { return db->collection<NoteEntity>(); }
    QStringList keys()
    {
        QStringList result;
        for (const NoteEntity &n : notes().query().findAll())
            result << *n.key;
        return result;
    }

    std::unique_ptr<Database> db;
};

TEST_F(CollectionTest, NewIdsAscendAreWrittenBackAndAreNeverReused)
{
    std::vector<NoteEntity> batch { note("a"), note("b"), note("c") };
    const auto ids = db->writeTxn([&](WriteTxn &txn) { return notes().putAll(txn, batch); });
    EXPECT_EQ(ids, (std::vector<std::int64_t> { 1, 2, 3 }));
    EXPECT_EQ(batch[2].id, 3);

    // Row 3 has the highest id, so taking the highest stored id plus one would hand out 3 again.
    db->writeTxn([&](WriteTxn &txn) { notes().remove(txn, 3); });
    NoteEntity d = note("d");
    EXPECT_EQ(store(d), 4);

    // An empty collection must not restart at 1 either.
    db->writeTxn([&](WriteTxn &txn) { notes().clear(txn); });
    NoteEntity e = note("e");
    EXPECT_EQ(store(e), 5);

    // Ids are counted per collection: the first tag gets 1 although the notes have reached 5.
    TagEntity tag;
    db->writeTxn([&](WriteTxn &txn) { db->collection<TagEntity>().put(txn, tag); });
    EXPECT_EQ(tag.localId, 1);
}

TEST_F(CollectionTest, PutOfAStoredEntityOverwritesItsRow)
{
    NoteEntity a = note("a");
    const std::int64_t id = store(a);
    NoteEntity again = *notes().get(id);
    again.rank = 9;
    store(again);

    EXPECT_EQ(again.id, id);
    EXPECT_EQ(notes().count(), 1);
    EXPECT_EQ(notes().get(id)->rank, 9);
}

TEST_F(CollectionTest, EntityWhoseRowIsGoneIsStoredAgainUnderItsId)
{
    NoteEntity a = note("a");
    store(a);
    db->writeTxn([&](WriteTxn &txn) { notes().remove(txn, a.id); });

    // The entity still carries id 1 and is stored under it without using up a new id, so b gets 2.
    store(a);
    NoteEntity b = note("b");
    store(b);

    EXPECT_EQ(notes().get(1)->key, "a");
    EXPECT_EQ(b.id, 2);
}

TEST_F(CollectionTest, IdOfARolledBackInsertIsNotHandedOutAgain)
{
    NoteEntity a = note("a");
    EXPECT_THROW(db->writeTxn([&](WriteTxn &txn) {
        notes().put(txn, a);
        throw std::runtime_error("abandoned");
    }),
        std::runtime_error);
    // Rollback removes the row, but the entity outside the transaction keeps its id. If b were
    // given the same one, storing a afterwards would overwrite b.
    NoteEntity b = note("b");
    store(b);
    store(a);

    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(keys(), (QStringList { "a", "b" }));
}

TEST_F(CollectionTest, GetAllAnswersInTheOrderOfTheIds)
{
    std::vector<NoteEntity> batch { note("a"), note("b"), note("c") };
    db->writeTxn([&](WriteTxn &txn) { notes().putAll(txn, batch); });

    // The answer has one slot per requested id, in the order asked, and an empty one for 99, which
    // has no row.
    const auto rows = notes().getAll({ 3, 99, 1 });

    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->key, "c");
    EXPECT_FALSE(rows[1]);
    EXPECT_EQ(rows[2]->key, "a");
}

TEST_F(CollectionTest, RemoveAllByIdsRemovesOnlyRowsThatExist)
{
    std::vector<NoteEntity> batch { note("a"), note("b"), note("c") };
    db->writeTxn([&](WriteTxn &txn) { notes().putAll(txn, batch); });

    EXPECT_EQ(db->writeTxn([&](WriteTxn &txn) { return notes().removeAll(txn, { 1, 3, 42 }); }), 2);
    EXPECT_EQ(db->writeTxn([&](WriteTxn &txn) { return notes().removeAll(txn, {}); }), 0);
    EXPECT_EQ(keys(), QStringList { "b" });
}

TEST_F(CollectionTest, UniqueIndexRefusesASecondRowAndTheWholeTransactionIsUndone)
{
    try {
        db->writeTxn([&](WriteTxn &txn) {
            // The tag and the first note are valid writes, there to show that they vanish together
            // with the refused one.
            TagEntity tag;
            db->collection<TagEntity>().put(txn, tag);
            NoteEntity first = note("k", "o", 1);
            notes().put(txn, first);
            // The slots differ, so the pair of owner and slot does not collide and only the unique
            // key can refuse this row.
            NoteEntity second = note("k", "o", 2);
            notes().put(txn, second);
        });
        FAIL() << "second key accepted";
    } catch (const UniqueViolation &violation) {
        EXPECT_EQ(violation.collection(), "Note");
        EXPECT_EQ(violation.index(), "key");
    }

    EXPECT_EQ(notes().count(), 0);
    EXPECT_EQ(db->collection<TagEntity>().count(), 0);
}

TEST_F(CollectionTest, ReplaceIndexDeletesTheOtherRowHoldingTheKey)
{
    NoteEntity old = note("old", "o", 1);
    NoteEntity neighbour = note("neighbour", "o", 2);
    store(old);
    store(neighbour);
    // Watching starts after the two setup rows are stored. The delete and the insert of the
    // replacement share one transaction and must give one signal.
    ChangeCounter changes(notes().watch());

    NoteEntity replacement = note("new", "o", 1);
    store(replacement);
    tavoni::test::drainEvents();

    EXPECT_FALSE(notes().get(old.id));
    EXPECT_GT(replacement.id, neighbour.id);
    EXPECT_EQ(keys(), (QStringList { "neighbour", "new" }));
    EXPECT_EQ(changes.count, 1);

    // The row now holds the pair of owner and slot itself, and storing it again must not treat
    // that as a conflict.
    store(replacement);
    EXPECT_EQ(keys(), (QStringList { "neighbour", "new" }));
}

TEST_F(CollectionTest, UnassignedMustAssignFieldIsRefusedBeforeAnythingIsWritten)
{
    db->writeTxn([&](WriteTxn &txn) {
        std::vector<NoteEntity> batch { note("a"), NoteEntity {} };
        // The exception is caught inside the transaction, so no rollback hides a partial write:
        // the zero count below shows that putAll wrote nothing, not even the valid first note.
        try {
            notes().putAll(txn, batch);
            FAIL() << "unassigned key accepted";
        } catch (const MissingRequired &missing) {
            EXPECT_EQ(missing.collection(), "Note");
            EXPECT_EQ(missing.property(), "key");
        }
        EXPECT_EQ(batch[0].id, kAutoId);
    });

    EXPECT_EQ(notes().count(), 0);
}

TEST_F(CollectionTest, UniqueIndexFindsAndRemovesTheRowOfAKey)
{
    NoteEntity a = note("a", "o", 1);
    NoteEntity b = note("b", "o", 2);
    store(a);
    store(b);

    EXPECT_EQ(notes().getByIndex("owner_slot", "o", 2)->key, "b");
    EXPECT_EQ(notes().getByIndex("key", QStringLiteral("a"))->id, a.id);
    // Text in a key is matched with regard to case.
    EXPECT_FALSE(notes().getByIndex("owner_slot", "O", 2));
    EXPECT_TRUE(db->writeTxn([&](WriteTxn &txn) { return notes().removeByIndex(txn, "owner_slot", "o", 1); }));
    EXPECT_FALSE(db->writeTxn([&](WriteTxn &txn) { return notes().removeByIndex(txn, "owner_slot", "o", 1); }));
    EXPECT_EQ(keys(), QStringList { "b" });

    // Refused in turn: an index that is not unique, text given for an integer column, and one
    // value for an index of two columns.
    EXPECT_THROW(notes().getByIndex("tag", "x"), std::invalid_argument);
    EXPECT_THROW(notes().getByIndex("owner_slot", "o", "2"), std::invalid_argument);
    EXPECT_THROW(notes().getByIndex("owner_slot", "o"), std::invalid_argument);
}

} // namespace
} // namespace tavoni::db::test
