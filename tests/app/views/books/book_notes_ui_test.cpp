/*
 * Runs the notes tab in a window over the fake backend, from the chapter list into a chapter page,
 * on to the source tab and through a retry. open() fills nav and notes and waits for the list, so
 * the tests call it before using either. A jump is written to the book's screen state by the
 * notifier, taken from there by the tab once it can act on it, and then cleared. The poll's clock
 * is moved by hand, which lets the tests count its requests and timers.
 */
#include "app/providers/book/book_nav_notifier.h"
#include "app/views/books/tabs/book_notes_controller.h"
#include "app/views/detail/tabs/subtopic_flash_state.h"
#include "tests/app/views/books/book_tab_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

// The notes tab of the fake backend's demo book: chapter 1 done (two sections, two figures, page 7 unreadable),
// chapter 2 failed with a retry offered.
class BookNotesTest : public test::BookTabWindow
{
protected:
    void open()
    {
        nav = container.read(bookNavProvider);
        nav->selectRead(bookId, BookReadTab::notes);
        ASSERT_TRUE(load(QStringLiteral(R"(
            WideReadingScope {
                anchors.fill: parent
                BookDetailNotes { objectName: "tab"; anchors.fill: parent; bookId: "%1" }
            }
        )")
                             .arg(bookId)
                             .toUtf8(),
            QSize(1280, 800)));
        notes = qobject_cast<BookNotesController *>(find("tab")->property("controller").value<QObject *>());
        ASSERT_TRUE(notes);
        // The body tells that the chapters are in, the card that the list has built its rows;
        // tests go straight on to click them.
        ASSERT_TRUE(until([&] { return notes->body() == BookNotesBody::chapters && find("book-chapter-2"); }));
    }

    /// Draws frames until the chapter page `chapterNo` is in view and its notes are laid out.
    bool pageShown(int chapterNo)
    {
        const QByteArray name = "book-chapter-page-" + QByteArray::number(chapterNo);
        // A visible unit heading is what shows that the notes are laid out, so this works only for
        // a chapter with at least one headed section.
        const bool shown = until([&] {
            QQuickItem *page = find(name.constData());
            return page && page->isVisible() && notes->pageOpen() && !findAllVisible("bookUnitHeading").isEmpty();
        });
        QQuickItem *page = find(name.constData());
        // Reports the parts of the condition one by one, with -1 if the error item does not exist.
        // ADD_FAILURE does not stop the test, so callers wrap the call in ASSERT_TRUE.
        if (!shown)
            ADD_FAILURE() << "page " << (page != nullptr) << " visible " << (page && page->isVisible()) << " open "
                          << notes->pageOpen() << " headings " << findAllVisible("bookUnitHeading").size()
                          << " loading "
                          << (findInWindow("bookChapterBodyFailed") ? findInWindow("bookChapterBodyFailed")->isVisible()
                                                                    : -1);
        return shown;
    }

    BookNavNotifier *nav = nullptr;
    BookNotesController *notes = nullptr;
};

TEST_F(BookNotesTest, OnlyADoneChaptersCardOpensItsPageAndAFailedOneOffersItsRetry)
{
    open();
    EXPECT_TRUE(find("book-chapter-failed-2")->isVisible());
    EXPECT_TRUE(findIn(find("book-chapter-2"), "bookChapterRetry")->isVisible());
    EXPECT_FALSE(find("book-chapter-failed-1")->isVisible());
    saveScreenshot("book_notes_chapter_list");

    click(find("book-chapter-2"));
    pumpFrame();
    EXPECT_FALSE(notes->pageOpen()) << "a failed chapter's card does not open";
    click(find("book-chapter-1"));
    ASSERT_TRUE(pageShown(1));
    EXPECT_EQ(container.read(bookViewProvider, bookId)->openChapterValue(), 1);
}

