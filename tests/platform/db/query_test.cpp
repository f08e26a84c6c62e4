/*
 * Runs queries against five fixed rows and compares the keys that come back, in order, with the
 * ones expected. SetUp opens the database and stores the rows in one transaction, in the order of
 * the table below, so their ids run from 1 to 5 and tie-breaks by id can be read off it. The main
 * test builds each query once and runs it through findAll, count and findFirst, which must agree.
 * The others cover removal, projections and long value lists.
 */
#include "tests/platform/db/db_test_support.h"

#include <functional>

namespace tavoni::db::test {
namespace {

using N = NoteEntity;
using Build = std::function<void(Query<N> &)>;

const time::Instant t0 = time::Instant::fromSeconds(1700000000);

/// key owner slot tag      seenAt   rank
/// a   o     1    x        t0-1µs   3
/// b   o     2    -        -        1
/// c   p     1    y        t0       3
/// d   p     2    x        t0+1µs   1
/// e   p     3    Failed   t0+2µs   2
class QueryTest : public DbTest
{
protected:
    void SetUp() override
    {
        db = open();
        const auto row = [](const QString &key, const QString &owner, std::int64_t slot, std::optional<QString> tag,
                             std::optional<time::Instant> seenAt, std::int64_t rank) {
            N n = note(key, owner, slot);
            n.tag = std::move(tag);
            n.seenAt = seenAt;
            n.rank = rank;
            return n;
        };
        std::vector<N> rows { row("a", "o", 1, "x", t0 - time::Micros(1), 3),
            row("b", "o", 2, std::nullopt, std::nullopt, 1), row("c", "p", 1, "y", t0, 3),
            row("d", "p", 2, "x", t0 + time::Micros(1), 1), row("e", "p", 3, "Failed", t0 + time::Micros(2), 2) };
        // One putAll in list order gives "a" the id 1 and "e" the id 5; the expected orders rest
        // on that.
        db->writeTxn([&](WriteTxn &txn) { notes().putAll(txn, rows); });
    }

    Collection<N> notes() { return db->collection<N>(); }
    static QStringList keysOf(const std::vector<N> &rows)
    {
        QStringList keys;
        for (const N &n : rows)
            keys << *n.key;
        return keys;
    }

