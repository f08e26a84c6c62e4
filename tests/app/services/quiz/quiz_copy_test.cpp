/*
 * Exercises the device's copy of quiz sets, wrong-answer notes and self-check answers in the local
 * database. Tests put rows in as local changes, let a server list replace them, and compare what
 * can be read back. How much a server list may change depends on its options, on edits still
 * queued, on whether every item could be read and on whether the caller still wants the result.
 * The clock is moved by hand so that times can be compared exactly, and the ledger counts the
 * items that reading had to leave out.
 */
#include "app/data/quiz_session_entity.h"
#include "app/data/wrong_answer_entity.h"
#include "app/services/api/api_edit_request.h"
#include "app/services/library/queued_quiz_edits.h"
#include "app/services/quiz/quiz_copy.h"
#include "app/services/quiz/quiz_rows.h"
#include "app/services/session/purged_lectures.h"
#include "platform/time/clock.h"
#include "platform/time/iso8601.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/doubles/manual_clock.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QPointer>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using test::spinUntil;

const QString lecture = QStringLiteral("L1");
// Handed over where a write asks whether it is still wanted. A function that returns false makes
// the write do nothing, as a test below shows.
const auto always = [] { return true; };

QuizQuestion question(qint64 id, std::optional<qint64> itemNo = std::nullopt)
{
    QuizQuestion q;
    q.id = id;
    q.type = QStringLiteral("ox");
    q.question = QStringLiteral("문제 %1").arg(id);
    q.answer = QStringLiteral("O");
    q.correctAnswer = 0;
    q.itemNo = itemNo;
    return q;
}

// Without a server id the set stands for one that exists on this device alone. The default
// questions have the item numbers 1 and 2 at the positions 0 and 1.
QuizSession set(const QString &id, std::optional<QString> serverId, time::Instant createdAt,
    QList<QuizQuestion> items = { question(1, 1), question(2, 2) })
{
    QuizSession s;
    s.id = id;
    s.serverSessionId = std::move(serverId);
    s.lectureId = lecture;
    s.title = QStringLiteral("OX 퀴즈 #1");
    s.quizType = QStringLiteral("ox");
    s.createdAt = createdAt;
    s.items = std::move(items);
    return s;
}

// Shows id and key side by side, as they can differ. A set without a server id has its own id as
// key, which gives quiz_1|quiz_1.
QStringList keysOf(const QList<QuizSession> &sets)
{
    QStringList keys;
    for (const QuizSession &s : sets)
        keys.append(s.id + u'|' + s.key());
    return keys;
}

// Keeps the order of reading, so the tests check the order of the notes as well.
QStringList noteKeysOf(const QList<WrongAnswer> &notes)
{
    QStringList keys;
    for (const WrongAnswer &n : notes)
        keys.append(n.quizSessionId + u'/' + QString::number(n.questionIndex));
    return keys;
}

// Text that is not valid JSON comes out as an empty array, so a slip in a test's literal would
// look like an empty server list.
QJsonArray notesJson(const char *text)
{
    return QJsonDocument::fromJson(text).array();
}

// The request comes from the app's own builders, so the reading of the queue is tested against the
// paths and bodies they really make.
QueuedEdit queued(const ApiEditRequest &request)
{
    return { request.method, request.path, request.body, QStringLiteral("u1"), std::nullopt };
}

class QuizCopyTest : public test::LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        time::setClock(&clock);
    }
    // The clock is a member of this fixture, so the pointer to it is withdrawn before the fixture
    // goes away.
    void TearDown() override
    {
        time::setClock(nullptr);
        LocalDatabaseTest::TearDown();
    }

    // Records a wrong answer, which creates the note. The set itself need not be stored: some
    // tests use a set key that has no row.
    void givenNote(const QString &setKey, qint64 index)
    {
        copy.applySolveResult(
            false, lecture, index, question(index), setKey, always, QStringLiteral("1"), index, question(index));
    }

    time::ManualClock clock;
    // The guard and the ledger go into the copy's constructor, so they have to be declared before
    // it. The tests read the ledger that the copy counts into.
    KeyedRefreshGuard guard;
    ListParseLedger ledger;
    QuizCopy copy { guard, ledger };
};

