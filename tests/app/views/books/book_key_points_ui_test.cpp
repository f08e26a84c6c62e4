/*
 * Drives the key points tab in a QML window against the fake backend and checks both what is drawn
 * and the state that clicks leave behind. open() builds on show(), which selects the tab, loads
 * the QML and keeps the notifier and controller the tests go on to use. Other book data or a
 * failing request is arranged before that, since the tab fetches as it loads. Conditions that need
 * loads or animations are awaited with until(), and pumpFrame() draws a single frame.
 */
#include "app/providers/book/book_nav_notifier.h"
#include "app/providers/tab_top/tab_top_notifier.h"
#include "app/views/books/tabs/book_key_points_controller.h"
#include "tests/app/views/books/book_tab_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace tavoni {
namespace {

// The key points tab of the fake backend's demo book: chapter 1 has key points, chapter 2's part is blank.
class BookKeyPointsTest : public test::BookTabWindow
{
protected:
    /// Shows the tab, on the key points.
    void show()
    {
        nav = container.read(bookNavProvider);
        // Selected before the QML loads, so the tab is already the current one when it is first
        // built.
        nav->selectRead(bookId, BookReadTab::keyPoints);
        ASSERT_TRUE(load(QStringLiteral(R"(
            WideReadingScope {
                anchors.fill: parent
                BookKeyPoints { objectName: "tab"; anchors.fill: parent; bookId: "%1" }
            }
        )")
                             .arg(bookId)
                             .toUtf8(),
            QSize(1280, 800)));
        keyPoints = qobject_cast<BookKeyPointsController *>(find("tab")->property("controller").value<QObject *>());
        ASSERT_TRUE(keyPoints);
    }

    /// Shows the tab and waits for its card.
    void open()
    {
        show();
        ASSERT_TRUE(until(
            [&] { return keyPoints->body() == BookKeyPointsBody::card && find("book-key-points-card")->isVisible(); }));
    }

    /// The demo book with a long key points text for both chapters, so the card scrolls.
    void givenLongKeyPoints()
    {
        fakebackend::FakeBook book = fakebackend::demoBook();
        std::string lines;
        // The doubled backslash puts the two characters \n into the JSON, where they are the
        // escape for a line break; a raw line break inside a JSON string would be invalid.
        for (int i = 0; i < 30; ++i)
            lines += "- 세포 소기관은 저마다 맡은 일이 있어요.\\n";
        book.overviewJson = R"({"lead_md":"세포","chapters":[{"chapter_no":1,"heading":"세포의 구조","md":")" + lines
            + R"("},{"chapter_no":2,"heading":"","md":")" + lines + R"("}],"self_check":[]})";
        books.addBook(bookId.toStdString(), book);
    }

    QQuickItem *scroll() const { return find("bookKeyPointsScroll"); }
    double contentY() const { return scroll()->property("contentY").toDouble(); }

    BookNavNotifier *nav = nullptr;
    BookKeyPointsController *keyPoints = nullptr;
};

TEST_F(BookKeyPointsTest, EachChaptersPartUnderItsLinkedHeadingAndOnlyThoseChaptersInTheContents)
{
    open();
    EXPECT_EQ(findAllVisible("bookKeyPointsPart").size(), 1) << "chapter 2's blank part is left out";
    EXPECT_TRUE(findAllVisible("bookKeyPointsDivider").isEmpty()) << "no line above the first part";
    QQuickItem *link = find("bookKeyPointsLink");
    ASSERT_TRUE(link && link->isVisible());
    EXPECT_EQ(link->property("label").toString(), QStringLiteral("세포의 구조"));

    nav->openToc(bookId);
    // Once chapter 1's row is there the list is built, which gives the two absence checks below
    // their meaning.
    ASSERT_TRUE(until([&] { return find("book-toc-chapter-1") && find("book-toc-chapter-1")->isVisible(); }));
    EXPECT_FALSE(find("book-toc-chapter-2")) << "a chapter without key points is not in the contents";
    EXPECT_FALSE(find("book-toc-section-1-0")) << "chapter rows only";
    QQuickItem *panel = find("bookKeyPointsToc");
    // The left edge has to reach scene x 1280 - 330 = 950 or less, so at least 330 pixels of the
    // window lie to the right of it.
    EXPECT_TRUE(until([&] { return panel->mapToScene(QPointF(0, 0)).x() <= 1280 - 330; })) << "the drawer opened";
    saveScreenshot("book_key_points_toc");

    nav->closeToc(bookId);
    click(link);
    const BookScreenState state = container.read(bookViewProvider, bookId)->state();
    EXPECT_EQ(state.readTab, BookReadTab::notes);
    EXPECT_EQ(state.visit.openChapter, 1);
    ASSERT_TRUE(state.visit.chapterJump);
    EXPECT_FALSE(state.visit.chapterJump->headingIndex) << "the chapter's top";
}

