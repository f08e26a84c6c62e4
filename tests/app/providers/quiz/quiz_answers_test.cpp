/*
 * Checks what happens to a quiz while it is being answered: moving through a queue of items,
 * submitting answers, and building self-check items from question and answer pairs. A submitted
 * answer has several effects that are checked apart: a write on the device, requests to the server
 * or its queue, telemetry, and a count for the tour. The failure tests break the device write, by
 * a damaged row or a refusing disk, and expect the rest to go on with the loss signalled once.
 * Calls to the collaborators are read from a journal of text entries, which tests clear before the
 * part they look at.
 */
#include "app/data/quiz_session_entity.h"
#include "tests/app/providers/quiz/quiz_notifier_fixture.h"
#include "tests/platform/db/faulty_vfs.h"

namespace tavoni {
namespace {

using fakebackend::Reply;
using test::await;
using test::spinUntil;

const QString sample = QStringLiteral("sample_lecture");

class QuizAnswersTest : public test::QuizNotifierTest
{
protected:
    /// Keeps the lecture ids `answerNotSaved` tells from now on in `told`.
    void listenForNotSaved()
    {
        // The notifier is also the context object, so the connection ends with it.
        QObject::connect(&quiz(), &QuizNotifier::answerNotSaved, &quiz(),
            [this](const QString &lectureId) { told.append(lectureId); });
    }

    /// How often the state was published while `change` ran.
    int publishesOf(const std::function<void()> &change)
    {
        int published = 0;
        // Serves as the receiver, so the connection ends when this function returns and the
        // counter captured by reference is not touched afterwards.
        QObject context;
        QObject::connect(&quiz(), &QuizNotifier::stateChanged, &context, [&published] { ++published; });
        change();
        return published;
    }