TEST_F(QuizCopyTest, AServerSetTakesThePlaceOfTheDeviceRowOfTheSameKey)
{
    // Made on this device and since known to the server: the row still has its device id, but its
    // server id is the id the server's list uses.
    copy.saveSession(set(QStringLiteral("quiz_1700000000000"), QStringLiteral("qs_1"), clock.now()), always);
    copy.saveSession(set(QStringLiteral("quiz_1700000000500"), std::nullopt, clock.now() + 1s), always);

    // Deleting is not allowed here, and the device row goes all the same, because the server's row
    // takes its place. The second set has no counterpart in the list and stays.
    copy.replaceSessionsFromServer(lecture, { set(QStringLiteral("qs_1"), QStringLiteral("qs_1"), clock.now()) },
        always, { .allowDelete = false });

    EXPECT_EQ(keysOf(copy.getSessions(lecture)),
        (QStringList { QStringLiteral("qs_1|qs_1"), QStringLiteral("quiz_1700000000500|quiz_1700000000500") }));
}

TEST_F(QuizCopyTest, AListThatMayNotDeleteOrIsNotWantedChangesNothing)
{
    copy.saveSession(set(QStringLiteral("quiz_1"), std::nullopt, clock.now()), always);
    copy.replaceSessionsFromServer(lecture, {}, always, { .allowDelete = false });
    // The options would allow deleting, but the result is no longer wanted: qs_9 is not added and
    // quiz_1 is not removed.
    copy.replaceSessionsFromServer(
        lecture, { set(QStringLiteral("qs_9"), QStringLiteral("qs_9"), clock.now()) }, [] { return false; });
    EXPECT_EQ(keysOf(copy.getSessions(lecture)), QStringList { QStringLiteral("quiz_1|quiz_1") });

    // The same empty list with the default options does delete, even a set that was never given a
    // server id.
    copy.replaceSessionsFromServer(lecture, {}, always);
    EXPECT_TRUE(copy.getSessions(lecture).isEmpty());
}

TEST_F(QuizCopyTest, ARefreshKeepsSetsThatNoServerListCanName)
{
    // The two rows differ in the server id. A list without qs_old means that the server no longer
    // has it, whereas quiz_1 could not be in any list.
    copy.saveSession(set(QStringLiteral("quiz_1"), std::nullopt, clock.now()), always);
    copy.saveSession(set(QStringLiteral("qs_old"), QStringLiteral("qs_old"), clock.now()), always);
    copy.replaceSessionsFromServer(lecture, { set(QStringLiteral("qs_2"), QStringLiteral("qs_2"), clock.now()) },
        always, { .keepDeviceSets = true });
    EXPECT_EQ(keysOf(copy.getSessions(lecture)),
        (QStringList { QStringLiteral("quiz_1|quiz_1"), QStringLiteral("qs_2|qs_2") }));
}

TEST_F(QuizCopyTest, AnAnswerStillQueuedForAListedSetIsLaidOverTheServersQuestion)
{
    QuizSession server = set(QStringLiteral("qs_1"), QStringLiteral("qs_1"), clock.now());
    // The server still has the older, right answer to the second question.
    server.items[1] = server.items[1].copyWithAttempt(true, QStringLiteral("0"));
    // The queued edit names the question by its item number: 2 is the question at position 1. The
    // second edit belongs to another set and must not touch item 1 of this one.
    const QList<QueuedEdit> queue { queued(quizAttemptRequest(false, 2, QStringLiteral("qs_1"), QStringLiteral("1"))),
        queued(quizAttemptRequest(true, 1, QStringLiteral("qs_other"), QStringLiteral("0"))) };

    copy.replaceSessionsFromServer(
        lecture, { server }, always, { .queuedAnswers = queuedQuizEditsOf(lecture, queue).setAnswers });

    const QList<QuizQuestion> stored = copy.getSessions(lecture).at(0).items;
    EXPECT_EQ(stored.at(0).lastCorrect, std::nullopt);
    EXPECT_EQ(stored.at(1).lastCorrect, false);
    EXPECT_EQ(stored.at(1).lastAnswer, QStringLiteral("1"));
}

