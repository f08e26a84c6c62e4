/*
 * Exercises the whole quiz pane in a window: drop banner, collection, solver, creation menu and
 * note sheet. Most tests open a lecture, show the pane, drive it through its models or through
 * real mouse and key events, and then look for items by name or read the navigation, note jump and
 * quiz state. settle() has to follow a change before the items are looked at, since the view
 * catches up through events and frames. Fixture texts such as summary and detailed are set before
 * the lecture is opened.
 */
#include "app/core/list_parse_ledger.h"
#include "app/providers/navigation_state.h"
#include "app/views/detail/layout/detail_layout_scope.h"
#include "app/views/quiz/quiz_card_model.h"
#include "app/views/quiz/quiz_collection_model.h"
#include "app/views/quiz/quiz_solver_model.h"
#include "tests/app/views/quiz/quiz_view_fixture.h"
#include "tests/app/widgets/page_stack.h"

#include <QQmlContext>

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
        // One round is not enough when a frame posts events that ask for another frame, so there
        // are three, with a last drain for what the final frame posted.
        for (int turn = 0; turn < 3; ++turn) {
            drainEvents();
            frames.pump();
        }
        drainEvents();
    }
    /// The card of the question shown now.
    QuizCardModel *card() const
    {
        // Looked up afresh on each call, so that a test doesn't hold on to the model of a card
        // that has been replaced. The result is null when no card is found.
        QQuickItem *item = findVisual("quizQuestionCard");
        return item ? item->property("model").value<QuizCardModel *>() : nullptr;
    }
    /// Starts the lecture's queue with `items` and switches its pane to the solver.
    void solve(const QList<QuizSolveItem> &items)
    {
        // The queue is filled before the pane switches, so the solver has questions from the
        // moment it appears.
        quiz().startQueue(lecture, items, QStringLiteral("안 푼 문제"), QuizQueueKind::unanswered);
        navigation().setQuizState(lecture, QuizViewState::solving);
        settle();
    }
};

TEST_F(QuizPaneTest, TheBannerOfUnreadableItemsShowsOverBothSidesAndItsRetryLoadsAgain)
{
    const std::function<void()> stop = opened(lecture);
    // A precondition: without a dropped item there would be no reason for a banner, and the checks
    // below would say nothing.
    ASSERT_GT(served->container.read(listParseLedgerProvider)->droppedFor(ListParseSite::quizSessions, lecture), 0)
        << "the fixture lists a set without an id";
    ASSERT_TRUE(show(pane(), QSize(480, 800)));
    settle();
    QQuickItem *banner = findVisual("quizDropBanner");
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->property("shown").toBool());
    EXPECT_TRUE(findVisual("quizCollectionView") && findVisual("quizCollectionView")->isVisible());

    // The banner found above the collection is checked again after the switch, through the same
    // pointer: it has to outlive the change between the two sides.
    solve({ itemOf("qs_81", 0) });
    EXPECT_TRUE(findVisual("quizSolverView") && findVisual("quizSolverView")->isVisible());
    EXPECT_TRUE(banner->isVisible());

    // A load still running would take the retry in.
    await(quiz().loadSessions(lecture));
    // Opening the lecture has already sent requests to this address, so the retry is measured as
    // one more than before.
    const std::size_t before = requestsTo("GET", "/api/v1/lectures/L1/quizzes");
    QQuickItem *retry = findVisual("errorBannerAction");
    ASSERT_TRUE(retry);
    QMetaObject::invokeMethod(retry, "clicked");
    EXPECT_TRUE(spinUntil([&] { return requestsTo("GET", "/api/v1/lectures/L1/quizzes") == before + 1; }));
}

TEST_F(QuizPaneTest, TheWideLayoutCrossFadesAndThePhoneLayoutSlides)
{
    const std::function<void()> stop = opened(lecture);
    // The pane takes its transition from the scope around it. The layout is set on that scope
    // directly, so the size of the window plays no part.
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
    // `order` is 0 for the collection and 1 for the solver, so the way back has to return it to 0.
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
    // Questions 0 to 2 are right, 3 and 4 wrong and the other five unanswered, which gives the row
    // its 3/10.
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
    // Copied from the finished set and then changed where it differs. The questions are cleared,
    // as a set still being made has none yet.
    QuizSession making = tenQuestions;
    making.id = QStringLiteral("quiz_11");
    making.title = QStringLiteral("객관식 퀴즈 #2");
    making.status = QStringLiteral("generating");
    making.items.clear();
    repository.saveSession(making, [] { return true; });
    ASSERT_TRUE(spinUntil([&] { return setIdsOf(lecture).contains(QStringLiteral("quiz_11")); }));

    ASSERT_TRUE(show(pane()));
    settle();
    // settle() gives events and frames their turn but lets hardly any time pass. The wait is for
    // what runs by the clock, so that the screenshot shows the pane at rest.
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
    // contentHeight less the height of the list is the furthest it scrolls: there the last row
    // touches the lower edge.
    list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
    settle();
    saveScreenshot("quiz-collection-end");
    // Back to the top, so that the menu's screenshot shows the start of the list behind it.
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
    // The answered card has to stay in place with both its options although a second question is
    // waiting, so the result can be read.
    card()->tapOption(1);
    settle();
    QTest::qWait(400);
    EXPECT_TRUE(findVisual("quizOption_0") && findVisual("quizOption_1"));
    saveScreenshot("quiz-answered-ox");
}

