/*
 * Checks that folders and categories accept several rows with one server id, that a removal by
 * server id takes them all, and that the default folder is found by its flag.
 */
#include "tests/app/data/collections_fixture.h"

namespace tavoni::test {
namespace {

using FolderCollectionsTest = CollectionsTest;

TEST_F(FolderCollectionsTest, RowsMayShareAServerIdAndAreDeletedTogether)
{
    stored(folder(QStringLiteral("f1")));
    stored(folder(QStringLiteral("f1")));
    const std::int64_t kept = stored(folder(QStringLiteral("f2"))).id;
    stored(category(QStringLiteral("c1")));
    stored(category(QStringLiteral("c1")));
    const std::int64_t keptCategory = stored(category(QStringLiteral("c2"))).id;

    // Both removals share one transaction. The id "c3" matches no row and is passed over, while
    // both "c1" rows go.
    database->writeTxn([&](db::WriteTxn &txn) {
        database->collection<FolderEntity>().query().where(FolderQueries::serverIdEqualTo("f1")).removeAll(txn);
        database->collection<CategoryEntity>()
            .query()
            .where(CategoryQueries::serverIdAnyOf({ "c1", "c3" }))
            .removeAll(txn);
    });

    EXPECT_EQ(idsWhere(FolderQueries::serverIdAnyOf({ "f1", "f2" })), (std::vector<std::int64_t> { kept }));
    EXPECT_EQ(idsWhere(CategoryQueries::serverIdEqualTo("c2")), (std::vector<std::int64_t> { keptCategory }));
    // Three categories were stored and two removed.
    EXPECT_EQ(count<CategoryEntity>(), 1);
}

TEST_F(FolderCollectionsTest, TheDefaultFolderIsFoundByItsFlag)
{
    stored(folder(QStringLiteral("f1")));
    stored(folder(QStringLiteral("inbox"), true));

    const auto found
        = database->collection<FolderEntity>().query().where(FolderQueries::isDefaultEqualTo(true)).findFirst();

    // ASSERT, because the next line reads through the optional.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->serverId, "inbox");
}

} // namespace
} // namespace tavoni::test