TEST_F(QuizCopyTest, QueuedNoteEditsOutliveTheServerList)
{
    givenNote(QStringLiteral("qs_1"), 0); // its deletion is queued
    givenNote(QStringLiteral("qs_1"), 1); // its creation is queued
    givenNote(QStringLiteral("qs_1"), 2); // the server no longer has it
    const QList<QueuedEdit> queue { queued(wrongNoteDeleteRequest(lecture, 0, QStringLiteral("qs_1"))),
        queued(wrongNoteCreateRequest(lecture, 1, question(1).toJson(), QStringLiteral("qs_1"), QStringLiteral("1"))) };

    // The server still lists question 0, whose queued deletion keeps it out, and lacks question 1,
    // whose queued creation keeps it in. Question 2 has no queued edit and goes; question 5 is
    // new. Its question comes as a string of JSON and that of question 0 as an object, and both
    // forms can be read.
    copy.replaceWrongAnswersFromServer(lecture,
        notesJson(R"([{"quiz_session_id":"qs_1","question_index":0,"question_json":{"id":1,"type":"ox","question":"a"}},
                      {"quiz_session_id":"qs_1","question_index":5,"question_json":"{\"id\":5,\"type\":\"ox\",\"question\":\"b\"}"}])"),
        always, queuedQuizEditsOf(lecture, queue));

    // Notes the server sent without a time read first.
    EXPECT_EQ(noteKeysOf(copy.getWrongAnswers(lecture)),
        (QStringList { QStringLiteral("qs_1/5"), QStringLiteral("qs_1/1") }));
}

TEST_F(QuizCopyTest, ANoteListWithAnUnreadableItemWritesTheRestAndDeletesNothing)
{
    // Also a note whose question no reader can take: stored, it would fail every later read of the notes.
    for (const char *bad :
        { R"({"quiz_session_id":"qs_1"})", R"({"quiz_session_id":"qs_1","question_index":3})",
            R"({"quiz_session_id":"qs_1","question_index":3,"question_json":"{\"type\":\"ox\"}"})",
            R"({"quiz_session_id":"qs_1","question_index":3,"question_json":{"id":"x","type":"ox","question":"q"}})" }) {
        SCOPED_TRACE(bad);
        // Clears the rows of the round before. A purge by itself does not bar later writes, as the
        // note given next shows; the mark in PurgedLectures does that.
        copy.purgeLecture(lecture);
        givenNote(QStringLiteral("qs_0"), 0);
        // A good item stands before the bad one, to show that the rest of the list is still
        // written.
        copy.replaceWrongAnswersFromServer(lecture,
            notesJson((QByteArray(R"([{"quiz_session_id":"qs_1","question_index":4,)"
                                  R"("question_json":{"id":4,"type":"ox","question":"q"}},)")
                + bad + "]")
                          .constData()),
            always, QuizQueuedEdits {});
        // The server's list does not have qs_0/0. It stays nonetheless, because a list with an
        // unreadable item cannot show that a note is gone: the missing one may be the one that was
        // not read.
        EXPECT_EQ(noteKeysOf(copy.getWrongAnswers(lecture)),
            (QStringList { QStringLiteral("qs_1/4"), QStringLiteral("qs_0/0") }));
        // One in each round and not a growing number, so the count does not add up from list to
        // list.
        EXPECT_EQ(ledger.droppedFor(ListParseSite::wrongAnswers, lecture), 1);
        // The notes were read back just above, so a zero here means that nothing unreadable was
        // stored.
        EXPECT_EQ(ledger.droppedFor(ListParseSite::localWrongAnswers, lecture), 0);
    }
}

TEST_F(QuizCopyTest, ALocalSelfCheckAnswerWinsOverTheServersOlderOne)
{
    // Taken before the local answer, which comes a second later. The server's list may have been
    // made without knowing of that answer.
    const time::Instant refreshStart = clock.now();
    clock.advance(1s);
    copy.putSelfCheckAttempt(QStringLiteral("fresh"), true, lecture, QStringLiteral("알았다"));
    const SelfCheckAttempt older { QStringLiteral("fresh"), false, QStringLiteral("몰랐다"), refreshStart };
    const SelfCheckAttempt other { QStringLiteral("other"), true, QStringLiteral("알았다"), refreshStart };
    // Not in the server's list below; it reaches the table from the queue alone.
    const SelfCheckAttempt onlyQueued { QStringLiteral("queued"), false, QStringLiteral("몰랐다"), std::nullopt };

    copy.replaceSelfCheckAttemptsFromServer(lecture, { older, other }, refreshStart, { QStringLiteral("queued") },
        { { QStringLiteral("queued"), onlyQueued } }, true, always);

    const QList<SelfCheckAttempt> stored = copy.getSelfCheckAttempts(lecture);
    ASSERT_EQ(stored.size(), 3);
    // The local answer is kept with its own values and has no server time, unlike the one taken
    // from the list.
    EXPECT_EQ(
        stored.at(0), (SelfCheckAttempt { QStringLiteral("fresh"), true, QStringLiteral("알았다"), std::nullopt }));
    EXPECT_EQ(stored.at(1), other);
    EXPECT_EQ(stored.at(2), onlyQueued);
}