TEST_F(BookKeyPointsTest, TheDrawerOpensOnlyOnThisTab)
{
    open();
    nav->selectRead(bookId, BookReadTab::notes);
    // The open flag belongs to the book and outlives a change of tab. The controller combines it
    // with the selected tab, so going back to the key points opens the drawer without a second
    // openToc().
    nav->openToc(bookId);
    pumpFrame();
    EXPECT_FALSE(keyPoints->tocOpen()) << "opened for the notes tab";
    EXPECT_FALSE(keyPoints->tocBuilt());
    nav->selectRead(bookId, BookReadTab::keyPoints);
    pumpFrame();
    EXPECT_TRUE(keyPoints->tocOpen()) << "still open, now on this tab";
    EXPECT_TRUE(keyPoints->tocBuilt());
}

TEST_F(BookKeyPointsTest, AContentsPickClosesTheDrawerAndGlidesTheCardToTheChaptersHeading)
{
    givenLongKeyPoints();
    open();
    ASSERT_TRUE(until([&] { return findAllVisible("bookKeyPointsPart").size() == 2; }));
    nav->openToc(bookId);
    ASSERT_TRUE(until([&] { return find("book-toc-chapter-2") && find("book-toc-chapter-2")->isVisible(); }));
    // Lets the drawer come to rest, so that the click lands on the row and not where it was
    // mid-slide.
    for (int i = 0; i < 30; ++i)
        pumpFrame();

    click(find("book-toc-chapter-2"));
    EXPECT_FALSE(container.read(bookViewProvider, bookId)->state().tocOpen);
    QQuickItem *heading = findAllVisible("bookKeyPointsHeading").at(1);
    // In the scroll item's own coordinates 0 is the top edge of the view, whatever contentY is.
    // The tolerance of one pixel leaves room for a fractional end position.
    EXPECT_TRUE(until([&] { return std::abs(heading->mapToItem(scroll(), QPointF(0, 0)).y()) < 1; }))
        << "the heading at the top of the view, at " << heading->mapToItem(scroll(), QPointF(0, 0)).y();
    EXPECT_GT(contentY(), 0);
}

TEST_F(BookKeyPointsTest, ASecondTapOnTheTabGlidesTheCardBackToItsTop)
{
    givenLongKeyPoints();
    open();
    ASSERT_TRUE(until([&] { return findAllVisible("bookKeyPointsPart").size() == 2; }));
    // This position must survive the first request: a request names a book and a target, and the
    // card answers only to keyPoints.
    scroll()->setProperty("contentY", 600);
    container.read(tabTopProvider)->request(bookId, TabTopTarget::glance);
    pumpFrame();
    EXPECT_EQ(contentY(), 600) << "another tab's request";
    container.read(tabTopProvider)->request(bookId, TabTopTarget::keyPoints);
    EXPECT_TRUE(until([&] { return contentY() == 0; }));
}

TEST_F(BookKeyPointsTest, AFailedOverviewShowsTheErrorWhoseRetryLoadsItAgain)
{
    // A 4xx, which is not tried again.
    books.failNext("GET", "/api/v1/books/:bookId/overview", 400);
    show();
    ASSERT_TRUE(until([&] { return find("bookKeyPointsFailed")->isVisible(); }));
    EXPECT_FALSE(find("bookKeyPointsScroll")->isVisible());

    // Counting starts anew, so the requests of the first load cannot be mistaken for ones made by
    // the retry.
    books.clearCounts();
    QMetaObject::invokeMethod(keyPoints, "retry");
    ASSERT_TRUE(until([&] { return find("book-key-points-card") && find("book-key-points-card")->isVisible(); }));
    EXPECT_EQ(books.requestCount("GET", "/api/v1/books/:bookId/chapters"), 0) << "the overview alone";
}

} // namespace
} // namespace tavoni
