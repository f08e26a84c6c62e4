#include "app/core/list_parse_ledger.h"
#include "app/providers/navigation_state.h"
#include "app/views/detail/layout/detail_layout_scope.h"
#include "app/views/quiz/quiz_card_model.h"
#include "app/views/quiz/quiz_collection_model.h"
#include "app/views/quiz/quiz_solver_model.h"
#include "tests/app/views/quiz/quiz_view_fixture.h"

namespace tavoni::test {
namespace {

class QuizPaneTest : public QuizViewTest
{
protected:
    NavigationNotifier &navigation() { return *served->container.read(navigationProvider); }
    NoteJumpNotifier &jumps() { return *served->container.read(noteJumpProvider); }
    QByteArray pane() const { return "StudyQuiz { anchors.fill: parent; lectureId: \"" + lecture.toUtf8() + "\" }"; }
    void settle()
    {
        for (int turn = 0; turn < 3; ++turn) {
            drainEvents();
            frames.pump();
        }
        drainEvents();
    }
    /// The card of the question shown now.
    QuizCardModel *card() const
    {
        QQuickItem *item = findVisual("quizQuestionCard");
        return item ? item->property("model").value<QuizCardModel *>() : nullptr;
    }
    /// Starts the lecture's queue with `items` and switches its pane to the solver.
    void solve(const QList<QuizSolveItem> &items)
    {
        quiz().startQueue(lecture, items, QStringLiteral("안 푼 문제"), QuizQueueKind::unanswered);
        navigation().setQuizState(lecture, QuizViewState::solving);
        settle();
    }
};

TEST_F(QuizPaneTest, TheBannerOfUnreadableItemsShowsOverBothSidesAndItsRetryLoadsAgain)
{
    const std::function<void()> stop = opened(lecture);
    ASSERT_GT(served->container.read(listParseLedgerProvider)->droppedFor(ListParseSite::quizSessions, lecture), 0)
        << "the fixture lists a set without an id";
    ASSERT_TRUE(show(pane(), QSize(480, 800)));
    settle();
    QQuickItem *banner = findVisual("quizDropBanner");
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->property("shown").toBool());
    EXPECT_TRUE(findVisual("quizCollectionView") && findVisual("quizCollectionView")->isVisible());

    solve({ itemOf("qs_81", 0) });
    EXPECT_TRUE(findVisual("quizSolverView") && findVisual("quizSolverView")->isVisible());
    EXPECT_TRUE(banner->isVisible());

