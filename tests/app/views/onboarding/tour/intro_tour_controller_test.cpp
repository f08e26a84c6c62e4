/*
 * Runs an IntroTourController through its five steps against fakes kept by one fixture. make()
 * wires the controller's callbacks to the fixture's fields and starts it; a test then moves it
 * with next(), frame() and the manual clock, and reads what landed in the records, the quiz fake
 * and the navigation state. Tours made in one test share those fields, so records carry over from
 * one tour to the next unless the test clears them. Work put off until after a frame is queued and
 * runs when frame() is called, which goTo() does once on arrival.
 */
#include "app/providers/navigation_state.h"
#include "app/views/onboarding/tour/intro_tour_controller.h"
#include "app/views/onboarding/tour/intro_tour_exits.h"
#include "platform/async/next_turn.h"
#include "tests/app/views/onboarding/tour/tour_fakes.h"
#include "tests/doubles/manual_timers.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using test::tourQuizItem;

const QString chromosomes = QStringLiteral("인간의 체세포 핵 속에는 23개의 염색체가 존재한다.");

struct Ending
{
    int step;
    QString exit;
    friend bool operator==(const Ending &, const Ending &) = default;
};

/// A tour on fakes: hand-moved time, frames the test lets pass, and a record of what reached the server and the
/// router.
class IntroTourControllerTest : public ::testing::Test
{
protected:
    // The callbacks capture the fixture, not copies of its fields: a test may change counts or
    // inFront after this, and the running tour sees the new value at its next call. The returned
    // tour is already started, and it must not outlive the fixture.
    std::unique_ptr<IntroTourController> make(
        QList<IntroTourExit> exits = { IntroTourExit::file, IntroTourExit::record })
    {
        IntroTourParts parts {
            .counts = [this] { return counts; },
            .navigation = [this] { return &navigation; },
            .quiz = quiz.parts(),
            .markTried = [this](TourTry tried) { tries.push_back(tried); },
            .markCompleted =
                [this](int step, const QString &exit) {
                    endings.push_back({ step, exit });
                },
            .inFront = [this] { return inFront; },
            .pop = [this](std::optional<IntroTourExit> exit) { pops.push_back(exit); },
            .browse = [this] { ++browsed; },
            .afterFrame = [this](std::function<void()> action) { frames.push_back(std::move(action)); },
        };
        auto tour = std::make_unique<IntroTourController>(IntroTourRequest { .exits = exits }, std::move(parts));
        tour->start();
        return tour;
    }

    void frame()
    {
        // The queue is emptied before its actions run, so an action that asks for another frame
        // waits for the next frame() instead of growing the vector being looped over.
        for (const auto &action : std::exchange(frames, {}))
            action();
        time.advance(0ms);
    }

    // Steps are 1-based here but step() counts from 0: for 4, next() runs at 0, 1 and 2 and the
    // loop stops at 3. It ends because next() also moves on from a waiting step. The frame comes
    // once, after the last move, so steps passed on the way get none of their own.
    void goTo(IntroTourController &tour, int step)
    {
        while (tour.step() + 1 < step)
            tour.next();
        frame();
    }

    LectureViewState view() const { return navigation.state().forLecture("sample_lecture"); }

    /// The last step's buttons by label, the primary one marked "*".
    static QStringList buttonsOf(const IntroTourController &tour)
    {
        QStringList labels;
        const QAbstractItemModel &buttons = *tour.exits();
        for (int row = 0; row < buttons.rowCount(); ++row) {
            const QModelIndex at = buttons.index(row, 0);
            labels << at.data(IntroTourExitButtons::LabelRole).toString()
                    + (at.data(IntroTourExitButtons::PrimaryRole).toBool() ? "*" : "");
        }
        return labels;
    }

