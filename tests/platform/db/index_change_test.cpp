/*
 * Reopens one database file under different declarations of the index "a" and shows which
 * declaration then rules. The entity template is instantiated once per layout, but each
 * instantiation names the collection "Doc", so builds that disagree about the index still address
 * the same rows. The table-driven test opens, closes and reopens a fresh folder, then probes the
 * resulting index by writing colliding rows. The deferred tests start from a file that already
 * holds two rows with the key "x" and ask for a unique index over them.
 */
#include "tests/platform/db/db_test_support.h"

namespace tavoni::db::test {
namespace {

/// How the one index "a" of the collection Doc is declared.
enum class Layout { None, Plain, UniqueA, UniqueAB };

std::vector<Index> indexesOf(Layout layout)
{
    switch (layout) {
    case Layout::None:
        return {};
    case Layout::Plain:
        return { index("a") };
    case Layout::UniqueA:
        return { uniqueIndex("a") };
    case Layout::UniqueAB:
        return { uniqueIndex("a", { "a", "b" }) };
    }
    return {};
}

/// The same collection as builds with different index declarations see it.
template<Layout L> struct DocEntity
{
    // Left at kAutoId, so putDoc adds a new row each time instead of replacing one, and only the
    // index can object to it.
    std::int64_t id = kAutoId;
    QString a;
    std::int64_t b = 0;

    static const Schema<DocEntity> &schema()
    {
        // Each L gets its own static, differing in the index list alone. docs() hands out its
        // address, which stays valid until the program ends.
        static const Schema<DocEntity> schema { "Doc", "id", &DocEntity::id,
            { field("a", &DocEntity::a), field("b", &DocEntity::b) }, indexesOf(L) };
        return schema;
    }
};

template<Layout L> const CollectionSchema *docs()
{
    return &DocEntity<L>::schema();
}

template<Layout L> void putDoc(Database &db, const QString &a, std::int64_t b)
{
    db.writeTxn([&](WriteTxn &txn) {
        DocEntity<L> doc;
        doc.a = a;
        doc.b = b;
        db.collection<DocEntity<L>>().put(txn, doc);
    });
}

/// Which of the puts (x,1), (x,2), (x,1) the database refuses as a second row with one key.
template<Layout L> std::vector<bool> refusedPuts(Database &db)
{
    std::vector<bool> refused;
    for (const auto &[a, b] : std::vector<std::pair<QString, std::int64_t>> { { "x", 1 }, { "x", 2 }, { "x", 1 } }) {
        // Each put has its own transaction, so a refused one leaves the earlier rows for the next
        // to collide with. Unique over a alone gives false, true, true; unique over (a, b) lets
        // (x,2) in and refuses only the repeated (x,1): false, false, true.
        try {
            putDoc<L>(db, a, b);
            refused.push_back(false);
        } catch (const UniqueViolation &violation) {
            // The two-part index is also named "a", so this check fits each layout that can refuse
            // a row.
            EXPECT_EQ(violation.index(), "a");
            refused.push_back(true);
        }
    }
    return refused;
}

using Refused = std::vector<bool>;

template<Layout Before, Layout After> Refused afterReopening(QTemporaryDir &dir)
{
    // The reset closes the file before the second open, which would otherwise find it in use. No
    // row is written under the old layout, so a new unique index has nothing to conflict with.
    Database::open(dir.path(), "default", { docs<Before>() }).reset();
    auto db = Database::open(dir.path(), "default", { docs<After>() });
    return refusedPuts<After>(*db);
}

TEST(IndexChangeTest, AnIndexWhoseDefinitionChangedIsMadeAgainWithTheNewOne)
{
    struct Case
    {
        const char *change;
        Refused (*reopen)(QTemporaryDir &);
        Refused refused;
    };
    const std::vector<Case> cases {
        { "new index", &afterReopening<Layout::None, Layout::UniqueA>, { false, true, true } },
        { "plain made unique", &afterReopening<Layout::Plain, Layout::UniqueA>, { false, true, true } },
        { "unique made plain", &afterReopening<Layout::UniqueA, Layout::Plain>, { false, false, false } },
        { "second part added", &afterReopening<Layout::UniqueA, Layout::UniqueAB>, { false, false, true } },
        { "second part dropped", &afterReopening<Layout::UniqueAB, Layout::UniqueA>, { false, true, true } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        QTemporaryDir dir;
        EXPECT_EQ(c.reopen(dir), c.refused);
    }
}

TEST_F(DbTest, ReopeningWithTheSameDeclarationsChangesNothingInTheFile)
{
    open().reset();
    // SQLite raises schema_version with each schema change, so even dropping an index and making
    // an identical one would show up here.
    const QString before = rawQuery(dbPath(), "PRAGMA schema_version");

    open().reset();

    EXPECT_EQ(rawQuery(dbPath(), "PRAGMA schema_version"), before);
}

class DeferredIndexTest : public DbTest
{
protected:
    /// A file of an earlier build whose plain index let two rows share the key "x".
    void SetUp() override
    {
        // The local handle closes the file when SetUp ends, leaving it free for the test's own
        // open.
        auto earlier = open({ docs<Layout::Plain>() });
        putDoc<Layout::Plain>(*earlier, "x", 1);
        putDoc<Layout::Plain>(*earlier, "x", 2);
    }

    std::unique_ptr<Database> openUnique(bool defer)
    {
        return open({ docs<Layout::UniqueA>() }, OpenOptions { .deferUniqueIndexes = defer });
    }
};

TEST_F(DeferredIndexTest, ADeferredUniqueIndexIsMadeOnceTheRowsThatBreakItAreGone)
{
    auto db = openUnique(true);
    auto collection = db->collection<DocEntity<Layout::UniqueA>>();
    ASSERT_EQ(collection.count(), 2);

    try {
        // The failure must leave the database usable: the same handle goes on to delete a row and
        // tries again.
        db->createDeferredIndexes();
        FAIL() << "made a unique index over a shared key";
    } catch (const UniqueViolation &violation) {
        EXPECT_EQ(violation.collection(), "Doc");
        EXPECT_EQ(violation.index(), "a");
    }
    db->writeTxn([&](WriteTxn &txn) {
        collection.query().where(eq(&DocEntity<Layout::UniqueA>::b, std::int64_t { 2 })).removeAll(txn);
    });
    db->createDeferredIndexes();

    // The row (x,1) is still there, so even the first put collides, unlike in a fresh file, and
    // the count stays at 1.
    EXPECT_EQ(refusedPuts<Layout::UniqueA>(*db), (Refused { true, true, true }));
    EXPECT_EQ(collection.count(), 1);
}

TEST_F(DeferredIndexTest, WithoutDeferringRowsThatBreakANewUniqueIndexFailTheOpenAndChangeNothing)
{
    // The failed open must also let go of the file, or the next one would be refused as a second
    // use of it.
    EXPECT_THROW(openUnique(false), UniqueViolation);

    auto db = open({ docs<Layout::Plain>() });
    EXPECT_EQ(db->collection<DocEntity<Layout::Plain>>().count(), 2);
    EXPECT_EQ(refusedPuts<Layout::Plain>(*db), (Refused { false, false, false }));
}

} // namespace
} // namespace tavoni::db::test