TEST_F(QuizCopyTest, ASecondWrongAnswerKeepsTheNotesRowAndTimeAndARightOneRemovesIt)
{
    copy.saveSession(set(QStringLiteral("qs_1"), QStringLiteral("qs_1"), clock.now()), always);
    // A right answer with no note to remove returns false. The call at the end of this test does
    // remove one and returns true.
    EXPECT_FALSE(copy.applySolveResult(true, lecture, 0, question(1, 1).copyWithAttempt(true, QStringLiteral("0")),
        QStringLiteral("qs_1"), always, QStringLiteral("0"), 0, question(1, 1)));
    EXPECT_TRUE(copy.getWrongAnswers(lecture).isEmpty());

    const time::Instant first = clock.now();
    copy.applySolveResult(false, lecture, 1, question(2, 2).copyWithAttempt(false, QStringLiteral("1")),
        QStringLiteral("qs_1"), always, QStringLiteral("1"), 1, question(2, 2));
    // Read from the table itself, since the row's id and its time of creation are what must not
    // change.
    const WrongAnswerEntity before
        = *WrongAnswerQueries::ofQuestion(LocalDatabase::instance(), QStringLiteral("qs_1"), 1);
    // An hour on, so that a row written anew would show another time than the first.
    clock.advance(1h);
    QuizQuestion shownAgain = question(2, 2);
    shownAgain.explanation = QStringLiteral("다시 본 해설");
    // Marked as wrong although the answer is 0: the caller's flag decides, not the answer text.
    // The question with the attempt goes to the set and the plain one to the note, so the note
    // reads back equal to shownAgain while the set's question has 0 as its last answer.
    copy.applySolveResult(false, lecture, 1, shownAgain.copyWithAttempt(false, QStringLiteral("0")),
        QStringLiteral("qs_1"), always, QStringLiteral("0"), 1, shownAgain);

    const WrongAnswerEntity after
        = *WrongAnswerQueries::ofQuestion(LocalDatabase::instance(), QStringLiteral("qs_1"), 1);
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.createdAt, first);
    EXPECT_EQ(after.userAnswer.value(), QStringLiteral("0"));
    EXPECT_EQ(copy.getWrongAnswers(lecture).at(0).question, shownAgain);
    EXPECT_EQ(copy.getSessions(lecture).at(0).items.at(1).lastAnswer, QStringLiteral("0"));

    EXPECT_TRUE(copy.applySolveResult(
        true, lecture, 1, shownAgain, QStringLiteral("qs_1"), always, QStringLiteral("0"), 1, shownAgain));
    EXPECT_TRUE(copy.getWrongAnswers(lecture).isEmpty());
}

TEST_F(QuizCopyTest, LocalChangesOfSetsAndNotesMakeEarlierTicketsStaleButAnotherSetsIdDoesNot)
{
    copy.saveSession(set(QStringLiteral("qs_1"), QStringLiteral("qs_1"), clock.now()), always);
    // Taken for all lectures at once, yet compared for one at a time, so a change in this lecture
    // leaves the ticket good for L2.
    const RefreshTicket ticket = copy.captureAllRefresh();
    // The server's copy of the set already stands under its own id: the device's is dropped, nothing changed.
    copy.saveSession(set(QStringLiteral("quiz_5"), QStringLiteral("qs_1"), clock.now()), always);
    EXPECT_TRUE(copy.unchangedSince(lecture, ticket));
    EXPECT_EQ(keysOf(copy.getSessions(lecture)), QStringList { QStringLiteral("qs_1|qs_1") });

    // A new note is a change too: the ticket guards sets and notes together.
    givenNote(QStringLiteral("qs_1"), 0);
    EXPECT_FALSE(copy.unchangedSince(lecture, ticket));
    EXPECT_TRUE(copy.unchangedSince(QStringLiteral("L2"), ticket));
}