TEST_F(BookNotesTest, AnOpenChapterShowsItsSectionsFiguresAndUnreadablePage)
{
    open();
    nav->jumpToChapter(bookId, 1);
    ASSERT_TRUE(pageShown(1));
    ASSERT_TRUE(until([&] { return find("book-ocr-failed-7") && find("book-ocr-failed-7")->isVisible(); }));
    // The object name carries the page number 7, the text that page's label 5.
    EXPECT_EQ(find("book-ocr-failed-7")->property("text").toString(),
        QStringLiteral("원본 p.5는 글을 읽지 못해 이 정리에 반영되지 않았어요"));
    // Headings follow runs of blocks, not sections: the chapter has two sections, but section 0
    // comes back after section 1 and is headed again.
    EXPECT_EQ(findAllVisible("bookUnitHeading").size(), 3) << "section 0, section 1, section 0 again";
    // Status 1 is Image.Ready in Qt Quick. An image that does not exist yet counts as not ready,
    // so until() goes on waiting.
    const auto ready = [&](const char *name) {
        QQuickItem *image = findInWindow(name);
        return image && image->property("status").toInt() == 1;
    };
    EXPECT_TRUE(
        until([&] { return ready("fig-file-0") && ready("fig-0") && findAllVisible("figure-error-box").isEmpty(); }));
    EXPECT_FALSE(find("bookPreviousChapter")->isVisible());
    EXPECT_TRUE(find("bookNextChapter")->isVisible());
    pumpFrame();
    pumpFrame();
    saveScreenshot("book_notes_open_chapter");

    QQuickItem *page = find("book-chapter-page-1");
    // The largest contentY, where the lower edge of the view meets the end of the content.
    page->setProperty("contentY", page->property("contentHeight").toDouble() - page->height());
    pumpFrame();
    saveScreenshot("book_notes_open_chapter_end");
    click(find("book-ocr-failed-7"));
    const BookScreenState state = container.read(bookViewProvider, bookId)->state();
    ASSERT_TRUE(state.visit.pageJump);
    // The jump carries the page number, not the label shown in the line that was clicked.
    EXPECT_EQ(state.visit.pageJump->page, 7);
    EXPECT_EQ(state.readTab, BookReadTab::source);
    EXPECT_EQ(state.visit.returnTo->label, QStringLiteral("세포의 구조"));
}

TEST_F(BookNotesTest, AJumpToAHeadingOpensThePagePlacesTheSectionOnceAndLightsIt)
{
    fakebackend::FakeBook book = fakebackend::demoBook();
    // The second section now ends at page 6 instead of 7, which makes room for a third one, index
    // 2, as the target of the jump.
    const std::string three = R"("sections":[{"title":"세포막","first_page":3,"last_page":4},)"
                              R"({"title":"핵","first_page":5,"last_page":6},{"title":"소기관","first_page":7}])";
    // The searched text must occur exactly as written in the demo JSON: without a match find()
    // gives npos and replace() throws std::out_of_range.
    const auto replace = [](std::string &text, const std::string &from, const std::string &to) {
        text.replace(text.find(from), from.size(), to);
    };
    replace(book.manifestJson,
        R"("sections":[{"title":"세포막","first_page":3,"last_page":4},{"title":"핵","first_page":5,"last_page":7}])",
        three);
    // Twelve paragraphs of section 1 push section 2 down the page, so that reaching it takes a
    // real scroll.
    std::string filler;
    for (int i = 0; i < 12; ++i)
        filler += R"({"section":1,"md":"핵은 유전 정보를 담아요. 이 문단은 길게 이어져요."},)";
    replace(book.chapterJson[1], R"({"section":null,"md":"---"},)",
        filler + R"({"section":2,"md":"소기관마다 할 일이 있어요."},)");
    books.addBook(bookId.toStdString(), book);
    open();
    QSignalSpy lit(notes->flash(), &SubtopicFlashState::changed);

    nav->jumpToChapter(bookId, 1, 2);
    // The jump waits for a frame to be placed. Opening and closing the contents changes the state
    // while the jump is still in it, and an equal count shows that it was not queued again.
    const int waiting = frames.waiting();
    // Built again before the frame: the same jump is not taken twice.
    nav->openToc(bookId);
    nav->closeToc(bookId);
    EXPECT_EQ(frames.waiting(), waiting) << "nothing more waits for the frame";
    ASSERT_TRUE(pageShown(1));
    ASSERT_TRUE(until([&] { return notes->flash()->key() == QVariant(QStringLiteral("1#2")); }));
    EXPECT_FALSE(container.read(bookViewProvider, bookId)->state().visit.chapterJump) << "consumed";
    QQuickItem *section = find("bookSection-1#2");
    QQuickItem *page = find("book-chapter-page-1");
    // Measured from the top of the view, not of the content. The section may stand anywhere in the
    // upper 35 percent, so at most 210 pixels down in a page 600 high.
    const double top = section->mapToItem(page, QPointF(0, 0)).y();
    EXPECT_GT(page->property("contentY").toDouble(), 0) << "scrolled down to the section";
    EXPECT_LE(top, page->height() * 0.35);
    EXPECT_EQ(section->property("lit").toBool(), true);
    for (int i = 0; i < 5; ++i)
        pumpFrame();
    EXPECT_EQ(lit.count(), 1) << "placed and lit once";
}