TEST_F(QuizPaneTest, TheNoteSheetShowsTheSubtopicUnderItsMajorAndItsButtonClosesItBeforeTheJump)
{
    // The heading carries an emoji that sourceMajor below lacks, so the sheet can find its part
    // only if the two are matched without it.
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
    // Answering opens the answer side, without which a card offers no way to the notes.
    card()->tapOption(0);
    settle();
    card()->openNotes();
    QQuickItem *sheet = nullptr;
    // The lambda stores the heading it finds in `sheet`, which is how the check after the wait
    // gets at it.
    ASSERT_TRUE(spinUntil([&] {
        sheet = findVisual("quizNoteSheetHeading");
        return sheet && sheet->isVisible();
    }));
    EXPECT_EQ(sheet->property("text").toString(), "세포의 구조") << "the major's title, without its emoji";
    QTest::qWait(400);
    saveScreenshot("quiz-note-sheet");

    // Starts as true, so the test can't pass without the signal having come. The sheet is looked
    // at inside the handler because only that moment tells the order; after the wait it could be
    // closed either way.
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
    // The notes have a heading, but not the one the question names, so there is no part for a
    // sheet to show.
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
    // The sheet may be absent or merely hidden; both count as not shown.
    EXPECT_FALSE(findVisual("quizNoteSheet") && findVisual("quizNoteSheet")->isVisible());
}

TEST_F(QuizPaneTest, ClicksOnTheCreationMenuAndItsPlusStayOffTheSetCardsBeneath)
{
    const std::function<void()> stop = opened(lecture);
    // Enough sets to fill the pane, so a card lies under the plus and under the menu's tiles.
    for (int n = 1; n <= 6; ++n) {
        QuizSession set;
        set.id = QStringLiteral("quiz_%1").arg(n);
        set.lectureId = lecture;
        set.title = QStringLiteral("OX 퀴즈 #%1").arg(n);
        set.quizType = QStringLiteral("ox");
        // Each set gets its own second, which leaves no ties when the rows are sorted by time:
        // quiz_6 is the newest of these.
        set.createdAt = time::Instant::fromSeconds(1'900'000'000 + n);
        QuizQuestion question;
        question.id = 1;
        question.type = set.quizType;
        question.question = QStringLiteral("문항");
        question.answer = QStringLiteral("O");
        set.items.append(question);
        repository.saveSession(set, [] { return true; });
    }
    // quiz_6 is saved last, so waiting for it covers the sets before it.
    ASSERT_TRUE(spinUntil([&] { return setIdsOf(lecture).contains(QStringLiteral("quiz_6")); }));
    ASSERT_TRUE(show(pane(), QSize(420, 700)));
    settle();
    QTest::qWait(700);
    // A lambda and not a value, as the state has to be read again after each click.
    const auto solving = [&] { return navigation().state().views.value(lecture).quizState == QuizViewState::solving; };
    // The set card under `at`, as a precondition of the case.
    const auto cardUnder = [&](QPoint at) {
        // Walks the item tree from the window's root and compares rectangles in scene coordinates.
        // It takes no notice of what is stacked on top, and an item that is covered still counts
        // as visible. That is what is needed to find a card beneath the menu.
        QList<QQuickItem *> pending { window->contentItem() };
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->objectName().startsWith("quizSource_") && item->isVisible()
                && item->mapRectToScene(item->boundingRect()).contains(at))
                return true;
            pending.append(item->childItems());
        }
        return false;
    };
    const auto clickAt = [&](QPoint at) {
        // A real click at a point in the window, so that Qt itself picks the item that gets it.
        // Invoking `clicked` on the button would pass even if the click also reached the card
        // beneath.
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
        QTest::qWait(300);
    };

    QQuickItem *plus = findVisual("quizCreateButton");
    ASSERT_TRUE(plus);
    const QPoint plusAt = plus->mapToScene(QPointF(plus->width() / 2, plus->height() / 2)).toPoint();
    ASSERT_TRUE(cardUnder(plusAt)) << "a set card lies under the plus";
    clickAt(plusAt);
    EXPECT_TRUE(findVisual("quizCreateMenu") && findVisual("quizCreateMenu")->isVisible()) << "the plus opens the menu";
    EXPECT_FALSE(solving()) << "the card under the plus stays shut";

    QQuickItem *menu = findVisual("quizCreateMenu");
    ASSERT_TRUE(menu);
    const QRectF menuRect = menu->mapRectToScene(menu->boundingRect());
    // Sixteen pixels below the menu's lower edge and level with its middle, which is outside the
    // menu but still over the list.
    const QPoint outside(menuRect.center().x(), menuRect.bottom() + 16);
    ASSERT_TRUE(cardUnder(outside)) << "a set card lies under the scrim there";
    clickAt(outside);
    EXPECT_FALSE(findVisual("quizCreateMenu") && findVisual("quizCreateMenu")->isVisible()) << "the scrim closes it";
    EXPECT_FALSE(solving()) << "the card under the scrim stays shut";

    // The click outside has closed the menu, so it is opened again for the tiles.
    clickAt(plusAt);
    // The first tile with a set card beneath it.
    QPoint tileAt;
    // All four tiles are checked for being visible, but just the first one over a card is kept. A
    // null point, (0, 0), means that none has been found yet.
    for (const char *type : { "ox", "multiple", "qna", "short" }) {
        QQuickItem *tile = findVisual(QByteArray("quizCreateTile_").append(type).constData());
        ASSERT_TRUE(tile && tile->isVisible()) << type;
        const QPoint at = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint();
        if (tileAt.isNull() && cardUnder(at))
            tileAt = at;
    }
    ASSERT_FALSE(tileAt.isNull()) << "a set card lies under a tile";
    clickAt(tileAt);
    EXPECT_TRUE(spinUntil([&] { return requestsTo("POST", "/api/v1/questions") == 1; })) << "one set is made";
    // The wait ends at the first request. Draining and counting again catches a second one set off
    // by the same click.
    drainEvents();
    EXPECT_EQ(requestsTo("POST", "/api/v1/questions"), 1u);
    EXPECT_FALSE(solving()) << "the card under the tile stays shut";
}

