/*
 * Runs the quiz solver screen as QML over a real queue and checks what its models show, submit and
 * leave behind. `solving` starts the queue, moves to a place, sets the view state and loads the
 * screen; the tests then act on the solver and card models found in that tree. Those models go
 * when `root` is reset, while the queue, the navigation state and the open answers live in the
 * container and outlast the screen. Taps and grades take effect through the event loop, so
 * `drainEvents` comes between an action and the checks on it.
 */
#include "app/providers/navigation_state.h"
#include "app/providers/quiz/quiz_answer_ui.h"
#include "app/views/quiz/quiz_card_model.h"
#include "app/views/quiz/quiz_solver_model.h"
#include "tests/app/views/quiz/quiz_view_fixture.h"

namespace tavoni::test {
namespace {

class QuizSolverTest : public QuizViewTest
{
protected:
    /// The lecture's queue made of `items` at `index`, shown in a solver; the solver's model.
    QuizSolverModel *solving(const QList<QuizSolveItem> &items, int index = 0)
    {
        // The queue, the place in it and the view state are all set before the screen is loaded,
        // so the solver is made over a finished state and not one that changes under it.
        quiz().startQueue(lecture, items, QStringLiteral("전체 섞어 풀기"), QuizQueueKind::all);
        // One call moves one place. An `index` beyond the last item is allowed and simply asks for
        // more steps than the queue has; the clamping test relies on that.
        for (int step = 0; step < index; ++step)
            quiz().nextQuestion(lecture);
        navigation().setQuizState(lecture, QuizViewState::solving);
        // `load` makes the new tree before its assignment drops the old one, so without this reset
        // two solvers would exist for a moment. It also means a solver or card pointer from an
        // earlier call is dead from here on.
        root.reset();
        load("QuizSolverView { anchors.fill: parent; lectureId: \"" + lecture.toUtf8() + "\" }");
        return root ? root->findChild<QuizSolverModel *>() : nullptr;
    }
    /// The model of the card shown now.
    QuizCardModel *card() const
    {
        // Looked up afresh on each call, because moving to another question may bring another
        // card. The search follows the visual tree and prefers a visible match, so a card on its
        // way out does not hide the one shown.
        QQuickItem *item = findVisual("quizQuestionCard");
        return item ? item->property("model").value<QuizCardModel *>() : nullptr;
    }
    NavigationNotifier &navigation() { return *served->container.read(navigationProvider); }
    QuizViewState quizView() { return navigation().state().forLecture(lecture).quizState; }
    /// The looks of the shown card's options: "." plain, "R" right, "W" wrong; "*" after the chosen one.
    QString looks() const
    {
        QString text;
        // Rows are read in option order and a card must be shown, since the pointer is not
        // checked. With the first of two options right and the second one tapped, the text is
        // "RW*": the star follows the look of its own option.
        for (const QuizOptionRow &row : card()->optionRows().rows()) {
            text += row.look == QuizOptionLook::right ? u'R' : row.look == QuizOptionLook::wrong ? u'W' : u'.';
            if (row.chosen)
                text += u'*';
        }
        return text;
    }
    /// A question the user grades, of the lecture's O/X set.
    QuizSolveItem selfGradedOf(qint64 index)
    {
        QuizSolveItem item = itemOf(QStringLiteral("qs_81"), index);
        // Clears the right answer in this copy alone; the rest of the item, its key included,
        // stays that of the stored question.
        item.question.correctAnswer.reset();
        return item;
    }
};

TEST_F(QuizSolverTest, ATappedOptionIsColouredAndSubmittedOnceAndARevisitAnswersAgain)
{
    const std::function<void()> stop = opened(lecture);
    QuizSolverModel *solver = solving({ itemOf("qs_81", 0), itemOf("qs_82", 0) });
    ASSERT_TRUE(solver && card());
    EXPECT_EQ(looks(), "..");

    // Both taps go to the same card model with no event handling between them, which is what makes
    // the second one a double tap and not an answer to a later state.
    QuizCardModel *first = card();
    first->tapOption(1);
    first->tapOption(0);
    drainEvents();
    EXPECT_EQ(tour.quizAnswers, QStringList { lecture }) << "two quick taps submit once";
    EXPECT_EQ(looks(), "RW*") << "the wrong tap red, the right option green";
    EXPECT_TRUE(solver->expanded());
    EXPECT_TRUE(solver->showNext());

    solver->next();
    drainEvents();
    EXPECT_EQ(solver->itemKey(), "qs_82#0");
    EXPECT_FALSE(solver->expanded()) << "the next question starts closed";
    // The second question has three options with the right one in the middle, so a right tap
    // leaves both neighbours plain.
    card()->tapOption(1);
    drainEvents();
    EXPECT_EQ(looks(), ".R*.") << "the right tap alone is green";

    solver->previous();
    drainEvents();
    EXPECT_EQ(solver->itemKey(), "qs_81#0");
    // The answers of both questions are gone, not just that of the one left. This is what lets the
    // first question take a new tap below.
    EXPECT_TRUE(served->container.read(quizAnswerUiProvider)->state().isEmpty()) << "moving back drops the answer";
    EXPECT_EQ(looks(), "..") << "a question visited again starts closed";
    card()->tapOption(0);
    drainEvents();
    // Three submissions in all: the wrong tap, the tap on the second question and the new tap
    // after coming back.
    EXPECT_EQ(tour.quizAnswers, (QStringList { lecture, lecture, lecture }));
    EXPECT_EQ(looks(), "R*.");
}

TEST_F(QuizSolverTest, AnOptionQuestionWithoutAKnownRightOneIsGradedByTheUser)
{
    const std::function<void()> stop = opened(lecture);
    QuizSolverModel *solver = solving({ selfGradedOf(1), itemOf("qs_82", 0) });
    ASSERT_TRUE(solver && card());
    card()->tapOption(0);
    drainEvents();
    EXPECT_TRUE(tour.quizAnswers.isEmpty()) << "its options are only read";
    EXPECT_EQ(card()->foot(), int(QuizCardFoot::reveal));

    card()->reveal();
    drainEvents();
    EXPECT_TRUE(solver->expanded());
    EXPECT_EQ(card()->answerBox(), int(QuizAnswerBox::model));
    EXPECT_EQ(card()->foot(), int(QuizCardFoot::grade));
    // There is no previous question at place 0 and the next button is withheld while the grades
    // are up, so neither half of the bar has anything to offer.
    EXPECT_FALSE(solver->showsBar()) << "on the first question the grades are the only way on";

    // The first grade moves the queue on and may destroy this card, so a guarded pointer decides
    // whether there is still a card to receive the second one.
    const QPointer<QuizCardModel> graded = card();
    graded->grade(true);
    if (graded)
        graded->grade(true);
    drainEvents();
    EXPECT_EQ(tour.quizAnswers, QStringList { lecture }) << "two quick grades submit once";
    EXPECT_EQ(solver->itemKey(), "qs_82#0") << "a grade moves on";
    // The grade reaches the stored question some time after the submission, so the item is read
    // again on each turn until it says right. An unset result compares unequal to true and keeps
    // the wait going.
    EXPECT_TRUE(spinUntil([&] { return itemOf("qs_81", 1).question.lastCorrect == true; }))
        << "graded right by the user, not wrong for want of a right option";
}

TEST_F(QuizSolverTest, TheBarOffersWhatEachPlaceAllows)
{
    const std::function<void()> stop = opened(lecture);
    // The two ends are user-graded and the middle has a known right option, so place and grading
    // kind can be told apart in the cases below.
    const QList<QuizSolveItem> items { selfGradedOf(1), itemOf("qs_81", 0), selfGradedOf(1) };
    struct Case
    {
        const char *name;
        int index;
        bool open;
        bool previous;
        bool next;
        bool last;
    };
    // The columns are place, answer side open, previous, next, last. An open answer side withholds
    // next on the user-graded items but not on the middle one; a closed one leaves next available
    // even at the last place.
    const Case cases[] = {
        { "first, closed", 0, false, false, true, false },
        { "first, graded by the user, open", 0, true, false, false, false },
        { "middle, graded on the device, open", 1, true, true, true, false },
        { "last, graded by the user, open", 2, true, true, false, true },
        { "last, closed", 2, false, true, true, true },
    };
    for (const Case &c : cases) {
        QuizSolverModel *solver = solving(items, c.index);
        ASSERT_TRUE(solver) << c.name;
        // Opens the answer side through its provider and not by a tap, so nothing is submitted and
        // the same step works for both kinds of question.
        if (c.open)
            served->container.read(quizAnswerUiProvider)->expand(lecture, solver->itemKey());
        drainEvents();
        EXPECT_EQ(solver->hasPrevious(), c.previous) << c.name;
        EXPECT_EQ(solver->showNext(), c.next) << c.name;
        EXPECT_EQ(solver->showsBar(), c.previous || c.next) << c.name;
        EXPECT_EQ(solver->isLast(), c.last) << c.name;
        QQuickItem *next = findVisual("quizNext");
        // `findVisual` falls back to a hidden item, so the button's text can be checked even in
        // the cases where next is not offered.
        ASSERT_TRUE(next) << c.name;
        EXPECT_EQ(next->property("text").toString(), c.last ? "퀴즈 종료" : "다음 문제") << c.name;
        // The open state outlives the screen, and the first and last items are made alike. Left in
        // place, it could make the "last, closed" case start open.
        served->container.read(quizAnswerUiProvider)->clear(lecture);
    }
}

TEST_F(QuizSolverTest, TheLastQuestionEndsTheQueueAndReturnsToTheCollection)
{
    const std::function<void()> stop = opened(lecture);
    // On the last of two questions, closing and going next must end the same way: an empty queue
    // and the list view.
    for (const bool byClose : { false, true }) {
        QuizSolverModel *solver = solving({ itemOf("qs_81", 0), itemOf("qs_82", 0) }, 1);
        ASSERT_TRUE(solver);
        if (byClose)
            solver->close();
        else
            solver->next();
        EXPECT_TRUE(state().currentQueueFor(lecture).isEmpty()) << byClose;
        EXPECT_EQ(quizView(), QuizViewState::list) << byClose;
    }
}

TEST_F(QuizSolverTest, AStalePlaceIsClampedAndTheCounterCountsFromOne)
{
    const std::function<void()> stop = opened(lecture);
    QList<QuizSolveItem> ten;
    // Two questions alternate to fill ten places, so the counter must count places and not
    // distinct questions.
    for (int i = 0; i < 10; ++i)
        ten.append(i % 2 ? itemOf("qs_81", 0) : itemOf("qs_82", 0));
    QuizSolverModel *solver = solving(ten);
    ASSERT_TRUE(solver);
    EXPECT_EQ(findVisual("quizCounter")->property("text").toString(), "1 / 10");
    // Position 0 already counts as one of ten, which gives 1 / 10 = 0.1.
    EXPECT_DOUBLE_EQ(solver->progress(), 0.1);
    EXPECT_EQ(solver->title(), "전체 섞어 풀기");

    // Five steps over two items run past the end; the place must settle on the last index, 1,
    // which counts from zero unlike the counter.
    solver = solving({ itemOf("qs_81", 0), itemOf("qs_82", 0) }, 5);
    ASSERT_TRUE(solver);
    EXPECT_EQ(solver->position(), 1);
    EXPECT_TRUE(solver->isLast());
    EXPECT_EQ(solver->itemKey(), "qs_82#0");
}

TEST_F(QuizSolverTest, ASolverWithNothingToSolveLeadsBackToTheCollection)
{
    navigation().setQuizState(lecture, QuizViewState::solving);
    // Loaded directly, since `solving` would start a queue and the point here is a solving state
    // with none behind it.
    load("QuizSolverView { anchors.fill: parent; lectureId: \"" + lecture.toUtf8() + "\" }");
    QuizSolverModel *solver = root ? root->findChild<QuizSolverModel *>() : nullptr;
    ASSERT_TRUE(solver);
    EXPECT_FALSE(solver->hasItem());
    QQuickItem *empty = findVisual("quizSolverEmpty");
    ASSERT_TRUE(empty && empty->isVisible());
    EXPECT_EQ(empty->property("title").toString(), "풀 문제가 없어요");
    solver->backToList();
    EXPECT_EQ(quizView(), QuizViewState::list);
}

TEST_F(QuizSolverTest, AnOpenAnswerSideSurvivesTheSolverBeingMadeAgain)
{
    const std::function<void()> stop = opened(lecture);
    QuizSolverModel *solver = solving({ itemOf("qs_81", 0), itemOf("qs_82", 0) });
    card()->tapOption(1);
    drainEvents();
    // Destroys the solver and its card while the container keeps the open answer. The screen is
    // then loaded directly, because `solving` would start the queue over.
    root.reset();
    load("QuizSolverView { anchors.fill: parent; lectureId: \"" + lecture.toUtf8() + "\" }");
    solver = root->findChild<QuizSolverModel *>();
    ASSERT_TRUE(solver && card());
    EXPECT_EQ(looks(), "RW*");
}

TEST_F(QuizSolverTest, AnAnswerTheDeviceCouldNotStoreIsToldOnTheLecturesPane)
{
    load("Item { id: pane; anchors.fill: parent\n"
         "  QuizAnswerFailureNotice { lectureId: \""
        + lecture.toUtf8() + "\"; view: pane }\n}");
    // The notice for another lecture comes first and must add no bar, so the list below holds
    // exactly one message.
    Q_EMIT quiz().answerNotSaved(QStringLiteral("other"));
    Q_EMIT quiz().answerNotSaved(lecture);
    drainEvents();
    EXPECT_EQ(bars, QStringList { "답을 이 컴퓨터에 저장하지 못했어요" });
}

} // namespace
} // namespace tavoni::test