    std::unique_ptr<Database> db;
};

struct Case
{
    const char *name;
    Build build;
    QStringList keys;
};

TEST_F(QueryTest, ConditionsSortsDistinctAndLimitSelectTheExpectedRowsInOrder)
{
    // Distinct picks the lowest id for each value among the matching rows, and only then does the
    // sort apply. With b out for its missing tag, owner o keeps a and p keeps c; both have rank 3,
    // and descending ties go by descending id, giving c, a.
    const std::vector<Case> cases {
        { "every row, id order", [](Query<N> &) {}, { "a", "b", "c", "d", "e" } },
        { "text equality", [](Query<N> &q) { q.where(eq(&N::tag, "x")); }, { "a", "d" } },
        { "text equality is case-sensitive", [](Query<N> &q) { q.where(eq(&N::tag, "failed")); }, {} },
        { "integer equality", [](Query<N> &q) { q.where(eq(&N::slot, 2)); }, { "b", "d" } },
        { "any of values",
            [](Query<N> &q) {
                // "zz" matches no row and is passed over. The result follows the ids, not the
                // order of the list.
                q.where(anyOf(&N::key, { "e", "a", "zz" }));
            },
            { "a", "e" } },
        { "any of no values selects nothing", [](Query<N> &q) { q.where(anyOf(&N::key, QStringList {})); }, {} },
        { "missing value", [](Query<N> &q) { q.where(isNull(&N::tag)); }, { "b" } },
        { "before excludes the bound and missing dates", [](Query<N> &q) { q.where(lt(&N::seenAt, t0)); }, { "a" } },
        { "after excludes the bound", [](Query<N> &q) { q.where(gt(&N::seenAt, t0)); }, { "d", "e" } },
        { "or", [](Query<N> &q) { q.where(eq(&N::owner, "p") || isNull(&N::tag)); }, { "b", "c", "d", "e" } },
        { "group of alternatives",
            [](Query<N> &q) {
                // Tag x gives a and d, tag y gives c and rank 2 gives e; b, with no tag and rank
                // 1, meets none of them.
                q.where(anyOf({ eq(&N::tag, "x"), eq(&N::tag, "y"), eq(&N::rank, 2) }));
            },
            { "a", "c", "d", "e" } },
        { "all of",
            [](Query<N> &q) {
                // Owner o has a and b, slot 2 has b and d, so only b meets both.
                q.where(allOf({ eq(&N::owner, "o"), eq(&N::slot, 2) }));
            },
            { "b" } },
        { "not", [](Query<N> &q) { q.where(!eq(&N::owner, "o")); }, { "c", "d", "e" } },
        { "where twice means both", [](Query<N> &q) { q.where(eq(&N::owner, "p")).where(eq(&N::tag, "x")); }, { "d" } },
        { "ascending, ties by id", [](Query<N> &q) { q.sortBy(&N::rank); }, { "b", "d", "e", "a", "c" } },
        { "descending, ties by id descending", [](Query<N> &q) { q.sortByDesc(&N::rank); },
            { "c", "a", "e", "d", "b" } },
        { "missing values sort first", [](Query<N> &q) { q.sortBy(&N::seenAt); }, { "b", "a", "c", "d", "e" } },
        { "limit after sorting", [](Query<N> &q) { q.sortByDesc(&N::rank).limit(2); }, { "c", "a" } },
        { "one row per value, the first by id", [](Query<N> &q) { q.distinctBy(&N::tag); }, { "a", "b", "c", "e" } },
        { "distinct among matching rows, then sorted",
            [](Query<N> &q) { q.where(isNotNull(&N::tag)).distinctBy(&N::owner).sortByDesc(&N::rank); }, { "c", "a" } },
        { "values are bound, never spliced", [](Query<N> &q) { q.where(eq(&N::key, "a' OR '1'='1")); }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Query<N> query = notes().query();
        c.build(query);

        EXPECT_EQ(keysOf(query.findAll()), c.keys);
        // The count respects limit and distinct as well: the case limited to two rows counts 2,
        // not 5. Running the query does not use it up.
        EXPECT_EQ(query.count(), c.keys.size());
        const auto first = query.findFirst();
        // mid(0, 1) of an empty list is an empty list, so cases that select nothing need no branch
        // of their own.
        EXPECT_EQ(first ? QStringList { *first->key } : QStringList {}, c.keys.mid(0, 1));
    }
}

TEST_F(QueryTest, RemoveAllRemovesExactlyTheSelectedRows)
{
    // An empty list must select no row here; if the condition were dropped instead, this would
    // empty the collection.
    EXPECT_EQ(db->writeTxn([&](WriteTxn &txn) {
        return notes().query().where(anyOf(&N::key, std::vector<QString> {})).removeAll(txn);
    }),
        0);
    EXPECT_EQ(db->writeTxn([&](WriteTxn &txn) {
        // By descending rank the rows of p are c, e, d; the limit takes c and e, and d stays.
        return notes().query().where(eq(&N::owner, "p")).sortByDesc(&N::rank).limit(2).removeAll(txn);
    }),
        2);

    EXPECT_EQ(keysOf(notes().query().findAll()), (QStringList { "a", "b", "d" }));
}

TEST_F(QueryTest, ProjectionsFollowRowOrderAndDistinctValuesKeepFirstSeenOrder)
{
    using Tags = std::vector<std::optional<QString>>;

    EXPECT_EQ(notes().query().project(&N::tag), (Tags { "x", std::nullopt, "y", "x", "Failed" }));
    // Sorted by descending rank the tags read y, x, Failed, x, missing. The second x is dropped,
    // and the missing value counts as a value of its own.
    EXPECT_EQ(
        notes().query().sortByDesc(&N::rank).distinctValues(&N::tag), (Tags { "y", "x", "Failed", std::nullopt }));
    EXPECT_EQ(notes().query().where(eq(&N::owner, "o")).project(&N::id), (std::vector<std::int64_t> { 1, 2 }));
}

TEST_F(QueryTest, ProjectionsInOneReadTransactionPairUpByPosition)
{
    const QStringList wanted { "d", "zz", "b", "a" };
    // One read transaction gives both projections the same state of the data, so equal positions
    // belong to the same row.
    const auto [keys, dates] = db->readTxn([&] {
        const auto query = notes().query().where(anyOf(&N::key, wanted));
        return std::pair(query.project(&N::key), query.project(&N::seenAt));
    });

    // The rows come in id order, not in the order of the wanted keys, and "zz" leaves no gap.
    // Below, b's missing date still takes its place, which keeps the positions paired.
    ASSERT_EQ(keys, (std::vector<QString> { "a", "b", "d" }));
    EXPECT_EQ(dates,
        (std::vector<std::optional<time::Instant>> { t0 - time::Micros(1), std::nullopt, t0 + time::Micros(1) }));
}

TEST_F(QueryTest, AnyOfALongListFindsEveryRow)
{
    std::vector<N> many;
    QStringList keys;
    for (int i = 0; i < 1000; ++i) {
        keys << QStringLiteral("k%1").arg(i);
        many.push_back(note(keys.back(), "many", i));
    }
    db->writeTxn([&](WriteTxn &txn) { notes().putAll(txn, many); });
    keys << "absent";

    EXPECT_EQ(notes().query().where(anyOf(&N::key, keys)).count(), 1000);
    // Slots 1 and 999 each match one new row, and the fixture's a and c also have slot 1, which
    // makes 4. Nothing has slot 5000.
    EXPECT_EQ(notes().query().where(anyOf(&N::slot, std::vector<std::int64_t> { 1, 999, 5000 })).count(), 4);
}

} // namespace
} // namespace tavoni::db::test