    QStringList told;
};

/// The same over a disk that refuses writes while told to, as a full or failing disk would.
class QuizAnswersOnAFailingDiskTest : public QuizAnswersTest
{
protected:
    db::test::FaultyVfs disk;
};

TEST_F(QuizAnswersTest, TheQueueMovesForwardWithoutEndAndBackNoFurtherThanItsStart)
{
    const std::function<void()> stop = opened(lecture);
    const QList<QuizSolveItem> items = quiz().aiSetItems(lecture);
    QStringList keys;
    for (const QuizSolveItem &item : items)
        keys.append(item.itemKey());
    // A key is the set's id, a # and the question's position counted from zero: two questions in
    // qs_81 and one in qs_82.
    EXPECT_EQ(keys, (QStringList { QStringLiteral("qs_81#0"), QStringLiteral("qs_81#1"), QStringLiteral("qs_82#0") }));

    quiz().startQueue(lecture, items, QStringLiteral("전체 풀기"), QuizQueueKind::all);
    EXPECT_EQ(state().currentQueueFor(lecture), items);
    EXPECT_EQ(state().currentQueueTitleFor(lecture), QStringLiteral("전체 풀기"));
    EXPECT_EQ(publishesOf([&] { quiz().previousQuestion(lecture); }), 0);
    EXPECT_EQ(state().currentIndexFor(lecture), 0);

    // Four steps over three items leave the index at 4, past the last item at 2. The index alone
    // therefore does not prove that there is an item to show.
    for (int step = 0; step < 4; ++step)
        quiz().nextQuestion(lecture);
    EXPECT_EQ(state().currentIndexFor(lecture), 4);
    EXPECT_EQ(publishesOf([&] { quiz().previousQuestion(lecture); }), 1);
    EXPECT_EQ(state().currentIndexFor(lecture), 3);

    quiz().endSession(lecture);
    EXPECT_TRUE(state().currentQueueFor(lecture).isEmpty());
    EXPECT_FALSE(state().currentQueueTitleFor(lecture).has_value());
    // The lecture's entry is removed, not set back to 0, so a later reader can tell an ended queue
    // from one at its start.
    EXPECT_FALSE(state().currentIndexByLecture.contains(lecture));
}

TEST_F(QuizAnswersTest, OnlyAQueueOfWrongAnswersWithItemsReportsAReviewAndNeverForTheSample)
{
    const std::function<void()> stop = opened(lecture);
    const QList<QuizSolveItem> items = quiz().aiSetItems(lecture);
    struct Case
    {
        const char *name;
        QString lectureId;
        QList<QuizSolveItem> items;
        QuizQueueKind kind;
        QStringList reported;
    };
    // The first case reports; each of the others changes one condition of it, the items, the kind
    // or the lecture, and must report nothing.
    const std::vector<Case> cases {
        { "wrong with items", lecture, items, QuizQueueKind::wrong, { QStringLiteral("Telemetry.recordReview(L1)") } },
        { "wrong without items", lecture, {}, QuizQueueKind::wrong, {} },
        { "every item", lecture, items, QuizQueueKind::all, {} },
        { "the sample's wrong", sample, items, QuizQueueKind::wrong, {} },
    };
    for (const Case &c : cases) {
        // Cleared for each case, or the report of the first would be counted again in those after
        // it.
        journal.entries.clear();
        quiz().startQueue(c.lectureId, c.items, QStringLiteral("다시 풀기"), c.kind);
        EXPECT_EQ(journalOf(QStringLiteral("Telemetry.recordReview")), c.reported) << c.name;
    }
}

TEST_F(QuizAnswersTest, ARightRetryThatClearedANoteIsReportedOnce)
{
    const std::function<void()> stop = opened(lecture);
    // The fixture's note is of the second question of "qs_81".
    const QuizSolveItem noted = itemOf(QStringLiteral("qs_81"), 1);

    await(quiz().submitSolveResult(true, noted, lecture, QStringLiteral("0")));
    // The first right answer clears the note, so the second finds none to clear and adds no retry
    // report. The tour still counts both answers.
    await(quiz().submitSolveResult(true, noted, lecture, QStringLiteral("0")));

    EXPECT_EQ(journalOf(QStringLiteral("Telemetry.recordRetryCorrect")),
        QStringList { QStringLiteral("Telemetry.recordRetryCorrect(L1,qs_81,1)") });
    // The published wrong answers can lag behind the awaited submit, so the test waits for them
    // instead of reading them at once.
    EXPECT_TRUE(spinUntil([&] { return state().wrongAnswers.isEmpty(); }));
    EXPECT_EQ(tour.quizAnswers, (QStringList { lecture, lecture }));
}

TEST_F(QuizAnswersTest, AnAnswerTheDeviceCouldNotStoreIsToldOnceAndStillQueued)
{
    const std::function<void()> stop = opened(lecture);
    const QuizSolveItem item = itemOf(QStringLiteral("qs_81"), 0);
    // Replacing the stored questions with one empty object is what keeps the answer from being
    // stored. The item was taken beforehand, so the submit still works on a complete question.
    QuizSessionEntity broken = LocalDatabase::instance().collection<QuizSessionEntity>().query().findFirst().value();
    broken.questionsJson = QStringLiteral("[{}]");
    stored(broken);
    // With both routes answering 503 nothing can be delivered, so the requests have to show up in
    // the queue.
    server.backend.on("POST", "/api/v1/quizzes/:sessionId/attempts", Reply::serverError(503));
    server.backend.on("POST", "/api/v1/wrong-notes", Reply::serverError(503));
    listenForNotSaved();
    journal.entries.clear();

    EXPECT_NO_THROW(await(quiz().submitSolveResult(false, item, lecture, QStringLiteral("1"))));

    EXPECT_EQ(told, QStringList { lecture });
    const QString user = QString::fromStdString(server.user);
    // A wrong answer makes two requests, one for the attempt and one for the wrong note, while the
    // failed write is told only once.
    EXPECT_EQ(journalOf(QStringLiteral("Library.enqueueRequest")),
        (QStringList {
            QStringLiteral("Library.enqueueRequest(POST /api/v1/quizzes/qs_81/attempts,0,%1,none)").arg(user),
            QStringLiteral("Library.enqueueRequest(POST /api/v1/wrong-notes,0,%1,none)").arg(user) }));
    EXPECT_EQ(tour.quizAnswers, QStringList { lecture });
}

TEST_F(QuizAnswersTest, EveryAnswerIsCountedForTheTourWithItsLecture)
{
    const std::function<void()> stop = opened(lecture);
    const QList<QuizSolveItem> checks
        = quiz().selfCheckItems(sample, { { QStringLiteral("세포막의 기능은?"), QStringLiteral("물질 출입 조절") } });
    ASSERT_EQ(checks.size(), 1);
    // The same key ends the address an attempt is sent to, so it is pinned as a literal and a
    // change in how it is derived fails here.
    EXPECT_EQ(checks.at(0).checkKey, QStringLiteral("b30b293dd45f"));

    await(quiz().submitSolveResult(true, checks.at(0), sample, QStringLiteral("알았다")));
    await(quiz().submitSolveResult(false, itemOf(QStringLiteral("qs_82"), 0), lecture, QStringLiteral("2")));

    EXPECT_EQ(tour.quizAnswers, (QStringList { sample, lecture }));
    // The sample's attempt is kept on the device, but no PUT is queued for it.
    EXPECT_EQ(repository.copy().getSelfCheckAttempts(sample).size(), 1);
    EXPECT_TRUE(journalOf(QStringLiteral("Library.enqueueRequest(PUT")).isEmpty());
}

TEST_F(QuizAnswersTest, SelfCheckItemsCarryTheAttemptsPublishedForTheirKeys)
{
    const std::function<void()> stop = opened(lecture);
    // The three questions cover the three outcomes: the first was answered right, the second has
    // no attempt, the third was answered wrong.
    const QList<QuizSolveItem> items = quiz().selfCheckItems(lecture,
        { { QStringLiteral("세포막의 기능은?"), QStringLiteral("물질 출입 조절") },
            { QStringLiteral("리보솜의 역할은?"), QStringLiteral("단백질 합성") },
            { QStringLiteral("미토콘드리아의 역할은?"), QStringLiteral("에너지 생산") } });

    ASSERT_EQ(items.size(), 3);
    // Flattens an item into one line for comparison. The last result is optional, so it has three
    // forms: O for right, X for wrong and - for none.
    const auto shown = [](const QuizSolveItem &item) {
        return item.itemKey() + u' ' + item.question.type + u' ' + item.question.answer.value_or(QString()) + u' '
            + (item.question.lastCorrect ? (*item.question.lastCorrect ? u'O' : u'X') : u'-') + u' '
            + item.question.lastAnswer.value_or(QStringLiteral("none"));
    };
    EXPECT_EQ(shown(items.at(0)), QStringLiteral("self_check#0 short 물질 출입 조절 O 알았다"));
    EXPECT_EQ(shown(items.at(1)), QStringLiteral("self_check#1 short 단백질 합성 - none"));
    EXPECT_EQ(shown(items.at(2)), QStringLiteral("self_check#2 short 에너지 생산 X 몰랐다"));
    EXPECT_EQ(items.at(1).question.id, 1);
}

TEST_F(QuizAnswersOnAFailingDiskTest, ASelfCheckAnswerTheDiskRefusedIsToldAndStillQueued)
{
    const std::function<void()> stop = opened(lecture);
    // This is the question without an attempt, so a write that got through would raise the
    // lecture's two attempts to three.
    const QList<QuizSolveItem> checks
        = quiz().selfCheckItems(lecture, { { QStringLiteral("리보솜의 역할은?"), QStringLiteral("단백질 합성") } });
    listenForNotSaved();
    journal.entries.clear();

    // Writes fail only while the answer is submitted; the lecture was loaded before that, and the
    // attempts are read back afterwards.
    disk.failWrites = true;
    EXPECT_NO_THROW(await(quiz().submitSolveResult(true, checks.at(0), lecture, QStringLiteral("알았다"))));
    disk.failWrites = false;

    EXPECT_EQ(told, QStringList { lecture });
    EXPECT_EQ(journalOf(QStringLiteral("Library.enqueueRequest")),
        QStringList { QStringLiteral("Library.enqueueRequest(PUT /api/v1/lectures/L1/self-check/attempts/%1,0,%2,none)")
                          .arg(*checks.at(0).checkKey, QString::fromStdString(server.user)) });
    EXPECT_EQ(repository.copy().getSelfCheckAttempts(lecture).size(), 2);
}

} // namespace
} // namespace tavoni