TEST_F(BookNotesTest, AJumpToAChapterNotListedIsOnlyConsumed)
{
    open();
    QSignalSpy lit(notes->flash(), &SubtopicFlashState::changed);
    // The jump has to leave the state even though it leads nowhere, since one left behind would
    // still be waiting at the next change.
    nav->jumpToChapter(bookId, 9, 0);
    ASSERT_TRUE(until([&] { return !container.read(bookViewProvider, bookId)->state().visit.chapterJump; }));
    EXPECT_FALSE(notes->pageOpen());
    EXPECT_EQ(lit.count(), 0);
}

TEST_F(BookNotesTest, ARetryingChapterPollsTheManifestUntilNoneRetriesAndLeavingStopsIt)
{
    open();
    EXPECT_FALSE(notes->polling());
    // Emits the button's signal by name instead of sending a mouse press, so the retry does not
    // depend on where the button lies.
    QMetaObject::invokeMethod(findIn(find("book-chapter-2"), "bookChapterRetry"), "clicked");
    ASSERT_TRUE(until([&] { return find("book-chapter-retrying") && find("book-chapter-retrying")->isVisible(); }));
    EXPECT_TRUE(notes->polling());

    // With the counts cleared and the clock moved by one interval of the poll, exactly one
    // manifest request is expected.
    books.clearCounts();
    hand->time.advance(20s);
    ASSERT_TRUE(until([&] { return books.requestCount("GET", "/api/v1/books/:bookId/chapters") == 1; }));
    EXPECT_TRUE(notes->polling()) << "still queued on the server";

    // The server now has chapter 2 as done. The tab learns of it only at the next tick, so the
    // clock has to move once more before the poll can end.
    fakebackend::FakeBook done = fakebackend::demoBook();
    const std::string failed = R"("status":"failed","can_retry":true)";
    done.manifestJson.replace(done.manifestJson.find(failed), failed.size(), R"("status":"done","can_retry":false)");
    books.addBook(bookId.toStdString(), done);
    hand->time.advance(20s);
    ASSERT_TRUE(until([&] { return !notes->polling(); })) << "the first manifest without a retrying chapter";
    EXPECT_FALSE(find("book-chapter-failed-2")->isVisible());

    // A second retry starts from a failed chapter again and brings up a new poll, which this time
    // is ended by tearing down the window's content.
    books.addBook(bookId.toStdString(), fakebackend::demoBook());
    QMetaObject::invokeMethod(findIn(find("book-chapter-2"), "bookChapterRetry"), "clicked");
    ASSERT_TRUE(until([&] { return notes->polling(); }));
    // Other timers may be pending too, so the check is on the difference of one. Events are
    // drained before it because deletions can be deferred.
    const int pending = hand->time.timers.pendingCount();
    root.reset();
    test::drainEvents();
    EXPECT_EQ(hand->time.timers.pendingCount(), pending - 1) << "leaving stops the poll";
}

} // namespace
} // namespace tavoni