// From the keyboard: Tab reaches the plus and Enter opens the menu, which holds Tab among its own controls; Escape
// closes it before the page and gives the focus back to the plus.
TEST_F(QuizPaneTest, TheCreationMenuFromTheKeyboardHoldsTabAndEscapeClosesItBeforeThePage)
{
    const std::function<void()> stop = opened(lecture);
    PageStack stack(QStringLiteral("/quiz"), QStringLiteral("/quiz"), pane());
    // The property has to be set before show() loads the QML that refers to testRouter.
    served->engine.rootContext()->setContextProperty(QStringLiteral("testRouter"), &stack.router);
    ASSERT_TRUE(show("RouterStack { anchors.fill: parent; router: testRouter }", QSize(420, 700)));
    settle();
    QTest::qWait(700);
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.get(), key, modifiers);
        settle();
    };
    QQuickItem *plus = findVisual("quizCreateButton");
    ASSERT_TRUE(plus);
    // At most 30 steps, so a plus that Tab can't reach ends in the failed check below and not in
    // an endless loop.
    for (int i = 0; i < 30 && window->activeFocusItem() != plus; ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(window->activeFocusItem(), plus);

    press(Qt::Key_Return);
    QQuickItem *menu = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (menu = findVisual("quizCreateMenu")) && menu->isVisible(); }));
    settle();
    // Each third press goes backwards (at 2, 5, 8 and 11), so the focus is tested in both
    // directions. isAncestorOf is false for the menu itself, so the focus has to be on something
    // inside it.
    for (int i = 0; i < 12; ++i) {
        press(i % 3 == 2 ? Qt::Key_Backtab : Qt::Key_Tab);
        QQuickItem *focused = window->activeFocusItem();
        ASSERT_TRUE(focused && menu->isAncestorOf(focused)) << "Tab " << i << " left the menu";
    }

    // The same key is pressed twice with different results: while the menu is open it takes
    // Escape, and only once it is gone does the key reach the page.
    press(Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return !findVisual("quizCreateMenu") || !findVisual("quizCreateMenu")->isVisible(); }))
        << "Escape closes the menu";
    EXPECT_TRUE(stack.onPage()) << "and leaves the page alone";
    EXPECT_TRUE(spinUntil([&] { return window->activeFocusItem() == plus; })) << "the plus has the focus back";
    press(Qt::Key_Escape);
    EXPECT_FALSE(stack.onPage()) << "the next Escape leaves the page";
    // The view uses stack.router, and stack is local to this test, so the view has to go first.
    root.reset();
    drainEvents();
}

} // namespace
} // namespace tavoni::test
