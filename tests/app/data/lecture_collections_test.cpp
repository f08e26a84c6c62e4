/*
 * Checks the rules of the lecture and result collections: unique server ids, the cutoff for old
 * audio, exact text matching, and the two projections that list cached results. The database tests
 * store rows, keep the ids they got back and compare them with the ids a condition finds. The last
 * test needs no database, as it reads JSON texts from a row in memory.
 */
#include "tests/app/data/collections_fixture.h"

#include <QJsonArray>

namespace tavoni::test {
namespace {

using LectureCollectionsTest = CollectionsTest;

TEST_F(LectureCollectionsTest, ASecondRowForAServerIdIsRefusedAndUndoesItsWholeTransaction)
{
    const LectureEntity first = stored(lecture(QStringLiteral("t1")));

    // "t2" is accepted first, then the second "t1" throws. The exception leaves writeTxn and
    // undoes "t2" with it, so only the first row is found afterwards.
    EXPECT_THROW(database->writeTxn([&](db::WriteTxn &txn) {
        LectureEntity other = lecture(QStringLiteral("t2"));
        database->collection<LectureEntity>().put(txn, other);
        LectureEntity twin = lecture(QStringLiteral("t1"));
        database->collection<LectureEntity>().put(txn, twin);
    }),
        db::UniqueViolation);

    EXPECT_EQ(idsWhere(LectureQueries::serverIdAnyOf({ "t1", "t2" })), (std::vector<std::int64_t> { first.id }));

    // Uniqueness holds per collection: a result may carry the "t1" that a lecture already has.
    const LectureResultEntity cached = stored(result(QStringLiteral("t1")));
    EXPECT_THROW(stored(result(QStringLiteral("t1"))), db::UniqueViolation);
    EXPECT_EQ(idsWhere(LectureResultQueries::serverIdEqualTo("t1")), (std::vector<std::int64_t> { cached.id }));
}

TEST_F(LectureCollectionsTest, TheAudioSweepTakesOnlyLecturesPlayedStrictlyBeforeTheCutoff)
{
    const time::Instant cutoff = at(1000);
    auto played = [&](const QString &serverId, std::optional<time::Instant> when) {
        LectureEntity row = lecture(serverId);
        row.lastPlayedAt = when;
        return stored(row).id;
    };
    // Only at(999) is below the cutoff of at(1000); the equal time, the later time and the absent
    // one stay out.
    const std::int64_t before = played(QStringLiteral("before"), at(999));
    played(QStringLiteral("exactly"), cutoff);
    played(QStringLiteral("after"), at(1001));
    played(QStringLiteral("never"), std::nullopt);

    EXPECT_EQ(idsWhere(LectureQueries::lastPlayedAtIsNotNull() && LectureQueries::lastPlayedAtLessThan(cutoff)),
        (std::vector<std::int64_t> { before }));
    EXPECT_EQ(idsWhere(LectureQueries::lastPlayedAtLessThan(cutoff)), (std::vector<std::int64_t> { before }))
        << "a lecture never played must not be swept even without the not-null condition";
}

TEST_F(LectureCollectionsTest, TextConditionsCompareExactlyAndLocalDeletionHidesRows)
{
    // The two server ids differ only in case and both are stored, so the unique index tells case
    // apart too.
    LectureEntity failed = lecture(QStringLiteral("Task-1"));
    failed.status = QStringLiteral("failed");
    failed.folderId = QStringLiteral("f1");
    const std::int64_t failedId = stored(failed).id;
    LectureEntity removed = lecture(QStringLiteral("task-1"));
    removed.localDeletedAt = at(5);
    const std::int64_t removedId = stored(removed).id;

    struct Case
    {
        const char *name;
        db::Condition<LectureEntity> condition;
        std::vector<std::int64_t> ids;
    };
    // The locally deleted row is still found by its server id; it takes localDeletedAtIsNull to
    // leave it out. An empty list in serverIdAnyOf matches no row, not every row.
    const std::vector<Case> cases {
        { "status", LectureQueries::statusEqualTo("failed"), { failedId } },
        { "status case", LectureQueries::statusEqualTo("Failed"), {} },
        { "folder", LectureQueries::folderIdEqualTo("f1"), { failedId } },
        { "folder case", LectureQueries::folderIdEqualTo("F1"), {} },
        { "server id", LectureQueries::serverIdEqualTo("task-1"), { removedId } },
        { "unknown server id", LectureQueries::serverIdEqualTo("task-2"), {} },
        { "any of", LectureQueries::serverIdAnyOf({ "Task-1", "task-1", "x" }), { failedId, removedId } },
        { "any of none", LectureQueries::serverIdAnyOf({}), {} },
        { "not deleted", LectureQueries::localDeletedAtIsNull(), { failedId } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsWhere(c.condition), c.ids);
    }
}

TEST_F(LectureCollectionsTest, TheTwoResultProjectionsPairUpByPositionAndSkipLecturesWithoutResult)
{
    // Stored as b, a, z but asked as a, b, c, the answer is b, a. It keeps the stored order, drops
    // z, which was not asked for, and leaves no gap for c, which has no result.
    stored(result(QStringLiteral("b"), at(20)));
    stored(result(QStringLiteral("a")));
    stored(result(QStringLiteral("z"), at(30)));
    const QStringList asked { "a", "b", "c" };

    const std::vector<CachedResultStamp> stamps = LectureResultQueries::cachedResultStamps(*database, asked);

    ASSERT_EQ(stamps.size(), 2u);
    EXPECT_EQ(stamps[0].serverId, "b");
    EXPECT_EQ(stamps[0].notesUpdatedAt, at(20));
    EXPECT_EQ(stamps[1].serverId, "a");
    EXPECT_EQ(stamps[1].notesUpdatedAt, std::nullopt);
    // Same order as the stamps, so entry i of one list belongs to entry i of the other.
    EXPECT_EQ(LectureResultQueries::cachedServerIds(*database, asked), (QStringList { "b", "a" }));
    EXPECT_TRUE(LectureResultQueries::cachedResultStamps(*database, {}).empty());
}

TEST(LectureResultTextsTest, EmbeddedJsonReadsLeniently)
{
    struct Case
    {
        QString script;
        QString suggested;
        bool complete;
        QStringList questions;
    };
    // A script is complete when its segments array has an entry; an empty array, an object in its
    // place or cut-off text is not. Of the questions only texts are kept, so ["왜?",3,null] gives
    // one.
    const std::vector<Case> cases {
        { R"({"segments":[{"text":"안녕"}]})", R"(["왜?","어떻게?"])", true, { "왜?", "어떻게?" } },
        { R"({"segments":[]})", R"(["왜?",3,null])", false, { "왜?" } },
        { R"({"segments":{"text":"x"}})", R"({"q":"왜?"})", false, {} },
        { R"({"segments":[)", QString(), false, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        LectureResultEntity row = result(QStringLiteral("t1"));
        row.scriptSegmentsJson = c.script;
        row.suggestedQuestionsJson = c.suggested;
        EXPECT_EQ(row.isComplete(), c.complete);
        EXPECT_EQ(row.suggestedQuestions(), c.questions);
    }
    LectureResultEntity row = result(QStringLiteral("t1"));
    row.sectionsTreeJson = R"({"sections":[{"title":"1장"},{"title":"2장"}]})";
    // Boxes are a bare array, while sections sit under a key of an object.
    row.boxesJson = R"([{"kind":"key"}])";
    EXPECT_EQ(row.sections().size(), 2);
    EXPECT_EQ(row.boxes().size(), 1);
}

} // namespace
} // namespace tavoni::test