    async::ManualTime time;
    NavigationNotifier navigation;
    test::FakeTourQuiz quiz;
    IntroTourState counts;
    std::vector<TourTry> tries;
    std::vector<Ending> endings;
    bool inFront = true;
    // std::nullopt is a pop without an exit; an empty vector means that no tour popped.
    std::vector<std::optional<IntroTourExit>> pops;
    int browsed = 0;
    std::vector<std::function<void()>> frames;
};

TEST_F(IntroTourControllerTest, EachStepShowsItsTabAndOnlyTheActionStepsWait)
{
    const auto tour = make();
    struct Case
    {
        QString counter;
        bool onStudy;
        ReadTab readTab;
        StudySubTab studySub;
        bool pending;
    };
    const Case cases[] = {
        { "1 / 5", false, ReadTab::glance, StudySubTab::chat, false },
        { "2 / 5", false, ReadTab::notes, StudySubTab::chat, false },
        { "3 / 5", true, ReadTab::notes, StudySubTab::chat, true },
        { "4 / 5", true, ReadTab::notes, StudySubTab::quiz, true },
        { "5 / 5", true, ReadTab::notes, StudySubTab::quiz, false },
    };
    // A single tour walks all the rows, so next() also runs on the fifth step; isLast() after the
    // loop checks that it does not run past the end.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.counter.toStdString());
        EXPECT_EQ(tour->counter(), c.counter);
        EXPECT_EQ(view().onStudy, c.onStudy);
        EXPECT_EQ(view().readTab, c.readTab);
        EXPECT_EQ(view().studySub, c.studySub);
        EXPECT_EQ(tour->pending(), c.pending);
        EXPECT_EQ(tour->nextEnabled(), !c.pending);
        // "넘어가기" passes a waiting step without its action.
        tour->next();
    }
    EXPECT_TRUE(tour->isLast());
    EXPECT_TRUE(tries.empty());
}

TEST_F(IntroTourControllerTest, OnlyAnActionAfterEnteringTheStepCountsAndIsRecordedOnce)
{
    // Two sends before the step make the starting point: a count of 2 keeps the step waiting, 3
    // ends the wait, and 4 adds no second try.
    counts.chatSends = 2;
    const auto tour = make();
    goTo(*tour, 3);
    tour->countsChanged();
    EXPECT_TRUE(tour->pending()) << "questions sent before the step do not count";

    counts.chatSends = 3;
    tour->countsChanged();
    EXPECT_FALSE(tour->pending());
    EXPECT_EQ(tour->text(), "답을 다 읽었으면 다음으로 넘어가세요.");
    counts.chatSends = 4;
    tour->countsChanged();
    EXPECT_EQ(tries, std::vector<TourTry> { TourTry::chat });

    // Set before the quiz step is entered, so 7 becomes its starting point and 8 is the first
    // count that ends the wait.
    counts.quizAnswers = 7;
    // What a view bound to the tour reads at the last change it was told of.
    bool toldPending = false;
    QObject::connect(tour.get(), &IntroTourController::changed, [&] { toldPending = tour->pending(); });
    tour->next();
    EXPECT_TRUE(tour->pending());
    EXPECT_TRUE(toldPending) << "the view is told of the new step's wait, not the last step's try";
    counts.chatSends = 5;
    tour->countsChanged();
    EXPECT_TRUE(tour->pending()) << "a chat send does not answer the quiz step";
    counts.quizAnswers = 8;
    tour->countsChanged();
    EXPECT_EQ(tour->text(), "내 강의를 올리면 이렇게 노트 내용으로 문제를 만들어 드려요.");
    EXPECT_EQ(tries, (std::vector<TourTry> { TourTry::chat, TourTry::quiz }));
}