    // A load still running would take the retry in.
    await(quiz().loadSessions(lecture));
    const std::size_t before = requestsTo("GET", "/api/v1/lectures/L1/quizzes");
    QQuickItem *retry = findVisual("errorBannerAction");
    ASSERT_TRUE(retry);
    QMetaObject::invokeMethod(retry, "clicked");
    EXPECT_TRUE(spinUntil([&] { return requestsTo("GET", "/api/v1/lectures/L1/quizzes") == before + 1; }));
}

TEST_F(QuizPaneTest, TheWideLayoutCrossFadesAndThePhoneLayoutSlides)
{
    const std::function<void()> stop = opened(lecture);
    ASSERT_TRUE(show("DetailLayoutScope { id: scope; objectName: \"scope\"; anchors.fill: parent\n" + pane() + "\n}"));
    auto *scope = root->findChild<DetailLayoutScope *>("scope");
    ASSERT_TRUE(scope);
    scope->setLayout(DetailLayout { DetailShape::wideOpen, 1280, 400 });
    settle();
    EXPECT_TRUE(findVisual("quizFade"));
    EXPECT_FALSE(findVisual("quizSlide"));

    scope->setLayout(DetailLayout { DetailShape::phone, 480, 400 });
    settle();
    QQuickItem *slide = findVisual("quizSlide");
    ASSERT_TRUE(slide);
    EXPECT_FALSE(findVisual("quizFade"));
    EXPECT_EQ(slide->property("duration").toInt(), 500);
    solve({ itemOf("qs_81", 0) });
    EXPECT_EQ(slide->property("order").toInt(), 1) << "the solver comes in from the side";
    navigation().setQuizState(lecture, QuizViewState::list);
    settle();
    EXPECT_EQ(slide->property("order").toInt(), 0);
}

TEST_F(QuizPaneTest, AFixtureLecturesCollectionAndItsMenu)
{
    summary = QStringLiteral(u"## 요약\n내용\n\n### 📝 자가 점검 (Q/A)\n- **Q.** 세포막의 기능은? → **A.** 물질 출입 "
                             u"조절\n- **Q.** 리보솜의 역할은? → **A.** 단백질 합성\n");
    const std::function<void()> stop = opened(lecture);
    QuizSession tenQuestions;
    tenQuestions.id = QStringLiteral("quiz_10");
    tenQuestions.lectureId = lecture;
    tenQuestions.title = QStringLiteral("단답형 퀴즈 #1");
    tenQuestions.quizType = QStringLiteral("short");
    tenQuestions.createdAt = time::Instant::fromSeconds(1'900'000'000);
    for (int i = 0; i < 10; ++i) {
        QuizQuestion question;
        question.id = i + 1;
        question.type = tenQuestions.quizType;
        question.question = QStringLiteral("문항 %1").arg(i + 1);
        question.answer = QStringLiteral("답");
        if (i < 3)
            question.lastCorrect = true;
        else if (i < 5)
            question.lastCorrect = false;
        tenQuestions.items.append(question);
    }
    repository.saveSession(tenQuestions, [] { return true; });
    QuizSession making = tenQuestions;
    making.id = QStringLiteral("quiz_11");
    making.title = QStringLiteral("객관식 퀴즈 #2");
    making.status = QStringLiteral("generating");
    making.items.clear();
    repository.saveSession(making, [] { return true; });
    ASSERT_TRUE(spinUntil([&] { return setIdsOf(lecture).contains(QStringLiteral("quiz_11")); }));

    ASSERT_TRUE(show(pane()));
    settle();
    QTest::qWait(700);
    auto *collection = findVisual("quizCollectionView")->property("model").value<QuizCollectionModel *>();
    ASSERT_TRUE(collection);
    QStringList rows;
    for (const QuizSourceRow &row : collection->content().rows)
        rows.append(row.title + " " + (row.kind == QuizSourceKind::generating ? "생성 중" : row.progress));
    EXPECT_TRUE(rows.contains("스스로 점검 1/2")) << rows.join(", ").toStdString();
    EXPECT_TRUE(rows.contains("단답형 퀴즈 #1 3/10")) << rows.join(", ").toStdString();
    EXPECT_TRUE(rows.contains("객관식 퀴즈 #2 생성 중")) << rows.join(", ").toStdString();
    saveScreenshot("quiz-collection");
    // The rest of the list, down to the set still being made.
    QQuickItem *list = findVisual("quizCollectionList");
    ASSERT_TRUE(list);
    list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
    settle();
    saveScreenshot("quiz-collection-end");
    list->setProperty("contentY", 0);

    collection->openMenu();
    settle();
    QTest::qWait(400);
    EXPECT_TRUE(findVisual("quizCreateMenu"));
    saveScreenshot("quiz-create-menu");
}

TEST_F(QuizPaneTest, AnAnsweredOXCardOnThePane)
{
    const std::function<void()> stop = opened(lecture);
    ASSERT_TRUE(show(pane()));
    solve({ itemOf("qs_81", 0), itemOf("qs_82", 0) });
    ASSERT_TRUE(card());
    card()->tapOption(1);
    settle();
    QTest::qWait(400);
    EXPECT_TRUE(findVisual("quizOption_0") && findVisual("quizOption_1"));
    saveScreenshot("quiz-answered-ox");
}

TEST_F(QuizPaneTest, TheNoteSheetShowsTheSubtopicUnderItsMajorAndItsButtonClosesItBeforeTheJump)
{
    detailed = QStringLiteral(
        "## 🧬 세포의 구조\n\n### 세포막\n\n세포막은 **인지질 이중층**으로 되어 있다.\n\n"
        "- 친수성 머리\n- 소수성 꼬리\n\n### 핵\n\n핵은 유전 정보를 담는다.\n");
    const std::function<void()> stop = opened(lecture);
    ASSERT_TRUE(show(pane()));
    QuizSolveItem item = itemOf("qs_81", 1);
    item.question.sourceMajor = QStringLiteral("세포의 구조");
    item.question.sourceSubtopic = QStringLiteral("세포막");
    item.question.explanation = QStringLiteral("세포막은 두 겹의 인지질로 되어 있다.");
    solve({ item });
    ASSERT_TRUE(card());
    card()->tapOption(0);
    settle();
    card()->openNotes();
    QQuickItem *sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        sheet = findVisual("quizNoteSheetHeading");
        return sheet && sheet->isVisible();
    }));
    EXPECT_EQ(sheet->property("text").toString(), "세포의 구조") << "the major's title, without its emoji";
    QTest::qWait(400);
    saveScreenshot("quiz-note-sheet");

    bool sheetOpenAtJump = true;
    QObject::connect(&jumps(), &NoteJumpNotifier::stateChanged, &jumps(), [&] {
        sheetOpenAtJump = findVisual("quizNoteSheetHeading") && findVisual("quizNoteSheetHeading")->isVisible();
    });
    QQuickItem *button = findVisual("quizNoteSheetOpenNotes");
    ASSERT_TRUE(button);
    QMetaObject::invokeMethod(button, "clicked");
    ASSERT_TRUE(spinUntil([&] { return jumps().state().has_value(); }));
    EXPECT_FALSE(sheetOpenAtJump);
    EXPECT_EQ(jumps().state()->majorTitle, "세포의 구조");
    EXPECT_EQ(jumps().state()->subtopicTitle, "세포막");
}

TEST_F(QuizPaneTest, WithoutTheQuestionsPartInTheNotesTheWayToTheNotesJumpsStraightThere)
{
    detailed = QStringLiteral("## 다른 단원\n\n내용\n");
    const std::function<void()> stop = opened(lecture);
    ASSERT_TRUE(show(pane()));
    QuizSolveItem item = itemOf("qs_81", 1);
    item.question.sourceMajor = QStringLiteral("세포의 구조");
    solve({ item });
    card()->tapOption(0);
    settle();
    card()->openNotes();
    drainEvents();
    ASSERT_TRUE(jumps().state());
    EXPECT_EQ(jumps().state()->majorTitle, "세포의 구조");
    EXPECT_FALSE(findVisual("quizNoteSheet") && findVisual("quizNoteSheet")->isVisible());
}

} // namespace
} // namespace tavoni::test
