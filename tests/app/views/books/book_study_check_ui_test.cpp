/*
 * Loads the at-a-glance tab over the fake backend and checks its cards, the ticks and unfolded
 * answers, and its empty and failed states. The tests reach the tab through object names and
 * through the controller that show() takes from it. Backend changes must be made before show(),
 * because loading the tab starts its requests.
 */
#include "app/providers/book/book_nav_notifier.h"
#include "app/views/books/tabs/book_study_check_controller.h"
#include "app/views/detail/study_check/study_check_sync.h"
#include "tests/app/views/books/book_tab_fixture.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// The at-a-glance tab of the fake backend's demo book: two chapters and a lead; a question for chapter 1 and one
// for chapter 2, which failed.
class BookStudyCheckTest : public test::BookTabWindow
{
protected:
    /// Shows the tab, on the at-a-glance tab.
    void show()
    {
        container.read(bookNavProvider)->selectRead(bookId, BookReadTab::glance);
        ASSERT_TRUE(load(QStringLiteral(R"(
            WideReadingScope {
                anchors.fill: parent
                BookStudyCheck { objectName: "tab"; anchors.fill: parent; bookId: "%1" }
            }
        )")
                             .arg(bookId)
                             .toUtf8(),
            QSize(1280, 800)));
        // The controller is taken from the tab just loaded, so the pointer is good only as long as
        // that tab; loading again fetches a new one.
        glance = qobject_cast<BookStudyCheckController *>(find("tab")->property("controller").value<QObject *>());
        ASSERT_TRUE(glance);
    }

    /// Shows the tab and waits for its cards.
    void open()
    {
        show();
        // Waits for the first box as well as the body, since the tests use its item right after
        // open().
        ASSERT_TRUE(until([&] { return glance->body() == BookStudyCheckBody::cards && find("book-check-box-0"); }));
    }

    // Searches from the parent of question 0's box, so that it finds this question's answer and
    // not another's. The box must exist already.
    QQuickItem *answer() const { return findIn(find("book-check-box-0")->parentItem(), "bookSelfCheckAnswer"); }

    BookStudyCheckController *glance = nullptr;
};

TEST_F(BookStudyCheckTest, TheLeadAndTheQuestionsByChapterWithAFailedChaptersLineInPlaceOfItsQuestions)
{
    open();
    EXPECT_TRUE(find("book-overview-card")->isVisible()) << "two chapters and a lead";
    EXPECT_TRUE(find("book-self-check-card")->isVisible());
    EXPECT_TRUE(find("book-check-box-0")->isVisible());
    QQuickItem *failed = find("book-check-failed-2");
    ASSERT_TRUE(failed && failed->isVisible());
    EXPECT_EQ(failed->property("text").toString(),
        QStringLiteral("세포 분열은 정리하지 못해 점검이 없어요 — 다시 정리하면 생겨요"));
    EXPECT_FALSE(find("book-check-box-1")) << "chapter 2's question is not shown";
}

TEST_F(BookStudyCheckTest, ATickIsKeptByTheQuestionsPlaceAndAnAnswerStaysUnfoldedOnlyWhileTheTabLives)
{
    open();
    auto *sync = qobject_cast<StudyCheckSync *>(findObject("bookStudyCheckSync"));
    ASSERT_TRUE(sync);
    EXPECT_EQ(sync->lectureId(), bookId);
    click(find("book-check-box-0"));
    ASSERT_TRUE(until([&] { return find("book-check-box-0")->property("ticked").toBool(); }));
    // The sync holds the question's position, 0, and not its text or chapter.
    EXPECT_EQ(sync->checked(), QList<int> { 0 });

    EXPECT_FALSE(answer()->isVisible());
    click(findIn(find("book-check-box-0")->parentItem(), "bookSelfCheckFold"));
    ASSERT_TRUE(until([&] { return answer()->isVisible(); }));
    pumpFrame();
    saveScreenshot("book_glance_answer_open");

    // Hiding keeps the same item alive, so the unfolded state must survive it.
    find("tab")->setVisible(false);
    pumpFrame();
    find("tab")->setVisible(true);
    pumpFrame();
    EXPECT_TRUE(answer()->isVisible()) << "kept while the tab lives";

    // Destroys the tab, unlike the hiding above, and lets queued events run before a new one is
    // loaded. The glance pointer dangles from here until open() sets it again.
    root.reset();
    test::drainEvents();
    open();
    EXPECT_FALSE(answer()->isVisible()) << "a new tab starts folded";
}

TEST_F(BookStudyCheckTest, ABookWithoutOverviewShowsTheEmptyStateAndAFailedManifestItsRetry)
{
    // Replaces the demo book under the same id with one that has no overview, and makes the first
    // chapters request fail. The first load therefore ends in the failed state, and the retry gets
    // through to the empty one.
    fakebackend::FakeBook book = fakebackend::demoBook();
    book.overviewJson.reset();
    books.addBook(bookId.toStdString(), book);
    books.failNext("GET", "/api/v1/books/:bookId/chapters", 400);
    // Not open(), which waits for cards that do not appear here.
    show();
    QQuickItem *failed = find("bookStudyCheckFailed");
    ASSERT_TRUE(until([&] { return failed->isVisible(); }));
    EXPECT_EQ(failed->property("message").toString(), QStringLiteral("PDF 정리를 불러오지 못했어요."));

    QMetaObject::invokeMethod(glance, "retry");
    ASSERT_TRUE(until([&] { return find("bookStudyCheckEmpty")->isVisible(); }));
    EXPECT_EQ(
        find("bookStudyCheckEmpty")->property("title").toString(), QStringLiteral("한눈에 보기를 만들지 못했어요"));
    EXPECT_FALSE(glance->ready()) << "no card drawn";
}

} // namespace
} // namespace tavoni