TEST_F(QuizCopyTest, APurgedLectureTakesNoWriteAndItsPurgeNamesEverySetId)
{
    copy.saveSession(set(QStringLiteral("quiz_1"), QStringLiteral("qs_1"), clock.now()), always);
    givenNote(QStringLiteral("qs_7"), 0);
    copy.putSelfCheckAttempt(QStringLiteral("k"), true, lecture, std::nullopt);

    // Both ids of the stored set are named, the device's and the server's, and also the set of a
    // note that has no stored set. A caller that knows a set by one of these ids can therefore
    // find it.
    EXPECT_EQ(copy.purgeLecture(lecture),
        (QSet<QString> { QStringLiteral("quiz_1"), QStringLiteral("qs_1"), QStringLiteral("qs_7") }));
    // Counts cannot be below zero, so a sum of zero means that each of the tables is empty.
    EXPECT_EQ(count<QuizSessionEntity>() + count<WrongAnswerEntity>() + count<SelfCheckAttemptEntity>(), 0);

    // The mark is made by a static call and not taken back here, so it goes on a lecture that the
    // other tests do not use.
    const QString purged = QStringLiteral("purged-lecture");
    PurgedLectures::mark(purged);
    QuizSession late = set(QStringLiteral("qs_2"), QStringLiteral("qs_2"), clock.now());
    late.lectureId = purged;
    copy.saveSession(late, always);
    // Even a full server list for the lecture writes nothing, though the caller says that it is
    // still wanted.
    copy.replaceSessionsFromServer(purged, { late }, always);
    EXPECT_FALSE(copy.applySolveResult(
        false, purged, 0, question(1), QStringLiteral("qs_2"), always, QStringLiteral("1"), 0, question(1)));
    EXPECT_EQ(count<QuizSessionEntity>() + count<WrongAnswerEntity>(), 0);
}

TEST_F(QuizCopyTest, ABrokenStoredSetIsLeftOutOfReadsAndCounted)
{
    copy.saveSession(set(QStringLiteral("qs_1"), QStringLiteral("qs_1"), clock.now()), always);
    // A valid row whose questions are then replaced by one without an id. It is stored directly,
    // past the copy.
    QuizSessionEntity broken = QuizRows::sessionRow(set(QStringLiteral("qs_2"), QStringLiteral("qs_2"), clock.now()));
    broken.questionsJson = QStringLiteral(R"([{"type":"ox","question":"id 없음"}])");
    stored(broken);

    // One unreadable question leaves out the whole set; it is not shown with a question missing.
    EXPECT_EQ(keysOf(copy.getSessions(lecture)), QStringList { QStringLiteral("qs_1|qs_1") });
    EXPECT_EQ(ledger.droppedFor(ListParseSite::localQuizSessions, lecture), 1);
    EXPECT_TRUE(copy.lectureIdsWithWrongAnswers({}).isEmpty());
}

TEST_F(QuizCopyTest, AWatchTellsOnlyChangesOfItsLectureAndStopsWhenDeleted)
{
    QObject context;
    QList<QList<QuizSession>> told;
    // A QPointer turns null when its object is deleted, whoever deletes it, so it cannot dangle at
    // the end of the test.
    QPointer<QuizLectureWatch> watch
        = copy.watchSessions(lecture, &context, [&](const QList<QuizSession> &sets) { told.append(sets); });
    // The first call comes without a change and tells what is stored, here an empty list.
    ASSERT_TRUE(spinUntil([&] { return told.size() == 1; }));
    EXPECT_TRUE(told.at(0).isEmpty());

    copy.saveSession(set(QStringLiteral("qs_1"), QStringLiteral("qs_1"), clock.now()), always);
    ASSERT_TRUE(spinUntil([&] { return told.size() == 2; }));
    EXPECT_EQ(keysOf(told.at(1)), QStringList { QStringLiteral("qs_1|qs_1") });

    QuizSession elsewhere = set(QStringLiteral("qs_9"), QStringLiteral("qs_9"), clock.now());
    elsewhere.lectureId = QStringLiteral("L2");
    copy.saveSession(elsewhere, always);
    // Saved after the other lecture's set, so once this change has been told, the earlier one has
    // had its turn.
    copy.saveSession(set(QStringLiteral("qs_2"), QStringLiteral("qs_2"), clock.now()), always);
    ASSERT_TRUE(spinUntil([&] { return told.last().size() == 2; }));
    // The other lecture's change was read too, in turn, and told nothing.
    EXPECT_EQ(told.size(), 3);

    delete watch.data();
    QList<QuizSession> seenByAnother;
    copy.watchSessions(lecture, &context, [&](const QList<QuizSession> &sets) { seenByAnother = sets; });
    copy.saveSession(set(QStringLiteral("qs_3"), QStringLiteral("qs_3"), clock.now()), always);
    // The second watch shows that the change went through. Without it, the unchanged count of the
    // deleted watch could just mean that nothing had been delivered yet.
    ASSERT_TRUE(spinUntil([&] { return seenByAnother.size() == 3; }));
    EXPECT_EQ(told.size(), 3);
}

} // namespace
} // namespace tavoni
