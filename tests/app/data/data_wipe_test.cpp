/*
 * Checks that the wipe service empties the user collections, runs its registered hooks in order
 * and leaves the rows alone when a hook or a collection fails. A static table pairs each schema
 * with closures that put one row and count the rows; the fixture seeds the database from it and
 * the tests compare the counts afterwards. The hooks log their names and the lecture count of that
 * moment, which shows on which side of the clear each one ran. The closures look up the open
 * database when called, so the fixture has to initialize it before seeding.
 */
#include "tests/app/data/local_database_fixture.h"

#include "app/data/local_data_wipe_service.h"
#include "app/data/user_profile_entity.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace tavoni::test {
namespace {

/// One collection of the local database: a row to put in it, how many rows it holds, and whether the wipe keeps
/// them (the media rows carry their owner and go per account later).
struct SeededCollection
{
    // The address is the identity: the fixture and expectRows compare schema pointers, not names.
    const db::CollectionSchema *schema;
    std::function<void()> seed;
    std::function<std::int64_t()> count;
    bool keptByWipe = false;
};

enum class Wipe { clears, keeps };

// Hides the entity type in the two closures so that one vector can hold rows of different
// entities.
template<typename E> SeededCollection seededWith(E row, Wipe wipe = Wipe::clears)
{
    return { &E::schema(),
        [row]() mutable {
            // put writes the assigned id into the captured copy, hence mutable. The table is
            // static, so a later test in the same process puts the row with that id into its own
            // new database.
            db::Database &database = LocalDatabase::instance();
            database.writeTxn([&](db::WriteTxn &txn) { database.collection<E>().put(txn, row); });
        },
        [] { return LocalDatabase::instance().collection<E>().count(); }, wipe == Wipe::keeps };
}

/// A row in every collection the database declares; a collection added later without a row here fails the tests.
const std::vector<SeededCollection> &everyCollection()
{
    static const std::vector<SeededCollection> table = [] {
        ChatMessageEntity message;
        message.lectureId = QStringLiteral("t1");
        message.role = QStringLiteral("user");
        message.content = QStringLiteral("질문");
        message.createdAt = at(0);
        ChatConversationEntity conversation;
        conversation.conversationId = QStringLiteral("conv_1");
        conversation.lectureId = QStringLiteral("t1");
        QuizSessionEntity quiz;
        quiz.sessionId = QStringLiteral("quiz_1");
        quiz.lectureId = QStringLiteral("t1");
        quiz.title = QStringLiteral("OX 퀴즈 #1");
        quiz.quizType = QStringLiteral("ox");
        quiz.difficulty = QStringLiteral("medium");
        quiz.status = QString(kQuizStatusReady);
        quiz.createdAt = at(0);
        WrongAnswerEntity wrong;
        wrong.lectureId = QStringLiteral("t1");
        wrong.quizSessionId = QStringLiteral("quiz_1");
        wrong.questionIndex = 0;
        wrong.questionJson = QStringLiteral("{}");
        wrong.userAnswer = QStringLiteral("O");
        UserProfileEntity profile;
        profile.name = QStringLiteral("학생");
        profile.email = QStringLiteral("student@example.com");
        AudioPlayEventEntity played;
        played.taskId = QStringLiteral("t1");
        played.playedAt = at(0);
        played.source = QString(kPlaySourceStream);
        SelfCheckAttemptEntity attempt;
        attempt.lectureId = QStringLiteral("t1");
        attempt.checkKey = QStringLiteral("c1");
        attempt.isCorrect = true;
        BookManifestEntity manifest;
        manifest.lectureId = QStringLiteral("t1");
        manifest.manifestJson = QStringLiteral("{}");
        BookOverviewEntity overview;
        overview.lectureId = QStringLiteral("t1");
        overview.leadMd = QStringLiteral("요약");
        overview.partsJson = QStringLiteral("[]");
        overview.selfCheckJson = QStringLiteral("[]");
        BookChapterSummaryEntity chapter;
        chapter.lectureId = QStringLiteral("t1");
        chapter.chapterNo = 1;
        chapter.blocksJson = QStringLiteral("[]");
        // Eighteen rows, one per collection: the wipe keeps the three media rows (job, asset and
        // link) and clears the other fifteen.
        return std::vector<SeededCollection> {
            seededWith(category(QStringLiteral("c1"))),
            seededWith(folder(QStringLiteral("f1"))),
            seededWith(lecture(QStringLiteral("t1"))),
            seededWith(result(QStringLiteral("t1"))),
            seededWith(message),
            seededWith(conversation),
            seededWith(quiz),
            seededWith(wrong),
            seededWith(profile),
            seededWith(played),
            seededWith(job(QStringLiteral("media_1")), Wipe::keeps),
            seededWith(asset(QStringLiteral("a1"), QStringLiteral("/data/audio_assets/a1/capture.aac")), Wipe::keeps),
            seededWith(
                link(QStringLiteral("a1"), QString(MediaAssetLinkKind::job), QStringLiteral("media_1")), Wipe::keeps),
            seededWith(StudyCheckEntity::of(QStringLiteral("t1"), { 0, 2 }, std::nullopt)),
            seededWith(attempt),
            seededWith(manifest),
            seededWith(overview),
            seededWith(chapter),
        };
    }();
    return table;
}

/// An open local database holding one row in every collection, and wipe hooks that note their turn and how many
/// lectures the database held at that moment.
class DataWipeTest : public LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        // The base class empties the holder and points the data directory at this test's folder,
        // so it runs before the database is initialized.
        LocalDatabaseTest::SetUp();
        initialized();
        for (const db::CollectionSchema *schema : allCollectionSchemas()) {
            const bool seeded = std::any_of(everyCollection().begin(), everyCollection().end(),
                [&](const SeededCollection &c) { return c.schema == schema; });
            ASSERT_TRUE(seeded) << "no row for " << schema->name.toStdString();
        }
        for (const SeededCollection &collection : everyCollection()) {
            collection.seed();
            // A count of 1 also shows that the collection was empty before, which expectRows
            // relies on.
            ASSERT_EQ(collection.count(), 1) << collection.schema->name.toStdString();
        }
        // The three chat hooks go in as reset, flush and open; the book cache hook is set
        // separately but runs between flush and open.
        wipe.setChatStoreHooks([this] { note(QStringLiteral("reset")); },
            [this]() -> QCoro::Task<void> {
                note(QStringLiteral("flush"));
                if (flushFails)
                    throw std::runtime_error("flush failed");
                co_return;
            },
            [this] { note(QStringLiteral("open")); });
        wipe.setBookCacheHook([this]() -> QCoro::Task<void> {
            note(QStringLiteral("book caches"));
            co_return;
        });
    }

    void note(const QString &hook)
    {
        turns.append(hook);
        // The hooks also run with no database open, where instance() would throw; -1 marks that
        // case and cannot be a real count.
        const db::Database *database = LocalDatabase::tryInstance();
        lecturesSeen.push_back(database ? database->collection<LectureEntity>().count() : -1);
    }

    /// Checks that each collection holds its seeded row, or none when `wiped` and the wipe does not keep it.
    /// `skipped` is a collection the database at hand lacks.
    static void expectRows(bool wiped, const db::CollectionSchema *skipped = nullptr)
    {
        for (const SeededCollection &collection : everyCollection()) {
            if (collection.schema != skipped)
                EXPECT_EQ(collection.count(), !wiped || collection.keptByWipe ? 1 : 0)
                    << collection.schema->name.toStdString();
        }
    }

    LocalDataWipeService wipe;
    QStringList turns;
    std::vector<std::int64_t> lecturesSeen;
    bool flushFails = false;
};

