/*
 * Checks the rows kept around quizzes: study checks, self-check attempts, wrong answers and quiz
 * sets. The small builders at the top fill in what a row needs, and each test stores several rows
 * that differ in one respect, then compares ids to see which were replaced, found or ordered
 * first. Study checks and attempts replace an earlier row with the same key, while wrong answers
 * and quiz sets are read back as ordered lists.
 */
#include "tests/app/data/collections_fixture.h"

#include "app/data/embedded_json.h"

#include <QJsonArray>

namespace tavoni::test {
namespace {

StudyCheckEntity studyCheck(const QString &lectureId, QList<qint64> indices)
{
    return StudyCheckEntity::of(lectureId, indices, std::nullopt);
}

SelfCheckAttemptEntity attempt(const QString &lectureId, const QString &checkKey, bool isCorrect)
{
    SelfCheckAttemptEntity row;
    row.lectureId = lectureId;
    row.checkKey = checkKey;
    row.isCorrect = isCorrect;
    return row;
}

// Leaving out createdAt gives an undated note, which the ordering test relies on.
WrongAnswerEntity note(const QString &lectureId, const QString &quizSessionId, std::int64_t questionIndex,
    std::optional<time::Instant> createdAt = std::nullopt)
{
    WrongAnswerEntity row;
    row.lectureId = lectureId;
    row.quizSessionId = quizSessionId;
    row.questionIndex = questionIndex;
    row.questionJson = QStringLiteral("{}");
    row.userAnswer = QStringLiteral("O");
    row.createdAt = createdAt;
    return row;
}

QuizSessionEntity quizSet(const QString &lectureId, const QString &sessionId, std::int64_t createdAt)
{
    QuizSessionEntity row;
    row.sessionId = sessionId;
    row.lectureId = lectureId;
    row.title = QStringLiteral("OX 퀴즈 #1");
    row.quizType = QStringLiteral("ox");
    row.difficulty = QStringLiteral("medium");
    row.status = QString(kQuizStatusReady);
    row.createdAt = at(createdAt);
    return row;
}

class QuizCollectionsTest : public CollectionsTest
{
};

TEST_F(QuizCollectionsTest, AStudyCheckStoredAgainForItsLectureTakesThePlaceOfTheStoredOne)
{
    const std::int64_t first = stored(studyCheck(QStringLiteral("L1"), { 1 })).id;
    const std::int64_t other = stored(studyCheck(QStringLiteral("L2"), { 4 })).id;
    // A second check for L1 replaces the first instead of failing. The new row gets a new id, so
    // an id kept from before the replacement no longer leads to the check.
    const std::int64_t second = stored(studyCheck(QStringLiteral("L1"), { 0, 2 })).id;

    EXPECT_NE(second, first);
    EXPECT_EQ(count<StudyCheckEntity>(), 2);
    const auto row = StudyCheckQueries::ofLecture(*database, QStringLiteral("L1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->id, second);
    // The indices are { 0, 2 } and not { 0, 1, 2 }: the new row replaces the old one whole, with
    // no merging.
    EXPECT_EQ(row->checkedIndices, (QList<qint64> { 0, 2 }));
    EXPECT_EQ(StudyCheckQueries::ofLecture(*database, QStringLiteral("L2"))->id, other);

    const std::int64_t deleted = database->writeTxn(
        [&](db::WriteTxn &txn) { return StudyCheckQueries::deleteOfLecture(*database, txn, QStringLiteral("L1")); });
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(StudyCheckQueries::ofLecture(*database, QStringLiteral("L1")));
    EXPECT_TRUE(StudyCheckQueries::ofLecture(*database, QStringLiteral("L2")));
}

TEST_F(QuizCollectionsTest, AStudyCheckOfKeepsItsOwnIndicesAndTheStamp)
{
    QList<qint64> indices { 3, 5 };
    const StudyCheckEntity stamped = StudyCheckEntity::of(QStringLiteral("L1"), indices, at(9));
    // The caller's list is changed after the entity was built. If the entity shared it, the checks
    // below would see { 1, 5, 8 } instead of { 3, 5 }.
    indices.append(8);
    indices[0] = 1;

    // Building an entity assigns no id; it gets one when it is stored.
    EXPECT_EQ(stamped.id, db::kAutoId);
    EXPECT_EQ(stamped.checkedIndices, (QList<qint64> { 3, 5 }));
    EXPECT_EQ(stored(stamped).updatedAt, at(9));
    const auto read = StudyCheckQueries::ofLecture(*database, QStringLiteral("L1"));
    EXPECT_EQ(read->updatedAt, at(9));
    EXPECT_EQ(read->checkedIndices, (QList<qint64> { 3, 5 }));
    // Without a stamp the field stays empty; the current time is not filled in.
    EXPECT_EQ(StudyCheckEntity::of(QStringLiteral("L2"), {}, std::nullopt).updatedAt, std::nullopt);
}

TEST_F(QuizCollectionsTest, ASelfCheckAttemptIsOneRowPerLectureAndKey)
{
    stored(attempt(QStringLiteral("L1"), QStringLiteral("k1"), false));
    const std::int64_t otherLecture = stored(attempt(QStringLiteral("L2"), QStringLiteral("k1"), false)).id;
    const std::int64_t otherKey = stored(attempt(QStringLiteral("L1"), QStringLiteral("k2"), false)).id;
    SelfCheckAttemptEntity again = attempt(QStringLiteral("L1"), QStringLiteral("k1"), true);
    again.localAt = at(5);
    // Has both the lecture and the key of the first attempt, so it takes that row's place. The two
    // rows stored in between share only one of them and stay.
    const std::int64_t replaced = stored(again).id;

    // Four rows were stored and one replaced another, which leaves three.
    EXPECT_EQ(count<SelfCheckAttemptEntity>(), 3);
    const auto found = SelfCheckAttemptQueries::ofQuestion(*database, QStringLiteral("L1"), QStringLiteral("k1"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, replaced);
    EXPECT_TRUE(found->isCorrect);
    EXPECT_EQ(found->localAt, at(5));
    // The replacement comes last because it has a newer id than otherKey, although its question
    // was the first one stored.
    EXPECT_EQ(idsOf(SelfCheckAttemptQueries::ofLecture(*database, QStringLiteral("L1"))),
        (std::vector<std::int64_t> { otherKey, replaced }));
    EXPECT_EQ(
        SelfCheckAttemptQueries::ofQuestion(*database, QStringLiteral("L2"), QStringLiteral("k1"))->id, otherLecture);
    // Keys are compared with letter case, so "K1" is not "k1".
    EXPECT_FALSE(SelfCheckAttemptQueries::ofQuestion(*database, QStringLiteral("L1"), QStringLiteral("K1")));
}

TEST_F(QuizCollectionsTest, WrongAnswersOfALectureReadUndatedFirstThenOldestFirst)
{
    // Stored out of order on purpose, so that the order of storing cannot pass for the order of
    // dates.
    const std::int64_t late = stored(note(QStringLiteral("L1"), QStringLiteral("s1"), 0, at(20))).id;
    const std::int64_t undatedA = stored(note(QStringLiteral("L1"), QStringLiteral("s1"), 1)).id;
    const std::int64_t early = stored(note(QStringLiteral("L1"), QStringLiteral("s1"), 2, at(10))).id;
    const std::int64_t tie = stored(note(QStringLiteral("L1"), QStringLiteral("s2"), 0, at(10))).id;
    const std::int64_t undatedB = stored(note(QStringLiteral("L1"), QStringLiteral("s2"), 1)).id;
    stored(note(QStringLiteral("L2"), QStringLiteral("s3"), 0));

    // Undated notes come first, then at(10) and at(20). Equal dates, and the undated notes among
    // themselves, keep the order in which they were stored: early before tie, undatedA before
    // undatedB.
    EXPECT_EQ(idsOf(WrongAnswerQueries::ofLecture(*database, QStringLiteral("L1"))),
        (std::vector<std::int64_t> { undatedA, undatedB, early, tie, late }));
}

TEST_F(QuizCollectionsTest, AWrongAnswerIsFoundByItsSetAndQuestion)
{
    stored(note(QStringLiteral("L1"), QStringLiteral("s1"), 0));
    // The neighbours each share one half of the lookup: the same set with question 0, and question
    // 3 in another set. Only this row matches both.
    const std::int64_t wanted = stored(note(QStringLiteral("L1"), QStringLiteral("s1"), 3)).id;
    stored(note(QStringLiteral("L1"), QStringLiteral("s2"), 3));

    EXPECT_EQ(WrongAnswerQueries::ofQuestion(*database, QStringLiteral("s1"), 3)->id, wanted);
    EXPECT_FALSE(WrongAnswerQueries::ofQuestion(*database, QStringLiteral("s1"), 2));
}

TEST_F(QuizCollectionsTest, LecturesWithNotesAreThoseOfTheListThatHaveAny)
{
    stored(note(QStringLiteral("L1"), QStringLiteral("s1"), 0));
    stored(note(QStringLiteral("L1"), QStringLiteral("s1"), 1));
    stored(note(QStringLiteral("L3"), QStringLiteral("s3"), 0));
    stored(note(QStringLiteral("L4"), QStringLiteral("s4"), 0));

    // L1 has two notes but appears once, L2 has none, and L4 has a note but was asked for as "l4",
    // which does not match.
    EXPECT_EQ(WrongAnswerQueries::lecturesWithNotes(*database,
                  { QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3"), QStringLiteral("l4") }),
        (QSet<QString> { QStringLiteral("L1"), QStringLiteral("L3") }));
    // An empty list asks about no lecture, so the answer is empty even though notes exist.
    EXPECT_TRUE(WrongAnswerQueries::lecturesWithNotes(*database, {}).isEmpty());
}

TEST_F(QuizCollectionsTest, QuizSetsOfALectureComeOldestFirstAndASetWithoutQuestionsStoresNone)
{
    QuizSessionEntity late = quizSet(QStringLiteral("L1"), QStringLiteral("q-late"), 20);
    // An empty array becomes no value at all, so a set without questions is stored without any
    // JSON text.
    late.questionsJson = jsonArrayOrNone(QJsonArray());
    // The later set is stored first, so the expected order can only come from createdAt.
    const std::int64_t lateId = stored(late).id;
    const std::int64_t earlyId = stored(quizSet(QStringLiteral("L1"), QStringLiteral("q-early"), 10)).id;
    stored(quizSet(QStringLiteral("L2"), QStringLiteral("q-other"), 0));

    const auto sets = QuizSessionQueries::ofLecture(*database, QStringLiteral("L1"));
    EXPECT_EQ(idsOf(sets), (std::vector<std::int64_t> { earlyId, lateId }));
    // Index 1 is the late set. Its column reads back as absent, and readJsonArray turns that into
    // an empty array, so readers need no special case.
    EXPECT_EQ(sets[1].questionsJson, std::nullopt);
    EXPECT_TRUE(readJsonArray(sets[1].questionsJson).isEmpty());
}

} // namespace
} // namespace tavoni::test
