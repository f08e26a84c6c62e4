/*
 * Checks how media assets and their links are stored and looked up, and how the deletion manifest
 * is turned into text and back. The collection tests store rows through the shared fixture and
 * then count them or query their ids, so a refused write shows up as rows that are not there. Two
 * kinds of uniqueness are covered: an asset's id and file path, and a link's owner, kind and
 * reference. The key and manifest tests need no database and compare plain values.
 */
#include "tests/app/data/collections_fixture.h"

namespace tavoni::test {
namespace {

using MediaAssetCollectionsTest = CollectionsTest;

const QString kCapture = QStringLiteral("/home/u/Documents/audio_assets/a1/capture.aac");

TEST_F(MediaAssetCollectionsTest, AnAssetIdOrFileAlreadyRegisteredIsRefusedWithItsWholeTransaction)
{
    // The only asset that may remain. Both cases below collide with it, one by path and one by id.
    const MediaAssetEntity first = stored(asset(QStringLiteral("a1"), kCapture));

    struct Case
    {
        const char *name;
        MediaAssetEntity second;
    };
    const std::vector<Case> cases {
        { "same file", asset(QStringLiteral("a2"), kCapture) },
        { "same asset id", asset(QStringLiteral("a1"), QStringLiteral("/home/u/Documents/audio/old.m4a")) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(database->writeTxn([&](db::WriteTxn &txn) {
            // The link is valid and goes in first, so there is something to roll back when the
            // asset after it is refused.
            MediaAssetLinkEntity use = link(first.assetId, QString(MediaAssetLinkKind::lecture), "t9");
            database->collection<MediaAssetLinkEntity>().put(txn, use);
            MediaAssetEntity second = c.second;
            database->collection<MediaAssetEntity>().put(txn, second);
        }),
            db::UniqueViolation);
        // One asset and no link: the refused asset took the link written before it down as well.
        // It also means the second case starts from the same state as the first.
        EXPECT_EQ(count<MediaAssetEntity>(), 1);
        EXPECT_EQ(count<MediaAssetLinkEntity>(), 0);
    }
}

TEST_F(MediaAssetCollectionsTest, OneUseHasOneAssetWhicheverAssetASecondLinkNames)
{
    stored(link(QStringLiteral("a1"), QString(MediaAssetLinkKind::lecture), QStringLiteral("t9")));

    // The asset id is not part of what makes a use unique. Lecture t9 already belongs to a1, so
    // naming a2 for it collides instead of adding a second asset.
    EXPECT_THROW(stored(link(QStringLiteral("a2"), QString(MediaAssetLinkKind::lecture), QStringLiteral("t9"))),
        db::UniqueViolation);
    // The same reference under another kind is a different use, so this one is accepted.
    stored(link(QStringLiteral("a1"), QString(MediaAssetLinkKind::job), QStringLiteral("t9")));

    EXPECT_EQ(idsWhere(MediaAssetLinkQueries::assetIdEqualTo("a1")).size(), 2u);
    EXPECT_EQ(idsWhere(MediaAssetLinkQueries::assetIdEqualTo("a2")).size(), 0u);
}

TEST(MediaAssetLinkKeyTest, TheKeyIsTheCompactJsonArrayOfOwnerKindAndReference)
{
    const QString key = MediaAssetLinkEntity::keyFor("u1", "lecture", "t9");
    EXPECT_EQ(key, R"(["u1","lecture","t9"])");
    // Brackets and commas take 4 characters and the quoted parts 4, 9 and 4, which makes 21; a
    // single space after a comma would break it.
    EXPECT_EQ(key.size(), 21);
    EXPECT_EQ(MediaAssetLinkEntity::keyFor("u\"1", "job", "경로\\1"), R"(["u\"1","job","경로\\1"])");
}

TEST_F(MediaAssetCollectionsTest, PathLookupsAreExact)
{
    MediaAssetEntity row = asset(QStringLiteral("a1"), kCapture);
    row.relativePath = QStringLiteral("audio_assets/a1/capture.aac");
    row.recoveredRelativePath = QStringLiteral("audio_assets/a1/capture.aac.recovered.aac");
    const std::int64_t id = stored(row).id;
    // A second asset of the same owner: the path and id lookups must not return it, while the
    // owner lookup at the end must count it.
    stored(asset(QStringLiteral("a2"), QStringLiteral("/home/u/Documents/audio/a2.m4a")));

    struct Case
    {
        const char *name;
        db::Condition<MediaAssetEntity> condition;
        bool finds;
    };
    // Each column is searched on its own and character by character. The recovered path is found
    // through its own column but not through relativePath, and a changed separator or letter case
    // finds nothing.
    const std::vector<Case> cases {
        { "relative", MediaAssetQueries::relativePathEqualTo("audio_assets/a1/capture.aac"), true },
        { "relative, other separator", MediaAssetQueries::relativePathEqualTo("audio_assets\\a1\\capture.aac"), false },
        { "relative, other case", MediaAssetQueries::relativePathEqualTo("Audio_assets/a1/capture.aac"), false },
        { "recovered", MediaAssetQueries::recoveredRelativePathEqualTo("audio_assets/a1/capture.aac.recovered.aac"),
            true },
        { "recovered as relative", MediaAssetQueries::relativePathEqualTo("audio_assets/a1/capture.aac.recovered.aac"),
            false },
        { "absolute", MediaAssetQueries::localPathEqualTo(kCapture), true },
        { "absolute, other case", MediaAssetQueries::localPathEqualTo(kCapture.toUpper()), false },
        { "identity", MediaAssetQueries::assetIdEqualTo("a1"), true },
        { "deleting", MediaAssetQueries::deletionStateEqualTo("deleting"), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsWhere(c.condition), c.finds ? std::vector<std::int64_t> { id } : std::vector<std::int64_t> {});
    }
    EXPECT_EQ(idsWhere(MediaAssetQueries::ownerUserIdEqualTo("u1")).size(), 2u);
}

TEST(DeletionManifestTest, TheJournalRoundTripsAndEntriesThatCannotBeMatchedAreLeftOut)
{
    // The times have 16 digits, too many for 32 bits but still below 2^53, so they stay exact even
    // if JSON handling passes them through a double. The second file has size 0, which is a valid
    // size and must survive.
    const QList<DeletionManifestFile> files {
        { QStringLiteral("audio_assets/a1/capture.aac"), 48'213, 1'714'555'800'123'456, 1'714'555'800'654'321 },
        { QStringLiteral("audio_assets/a1/capture.aac.capture.json"), 0, 1, 2 },
    };
    const QString text = encodeDeletionManifest(files);
    EXPECT_TRUE(text.startsWith(R"({"audio_assets/a1/capture.aac":{)")) << text.toStdString();
    EXPECT_EQ(decodeDeletionManifest(text), files);

    // Only "a" has three whole numbers. "b" gives its size as text, "c" as a fraction, and "d" is
    // not an object, so these are dropped without spoiling the rest.
    const auto partial = decodeDeletionManifest(R"({"a":{"size":1,"modified":2,"changed":3},)"
                                                R"("b":{"size":"1","modified":2,"changed":3},)"
                                                R"("c":{"size":1.5,"modified":2,"changed":3},"d":7})");
    ASSERT_TRUE(partial);
    EXPECT_EQ(*partial, (QList<DeletionManifestFile> { { "a", 1, 2, 3 } }));
    // A root that is not an object, or text that does not parse, gives no list at all, which
    // callers can tell apart from an empty one.
    EXPECT_EQ(decodeDeletionManifest("[1,2]"), std::nullopt);
    EXPECT_EQ(decodeDeletionManifest("{"), std::nullopt);
}

} // namespace
} // namespace tavoni::test
