/*
 * Runs the collection's model inside a loaded QML view against the test backend. A test shows a
 * collection, drives its model or the quiz notifier, and reads the outcome from the quiz state,
 * the navigation state or bars, where messages end up. Reports travel through the state: a refused
 * or failed generation leaves lastError or capNoticeLectureId there, and a collection on show
 * takes it up in a later frame. The tests therefore run frames by hand.
 */
#include "app/providers/navigation_state.h"
#include "app/views/quiz/quiz_collection_model.h"
#include "tests/app/views/quiz/quiz_view_fixture.h"

namespace tavoni::test {
namespace {

using fakebackend::QuizGeneration;

class QuizCollectionModelTest : public QuizViewTest
{
protected:
    /// A collection of `lectureId` in a pane of its own; `root` holds it until the test replaces it.
    QuizCollectionModel *shown(const QString &lectureId)
    {
        // The old view goes before the new one loads, so two collections never compete for the
        // same report.
        root.reset();
        load("QuizCollectionView { anchors.fill: parent; lectureId: \"" + lectureId.toUtf8() + "\" }");
        return root ? root->findChild<QuizCollectionModel *>() : nullptr;
    }
    QuizViewState quizViewOf(const QString &lectureId)
    {
        return served->container.read(navigationProvider)->state().forLecture(lectureId).quizState;
    }
    void settleFrame()
    {
        // The first drain lets changes reach the view, pump runs the frame, and the second drain
        // handles what that frame posted.
        drainEvents();
        frames.pump();
        drainEvents();
    }
};

TEST_F(QuizCollectionModelTest, EachControlStartsItsQueueAndSwitchesThePaneToSolving)
{
    const std::function<void()> stop = opened(lecture);
    QuizCollectionModel *collection = shown(lecture);
    ASSERT_TRUE(collection);
    ASSERT_TRUE(spinUntil([&] { return collection->body() == QuizCollectionBody::list; }));

    const struct
    {
        const char *name;
        std::function<void()> tap;
        QString title;
        qsizetype size;
    } cases[] = {
        { "unanswered", [&] { collection->startUnanswered(); }, "안 푼 문제", 2 },
        { "wrong", [&] { collection->startWrong(); }, "틀린 것 다시", 0 },
        { "shuffled", [&] { collection->startShuffled(); }, "전체 섞어 풀기", 3 },
        { "a set", [&] { collection->startSource("qs_82"); }, "객관식 퀴즈 #1", 1 },
    };
    for (const auto &c : cases) {
        // Each case starts from no queue and the list view. Otherwise the empty "wrong" case would
        // find the two questions that "unanswered" left behind.
        quiz().endSession(lecture);
        served->container.read(navigationProvider)->setQuizState(lecture, QuizViewState::list);
        c.tap();
        EXPECT_EQ(state().currentQueueFor(lecture).size(), c.size) << c.name;
        EXPECT_EQ(state().currentQueueTitleFor(lecture), c.size ? std::optional(c.title) : std::nullopt) << c.name;
        EXPECT_EQ(quizViewOf(lecture), c.size ? QuizViewState::solving : QuizViewState::list)
            << c.name << ": an empty queue starts nothing";
    }
}

TEST_F(QuizCollectionModelTest, AGenerationErrorShowsOnceAfterTheFrameWithTheConsentAction)
{
    const std::function<void()> stop = opened(lecture);
    QuizCollectionModel *collection = shown(lecture);
    routes.setGeneration(QuizGeneration::ConsentRequired);
    await(quiz().createSession(10, lecture, QStringLiteral("ox")));
    drainEvents();
    EXPECT_TRUE(bars.isEmpty()) << "not before the frame";
    EXPECT_TRUE(state().lastError);

    settleFrame();
    // A second frame would add the message again if the first one had left the error in place.
    settleFrame();
    EXPECT_EQ(bars, (QStringList { "AI 처리 동의가 필요해요 [동의하기]" }));
    EXPECT_FALSE(state().lastError) << "cleared once shown";
    Q_UNUSED(collection);
}

TEST_F(QuizCollectionModelTest, AReportWhoseFrameFindsNoCollectionWaitsForTheNextOne)
{
    const std::function<void()> stop = opened(lecture);
    // Two reports are raised for `lecture` while L9 is on show. With the cap at 1 the first
    // attempt leaves the cap notice; with the cap at 0 the second one reaches the server error and
    // leaves lastError.
    routes.setSetCap(1);
    shown(QStringLiteral("L9"));
    await(quiz().createSession(10, lecture, QStringLiteral("ox")));
    routes.setGeneration(QuizGeneration::ServerError);
    routes.setSetCap(0);
    shown(QStringLiteral("L9"));
    await(quiz().createSession(10, lecture, QStringLiteral("ox")));
    ASSERT_TRUE(state().lastError);
    ASSERT_EQ(state().capNoticeLectureId, lecture);
    // The view goes when both reports are in but no frame has run since the last one, so the frame
    // finds no collection to show them.
    root.reset();
    settleFrame();
    EXPECT_TRUE(bars.isEmpty());
    EXPECT_TRUE(state().lastError) << "nothing cleared once the view is gone";
    EXPECT_EQ(state().capNoticeLectureId, lecture);

    QuizCollectionModel *other = shown(QStringLiteral("L9"));
    settleFrame();
    EXPECT_EQ(bars.size(), 1) << "the error text shows in any lecture's collection";
    EXPECT_EQ(other->menuMode(), QuizCreateMenuMode::hidden) << "the cap notice only in its lecture's";
    EXPECT_EQ(state().capNoticeLectureId, lecture);

    // Showing the lecture itself takes the notice out of the state, but its menu stays on the
    // notice through later frames.
    QuizCollectionModel *own = shown(lecture);
    settleFrame();
    EXPECT_EQ(own->menuMode(), QuizCreateMenuMode::capNotice);
    EXPECT_FALSE(state().capNoticeLectureId);
    settleFrame();
    EXPECT_EQ(own->menuMode(), QuizCreateMenuMode::capNotice) << "once per report";
    EXPECT_EQ(bars.size(), 1);
}

TEST_F(QuizCollectionModelTest, TheSelfCheckRowComesFromTheSummaryOfTheNotes)
{
    // The two question and answer lines under the self-check heading become the two questions of
    // the row. The text is set before the view loads.
    summary
        = QStringLiteral(u"## 요약\n내용\n\n### 📝 자가 점검 (Q/A)\n- **Q.** 세포막의 기능은? → **A.** 물질 출입 조절\n"
                         u"- **Q.** 리보솜의 역할은? → **A.** 단백질 합성\n");
    QuizCollectionModel *collection = shown(QStringLiteral("L9"));
    ASSERT_TRUE(spinUntil([&] { return collection->content().rows.size() == 1; }));
    const QuizSourceRow &row = collection->content().rows[0];
    EXPECT_EQ(row.kind, QuizSourceKind::selfCheck);
    EXPECT_EQ(row.subtitle, "2문제 · 강의 처리 때 준비됨");
    EXPECT_EQ(collection->body(), QuizCollectionBody::list) << "shown before any set exists";

    collection->startSource(selfCheckSessionKey);
    EXPECT_EQ(state().currentQueueTitleFor(QStringLiteral("L9")), "스스로 점검");
    EXPECT_EQ(state().currentQueueFor(QStringLiteral("L9")).size(), 2);
}

TEST_F(QuizCollectionModelTest, ThePlusButtonOnTheSampleLectureOnlyTellsWhy)
{
    // The lecture decides what openMenu does: for the sample the menu stays hidden and a message
    // appears, for another lecture the menu opens and the number of messages stays at one.
    QuizCollectionModel *sample = shown(QStringLiteral("sample_lecture"));
    sample->openMenu();
    EXPECT_EQ(sample->menuMode(), QuizCreateMenuMode::hidden);
    EXPECT_EQ(bars, (QStringList { "샘플 강의에서는 준비된 퀴즈로 풀어보세요. 직접 만들려면 내 강의를 올려주세요." }));

    QuizCollectionModel *own = shown(lecture);
    own->openMenu();
    EXPECT_EQ(own->menuMode(), QuizCreateMenuMode::create);
    EXPECT_EQ(bars.size(), 1);
}

} // namespace
} // namespace tavoni::test
