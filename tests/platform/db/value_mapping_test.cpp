/*
 * Stores items and reads them back to show which values survive unchanged, which turn into
 * "nothing", and which stored bytes are refused. The round trips go through put and get on one
 * open database. The last test closes the file and plants bad text from outside, since the
 * entity's own fields could not produce it.
 */
#include "tests/platform/db/db_test_support.h"

#include <cmath>
#include <limits>

namespace tavoni::db::test {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

struct RoundTrip
{
    const char *name;
    ItemEntity item;
};

std::vector<RoundTrip> roundTrips()
{
    ItemEntity everyValue;
    everyValue.text = QStringLiteral("Abc 가나 🎓 \"quoted\" 'single'");
    everyValue.count = 42;
    everyValue.ratio = 0.25;
    everyValue.at = time::Instant { 1700000000123456 };
    everyValue.flag = true;
    // The last number is 2^53 + 1, which a double cannot hold, so a list that passed through
    // floating point would come back changed.
    everyValue.numbers = { 1, -2, kMax, kAutoId, 9007199254740993 };
    // Commas, quotes and an empty string would expose a list that was stored by plain joining.
    everyValue.words = { "a", "b,c", "\"q\"", "가", "" };
    everyValue.maybeText = "x";
    // Zero, false and an empty list are present values, so they must not come back as missing.
    everyValue.maybeCount = 0;
    everyValue.maybeRatio = -1.5;
    everyValue.maybeAt = time::Instant { -1 };
    everyValue.maybeFlag = false;
    everyValue.maybeNumbers = QList<qint64> {};
    everyValue.maybeWords = QStringList { "" };

    ItemEntity edges;
    edges.text = QStringLiteral("\uFEFFstarts with a byte-order mark");
    edges.count = kAutoId;
    edges.at = time::Instant { -62135596800000000 };
    edges.maybeText = "";
    edges.maybeFlag = true;
    edges.maybeCount = kMax;

    ItemEntity nothing;

    return { { "every value", everyValue }, { "edges", edges }, { "nothing optional", nothing } };
}

TEST_F(DbTest, EveryTypeReadsBackWhatWasStored)
{
    auto db = open({ &ItemEntity::schema() });
    auto items = db->collection<ItemEntity>();
    // A copy, because put writes the new id into the item, and both the get and the comparison
    // need that id.
    for (RoundTrip c : roundTrips()) {
        SCOPED_TRACE(c.name);
        db->writeTxn([&](WriteTxn &txn) { items.put(txn, c.item); });

        EXPECT_EQ(items.get(c.item.id), c.item);
    }
}

TEST_F(DbTest, MarkerAndNotANumberAreStoredAsNothing)
{
    auto db = open({ &ItemEntity::schema() });
    auto items = db->collection<ItemEntity>();
    ItemEntity item;
    item.ratio = std::numeric_limits<double>::quiet_NaN();
    item.maybeRatio = std::numeric_limits<double>::quiet_NaN();
    // Inside an optional the marker counts as missing. In the list of numbers above, the same
    // value is kept as it is.
    item.maybeCount = kAutoId;
    db->writeTxn([&](WriteTxn &txn) { items.put(txn, item); });

    const auto stored = items.get(item.id);

    EXPECT_TRUE(std::isnan(stored->ratio));
    EXPECT_EQ(stored->maybeRatio, std::nullopt);
    EXPECT_EQ(stored->maybeCount, std::nullopt);
    // The isNull conditions show that the columns hold NULL itself, not a marker that is merely
    // translated on reading.
    EXPECT_EQ(items.query().where(isNull(&ItemEntity::maybeCount) && isNull(&ItemEntity::ratio)).count(), 1);
}

TEST_F(DbTest, StoredTextThatIsNotUtf8FailsToReadInsteadOfBeingRepaired)
{
    std::int64_t id = 0;
    {
        auto db = open({ &ItemEntity::schema() });
        ItemEntity item;
        id = db->writeTxn([&](WriteTxn &txn) { return db->collection<ItemEntity>().put(txn, item); });
    }
    // The byte ff never occurs in UTF-8, and the cast changes the type without checking the bytes.
    rawQuery(dbPath(), "UPDATE Item SET text = CAST(x'ff41' AS TEXT)");
    auto db = open({ &ItemEntity::schema() });

    EXPECT_THROW(db->collection<ItemEntity>().get(id), StorageError);
}

} // namespace
} // namespace tavoni::db::test