TEST_F(DataWipeTest, HooksRunInOrderBeforeTheClearWhichKeepsOnlyTheMediaCollections)
{
    await(wipe.clearUserCollections());

    EXPECT_EQ(turns, (QStringList { "reset", "flush", "book caches", "open" }));
    // The first three hooks still see the seeded lecture and the last sees none, so the clear runs
    // between the book cache hook and open.
    EXPECT_EQ(lecturesSeen, (std::vector<std::int64_t> { 1, 1, 1, 0 }));
    expectRows(true);
}

TEST_F(DataWipeTest, EachServiceRunsOnlyTheHooksRegisteredOnIt)
{
    LocalDataWipeService other;
    other.setBookCacheHook([this]() -> QCoro::Task<void> {
        note(QStringLiteral("other book caches"));
        co_return;
    });

    // This wipe already clears the rows; the second one runs over emptied collections and still
    // calls its four hooks.
    await(other.clearUserCollections());
    await(wipe.clearUserCollections());

    EXPECT_EQ(turns, (QStringList { "other book caches", "reset", "flush", "book caches", "open" }));
    expectRows(true);
}

TEST_F(DataWipeTest, AFailingHookStopsTheWipeBeforeAnythingIsClearedAndStillReopensTheChatStore)
{
    flushFails = true;

    EXPECT_THROW(await(wipe.clearUserCollections()), std::runtime_error);

    // The throw skips the book cache hook and the clear, yet open still runs as the last step.
    EXPECT_EQ(turns, (QStringList { "reset", "flush", "open" }));
    expectRows(false);
}

TEST_F(DataWipeTest, WithoutAnOpenDatabaseTheHooksRunAndTheWipeFails)
{
    // Drops the database opened by the setup. The rows cannot be counted afterwards, because the
    // count closures call instance().
    LocalDatabase::replaceForTests();

    EXPECT_THROW(await(wipe.clearUserCollections()), db::NotOpen);

    EXPECT_EQ(turns, (QStringList { "reset", "flush", "book caches", "open" }));
}

TEST_F(DataWipeTest, ACollectionTheDatabaseLacksFailsTheWipeAndClearsNothing)
{
    std::vector<const db::CollectionSchema *> withoutProfiles;
    for (const db::CollectionSchema *schema : allCollectionSchemas()) {
        if (schema != &userProfileEntitySchema())
            withoutProfiles.push_back(schema);
    }
    // Emptied first, so the old database is let go before the same file is opened again; in a
    // single call the argument would be opened while the old one was still held.
    LocalDatabase::replaceForTests();
    LocalDatabase::replaceForTests(db::Database::open(dataRoot(), LocalDatabase::name, withoutProfiles));

    try {
        await(wipe.clearUserCollections());
        FAIL() << "wiped a database without the profile collection";
    } catch (const db::StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("열리지 않은 컬렉션: UserProfileEntity"));
    }
    // One absent collection has to leave the others whole: each still holds its seeded row, and
    // the profiles are skipped because this database does not hold them.
    expectRows(false, &userProfileEntitySchema());
}

} // namespace
} // namespace tavoni::test
