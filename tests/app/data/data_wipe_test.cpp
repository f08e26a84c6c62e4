#include "tests/app/data/local_database_fixture.h"

#include "app/data/user_profile_entity.h"

#include <stdexcept>

namespace tavoni::test {
namespace {

/// An open local database holding rows in the account's and the media collections, and wipe hooks that note their
/// turn and how many lectures the database held at that moment.
class DataWipeTest : public LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        seed();
        LocalDataWipeService::setChatStoreHooks([this] { note(QStringLiteral("reset")); },
            [this]() -> QCoro::Task<void> {
                note(QStringLiteral("flush"));
                if (flushFails)
                    throw std::runtime_error("flush failed");
                co_return;
            });
        LocalDataWipeService::setBookCacheHook([this]() -> QCoro::Task<void> {
            note(QStringLiteral("book caches"));
            co_return;
        });
    }

    void seed()
    {
        stored(category(QStringLiteral("c1")));
        stored(folder(QStringLiteral("f1")));
        stored(lecture(QStringLiteral("t1")));
        stored(result(QStringLiteral("t1")));
        stored(job(QStringLiteral("media_1")));
        stored(asset(QStringLiteral("a1"), QStringLiteral("/data/audio_assets/a1/capture.aac")));
        stored(link(QStringLiteral("a1"), QString(MediaAssetLinkKind::job), QStringLiteral("media_1")));
        UserProfileEntity profile;
        profile.name = QStringLiteral("학생");
        profile.email = QStringLiteral("student@example.com");
        stored(profile);
    }

    void note(const QString &hook)
    {
        turns.append(hook);
        const db::Database *database = LocalDatabase::tryInstance();
        lecturesSeen.push_back(database ? database->collection<LectureEntity>().count() : -1);
    }

    bool syncedCollectionsKept() const
    {
        return count<CategoryEntity>() == 1 && count<FolderEntity>() == 1 && count<LectureEntity>() == 1
            && count<LectureResultEntity>() == 1;
    }
    bool userCollectionsKept() const { return syncedCollectionsKept() && count<UserProfileEntity>() == 1; }
    bool mediaCollectionsKept() const
    {
        return count<MediaUploadJobEntity>() == 1 && count<MediaAssetEntity>() == 1
            && count<MediaAssetLinkEntity>() == 1;
    }

    QStringList turns;
    std::vector<std::int64_t> lecturesSeen;
    bool flushFails = false;
};

TEST_F(DataWipeTest, HooksRunInOrderBeforeTheClearWhichKeepsOnlyTheMediaCollections)
{
    await(LocalDataWipeService::clearUserCollections());

    EXPECT_EQ(turns, (QStringList { "reset", "flush", "book caches" }));
    EXPECT_EQ(lecturesSeen, (std::vector<std::int64_t> { 1, 1, 1 }));
    EXPECT_EQ(count<UserProfileEntity>(), 0);
    EXPECT_EQ(count<CategoryEntity>(), 0);
    EXPECT_EQ(count<FolderEntity>(), 0);
    EXPECT_EQ(count<LectureEntity>(), 0);
    EXPECT_EQ(count<LectureResultEntity>(), 0);
    EXPECT_TRUE(mediaCollectionsKept());
}

TEST_F(DataWipeTest, AFailingHookStopsTheWipeBeforeAnythingIsCleared)
{
    flushFails = true;

    EXPECT_THROW(await(LocalDataWipeService::clearUserCollections()), std::runtime_error);

    EXPECT_EQ(turns, (QStringList { "reset", "flush" }));
    EXPECT_TRUE(userCollectionsKept());
}

TEST_F(DataWipeTest, WithoutAnOpenDatabaseTheHooksRunAndTheWipeFails)
{
    LocalDatabase::replaceForTests();

    EXPECT_THROW(await(LocalDataWipeService::clearUserCollections()), db::NotOpen);

    EXPECT_EQ(turns, (QStringList { "reset", "flush", "book caches" }));
}

TEST_F(DataWipeTest, ACollectionTheDatabaseLacksFailsTheWipeAndClearsNothing)
{
    std::vector<const db::CollectionSchema *> withoutProfiles;
    for (const db::CollectionSchema *schema : allCollectionSchemas()) {
        if (schema != &userProfileEntitySchema())
            withoutProfiles.push_back(schema);
    }
    LocalDatabase::replaceForTests();
    LocalDatabase::replaceForTests(db::Database::open(dataRoot(), LocalDatabase::name, withoutProfiles));

    try {
        await(LocalDataWipeService::clearUserCollections());
        FAIL() << "wiped a database without the profile collection";
    } catch (const db::StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("열리지 않은 컬렉션: UserProfileEntity"));
    }
    EXPECT_TRUE(syncedCollectionsKept());
    EXPECT_TRUE(mediaCollectionsKept());
}

} // namespace
} // namespace tavoni::test