TEST_F(IntroTourControllerTest, EveryEndingIsRecordedOnceAndLeavesAsAsked)
{
    struct Case
    {
        const char *name;
        int onStep;
        std::function<void(IntroTourController &)> press;
        Ending recorded;
        std::vector<std::optional<IntroTourExit>> pops;
        int browsed;
    };
    // Browsing expects no pop at all, while a skip expects one pop with no exit.
    const Case cases[] = {
        { "skip", 3, [](IntroTourController &tour) { tour.skip(); }, { 3, "skip" }, { std::nullopt }, 0 },
        { "file", 5, [](IntroTourController &tour) { tour.chooseExit(int(IntroTourExit::file)); }, { 5, "file" },
            { IntroTourExit::file }, 0 },
        { "browse", 5, [](IntroTourController &tour) { tour.browse(); }, { 5, "browse" }, {}, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        endings.clear();
        pops.clear();
        browsed = 0;
        const auto tour = make();
        goTo(*tour, c.onStep);
        c.press(*tour);
        // The second press and the skip after it reach a tour that has ended; neither may add a
        // record or leave again.
        c.press(*tour);
        tour->skip();
        EXPECT_TRUE(tour->finished());
        EXPECT_EQ(endings, std::vector<Ending> { c.recorded });
        EXPECT_EQ(pops, c.pops);
        EXPECT_EQ(browsed, c.browsed);
    }
}

TEST_F(IntroTourControllerTest, APressWhileSomethingCoversTheScreenDoesNothing)
{
    const auto tour = make();
    goTo(*tour, 5);
    // The controller asks through its callback whether it is in front, so the same tour must
    // ignore presses while this is false and still accept one afterwards; an ignored press must
    // not mark the tour as finished.
    inFront = false;
    tour->chooseExit(int(IntroTourExit::record));
    tour->browse();
    tour->skip();
    EXPECT_FALSE(tour->finished());
    EXPECT_TRUE(endings.empty());
    EXPECT_TRUE(pops.empty());
    EXPECT_EQ(browsed, 0);

    inFront = true;
    tour->chooseExit(int(IntroTourExit::record));
    EXPECT_EQ(endings, (std::vector<Ending> { { 5, "record" } }));
}

TEST_F(IntroTourControllerTest, TheLastStepOffersTheRequestedExitsInTheirOrder)
{
    // Record is asked for first but shown last: the buttons follow the tour's own order, not the
    // request's, and the first one shown is the primary.
    const auto everything
        = make({ IntroTourExit::record, IntroTourExit::pdf, IntroTourExit::file, IntroTourExit::youtube });
    goTo(*everything, 5);
    EXPECT_EQ(everything->text(), "강의 녹음, 유튜브 링크, 강의교안·책 PDF — 무엇이든 넣으면 이렇게 정리해 드려요.");
    EXPECT_EQ(buttonsOf(*everything), (QStringList { "유튜브 링크로 시작*", "파일 올리기", "PDF 올리기", "녹음하기" }));
    const QAbstractItemModel &buttons = *everything->exits();
    for (int row = 0; row < buttons.rowCount(); ++row) {
        const auto exit = IntroTourExit(buttons.index(row, 0).data(IntroTourExitButtons::ExitRole).toInt());
        EXPECT_EQ(introTourExitLabel(exit), buttons.index(row, 0).data(IntroTourExitButtons::LabelRole)) << row;
        EXPECT_FALSE(buttons.index(row, 0).data(IntroTourExitButtons::GlyphRole).toString().isEmpty()) << row;
    }

    const auto settings = make({ IntroTourExit::record });
    goTo(*settings, 5);
    EXPECT_EQ(settings->text(), "강의 녹음, 유튜브 링크 — 무엇이든 넣으면 이렇게 정리해 드려요.");
    EXPECT_EQ(buttonsOf(*settings), QStringList { "녹음하기*" });
    settings->chooseExit(int(IntroTourExit::file));
    EXPECT_TRUE(endings.empty()) << "an exit not offered is no ending";
}

TEST_F(IntroTourControllerTest, TheQuizStepStartsTheChromosomeQuestionAndEndsItWhenLeft)
{
    // The first and third items share their text, so the text alone cannot decide; the "ox" one is
    // expected, which is index 2.
    quiz.items = { tourQuizItem("short", chromosomes, 0), tourQuizItem("multiple", "세포란?", 1),
        tourQuizItem("ox", chromosomes, 2) };
    const auto tour = make();
    goTo(*tour, 4);
    ASSERT_EQ(quiz.queue.size(), 1);
    EXPECT_EQ(quiz.queue.first().index, 2) << "the O/X item graded on the device";
    EXPECT_EQ(quiz.queueTitle, "샘플 문제");
    EXPECT_EQ(quiz.views.back(), QuizViewState::solving);

    tour->next();
    EXPECT_EQ(quiz.ends, 1);
    EXPECT_TRUE(quiz.queue.isEmpty());
    EXPECT_EQ(quiz.views.back(), QuizViewState::list);
}

TEST_F(IntroTourControllerTest, TheTourNeverEndsAQueueItDidNotStart)
{
    quiz.items = { tourQuizItem("ox", chromosomes, 0) };
    const QList<QuizSolveItem> users { tourQuizItem("multiple", "세포란?", 1) };

    // The user was solving when the step came.
    quiz.queue = users;
    auto tour = make();
    goTo(*tour, 4);
    EXPECT_EQ(quiz.queue, users);
    EXPECT_EQ(quiz.views.back(), QuizViewState::solving);
    tour->next();
    tour->skip();
    EXPECT_EQ(quiz.ends, 0);

    // The user replaced the tour's question with a queue of their own.
    quiz.queue.clear();
    tour = make();
    goTo(*tour, 4);
    ASSERT_TRUE(tour->question().tourQueue());
    // The check above showed that the tour did start a question, so ending it must depend on what
    // the queue holds now, not merely on having started one.
    quiz.queue = users;
    tour->skip();
    EXPECT_EQ(quiz.ends, 0);
    EXPECT_EQ(quiz.queue, users);
}

TEST_F(IntroTourControllerTest, TheQuestionWaitsThreeSecondsForTheSetsWhileTheStepLasts)
{
    const auto tour = make();
    goTo(*tour, 4);
    // Counted from entering the step: the unsuitable set arrives at 2.8 s, within the wait, and
    // has started nothing by 3.8 s; the suitable one arrives at 3.8 s, after the limit, and has
    // started nothing by 4.8 s.
    time.advance(2800ms);
    quiz.items = { tourQuizItem("qna", "설명하시오.", 0) };
    time.advance(1000ms);
    EXPECT_TRUE(quiz.queue.isEmpty()) << "no question graded on the device";

    quiz.items.append(tourQuizItem("ox", "세포막은 이중층이다.", 1));
    time.advance(1000ms);
    EXPECT_TRUE(quiz.queue.isEmpty()) << "the wait ended at 3 s";
    EXPECT_EQ(quiz.views.back(), QuizViewState::list);

    const auto late = make();
    // The sets of the first half must go before step 4 is entered, or a question could start at
    // once. The step is then left at 0.6 s, so sets that come within the 3 s still start nothing.
    quiz.items.clear();
    goTo(*late, 4);
    time.advance(600ms);
    late->next();
    quiz.items = { tourQuizItem("ox", "세포막은 이중층이다.", 1) };
    time.advance(1000ms);
    EXPECT_TRUE(quiz.queue.isEmpty()) << "the step was left before the sets came";
}

TEST_F(IntroTourControllerTest, APanelThatGoesAwayEndsItsQuestionAfterTheCurrentWork)
{
    quiz.items = { tourQuizItem("ox", chromosomes, 0) };
    auto tour = make();
    goTo(*tour, 4);
    ASSERT_EQ(quiz.queue.size(), 1);
    tour.reset();
    // Destroying the controller only posts the cleanup: ends is 0 right after reset() and 1 once
    // the posted turns have run. That work must therefore not need the controller, which is gone
    // by then.
    EXPECT_EQ(quiz.ends, 0);
    async::runPostedTurns();
    EXPECT_EQ(quiz.ends, 1);
    EXPECT_EQ(quiz.views.back(), QuizViewState::list);
}

} // namespace
} // namespace tavoni
