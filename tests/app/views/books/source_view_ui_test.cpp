/*
 * Runs the whole source view in a window, with real clicks, keys, wheel and touchpad events, and
 * checks the page, zoom and scroll offset that come out. The fixture loads the view, then looks up
 * its controller, controls, layout and flickable by name, so a test can act on the screen and read
 * the state behind it. Navigation through the notifier decides which tab is chosen, whether the
 * contents drawer is open and where the return button leads. Input and layout take effect through
 * the event loop, so steps are followed by a drain or a wait. The last test covers the plain
 * function that turns a contents entry into a page.
 */
#include "app/providers/book/book_nav_notifier.h"
#include "app/providers/book/book_view_provider.h"
#include "app/views/books/images/book_image_state.h"
#include "app/views/books/source/source_pages_layout.h"
#include "app/views/books/source/source_view_controller.h"
#include "app/views/books/source/source_view_controls.h"
#include "tests/app/views/books/book_tab_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>

namespace tavoni {
namespace {

// The source pages on screen over the fake backend's demo book: 12 pages, chapter 1 on pages 3-7 with sections
// from 3 and 5, chapter 2 from page 8.
class SourceViewTest : public test::BookTabWindow
{
protected:
    void SetUp() override { nav = container.read(bookNavProvider); }

    // The default size gives the narrow layout. Navigation that should be in place when the view
    // opens has to come before this call.
    void show(QSize size = QSize(480, 800))
    {
        ASSERT_TRUE(load(QStringLiteral("BookSourceView { objectName: \"view\"; anchors.fill: parent; bookId: \"%1\" }")
                             .arg(bookId)
                             .toUtf8(),
            size));
        source = qobject_cast<SourceViewController *>(findObject("bookSourceState"));
        controls = qobject_cast<SourceViewControls *>(findObject("bookSourceControls"));
        pages = find("view")->property("pagesLayout").value<SourcePagesLayout *>();
        flick = find("bookSourcePages");
        ASSERT_TRUE(source && controls && pages && flick);
        // Offsets mean nothing until there are pages and the flickable has a height, so both are
        // waited for.
        ASSERT_TRUE(until([&] { return source->pageCount() == 12 && flick->height() > 0; }));
    }

    // The target describes where the return button leads: its label goes into the button's text,
    // and the tab or the chat is what it opens.
    void openFrom(const QString &label, BookReadTab tab, bool onStudy, int page)
    {
        BookReturnTarget target;
        target.label = label;
        target.readTab = tab;
        target.onStudy = onStudy;
        nav->openSource(bookId, page, target);
    }

    BookScreenState screen() { return container.read(bookViewProvider, bookId)->state(); }
    double scrollY() const { return flick->property("contentY").toDouble(); }
    double scrollX() const { return flick->property("contentX").toDouble(); }

    void zoomKey(Qt::Key key)
    {
        QTest::keyClick(&window, key, Qt::ControlModifier);
        test::drainEvents();
    }

    QQuickItem *returnButton() { return find("bookSourceReturn"); }

    /// Waits for the images of the pages built, the large ones too while zoomed in, before a screenshot.
    void settleImages()
    {
        const auto ready = [&](const char *name) {
            const QList<QQuickItem *> images = findAllVisible(name);
            // The empty check matters because all_of() is true for an empty list, which would end
            // the wait before an image exists.
            return !images.isEmpty() && std::all_of(images.begin(), images.end(), [](QQuickItem *image) {
                return image->property("status").toInt() == int(BookImageStatus::ready);
            });
        };
        EXPECT_TRUE(until([&] { return ready("small-0") && (!pages->showLarge() || ready("large-0")); }));
    }

    BookNavNotifier *nav = nullptr;
    SourceViewController *source = nullptr;
    SourceViewControls *controls = nullptr;
    SourcePagesLayout *pages = nullptr;
    QQuickItem *flick = nullptr;
};

TEST_F(SourceViewTest, OpensWithTheJumpPageAtTheTopAndLeadsBackToWhereItCameFrom)
{
    // Choosing the notes first gives the return button a tab to go back to. The jump then opens
    // the source at page 3 over it.
    nav->selectRead(bookId, BookReadTab::notes);
    openFrom(QStringLiteral("노트"), BookReadTab::notes, false, 3);
    show();
    // The first offset is applied after the view has been laid out, so the scroll position starts
    // at 0 and has to be waited for.
    ASSERT_TRUE(until([&] { return scrollY() > 0; }));
    EXPECT_DOUBLE_EQ(scrollY(), pages->topOf(2) - 8) << "page 3 with 8 above it";
    EXPECT_EQ(source->page(), 3);
    ASSERT_TRUE(returnButton()->isVisible());
    EXPECT_EQ(controls->returnText(), QStringLiteral("노트로 돌아가기"));
    settleImages();
    saveScreenshot("book-source-from-notes");

    // Going back also uses up the return target, and that is what hides the button.
    click(find("book-return-button"));
    EXPECT_EQ(screen().readTab, BookReadTab::notes);
    EXPECT_FALSE(screen().visit.returnTo);
    EXPECT_FALSE(returnButton()->isVisible());
}

TEST_F(SourceViewTest, TheBadgeTakesATypedPage)
{
    show();
    ASSERT_TRUE(until([&] { return find("book-page-label")->property("text").toString() == "p.i · 1/12"; }));
    // A click swaps the badge for a text field. Typing has to wait for its focus, or the keys
    // would go elsewhere in the window.
    click(find("book-page-badge"));
    ASSERT_TRUE(until([&] { return find("book-page-jump-field")->hasActiveFocus(); }));
    type("8");
    press(Qt::Key_Escape);
    EXPECT_FALSE(find("book-page-jump-field")->isVisible()) << "Escape leaves without a jump";
    EXPECT_EQ(source->page(), 1);

    // Opened again after Escape, the field has to be empty: a leftover 8 would turn the 3 typed
    // next into 83.
    click(find("book-page-badge"));
    ASSERT_TRUE(until([&] { return find("book-page-jump-field")->hasActiveFocus(); }));
    EXPECT_EQ(find("book-page-jump-field")->property("text").toString(), QString()) << "a fresh field";
    type("3");
    press(Qt::Key_Return);
    ASSERT_TRUE(until([&] { return source->page() == 5; })) << "printed page 3 is the fifth";
    EXPECT_DOUBLE_EQ(scrollY(), pages->offsetOfPage(5));
    EXPECT_EQ(find("book-page-label")->property("text").toString(), QStringLiteral("p.3 · 5/12"));
}

TEST_F(SourceViewTest, BackToTheChatIsHiddenOnlyWhileTheOpenSidePaneShowsIt)
{
    openFrom(QStringLiteral("PDF 채팅"), BookReadTab::glance, true, 2);
    show();
    const struct
    {
        bool wideOpen;
        bool shown;
    } cases[] = { { false, true }, { true, false } };
    // With the side pane open the chat is already in sight, so a button leading to it would do
    // nothing useful; with the pane closed it has to be there.
    for (const auto &each : cases) {
        SCOPED_TRACE(each.wideOpen);
        controls->setProperty("wideOpen", each.wideOpen);
        test::drainEvents();
        EXPECT_EQ(returnButton()->isVisible(), each.shown);
    }
}

TEST_F(SourceViewTest, ZoomKeysActOnlyWhileThePagesAreInFront)
{
    nav->selectRead(bookId, BookReadTab::source);
    show();
    zoomKey(Qt::Key_Equal);
    EXPECT_DOUBLE_EQ(pages->zoom(), 1.1);
    // Two steps down from 1.1 pass through 1.0 and end at 0.9. Control with 0 then goes straight
    // back to 1.0.
    zoomKey(Qt::Key_Minus);
    zoomKey(Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(pages->zoom(), 0.9);
    zoomKey(Qt::Key_0);
    EXPECT_DOUBLE_EQ(pages->zoom(), 1.0);

    // The chat covers the narrow layout: the keys are someone else's.
    nav->selectStudy(bookId);
    zoomKey(Qt::Key_Equal);
    EXPECT_DOUBLE_EQ(pages->zoom(), 1.0);
    // Beside the wide column, the pages stay in sight.
    controls->setProperty("wideReading", true);
    zoomKey(Qt::Key_Equal);
    EXPECT_DOUBLE_EQ(pages->zoom(), 1.1);

    nav->selectRead(bookId, BookReadTab::notes);
    zoomKey(Qt::Key_Equal);
    EXPECT_DOUBLE_EQ(pages->zoom(), 1.1) << "another tab is chosen";
    nav->selectRead(bookId, BookReadTab::source);
    // The source tab is chosen again here, so it is the hidden view alone that keeps the key from
    // acting.
    find("view")->setVisible(false);
    zoomKey(Qt::Key_Equal);
    EXPECT_DOUBLE_EQ(pages->zoom(), 1.1) << "not shown";
}

TEST_F(SourceViewTest, TheContentsDrawerJumpsToAChapterOrSection)
{
    nav->selectRead(bookId, BookReadTab::source);
    show();
    ASSERT_TRUE(until([&] { return controls->hasChapters(); }));
    nav->openToc(bookId);
    ASSERT_TRUE(until([&] { return controls->tocOpen() && find("bookSourceToc"); }));
    EXPECT_TRUE(controls->tocBuilt());

    // The first number is the chapter's own number, the second a section counted from 0, with −1
    // for the chapter itself. Section 1 is therefore the one that starts on page 5. A pick that
    // finds a page also closes the drawer.
    controls->pickToc(1, 1);
    EXPECT_FALSE(screen().tocOpen);
    EXPECT_EQ(source->page(), 5) << "chapter 1's second section";
    EXPECT_DOUBLE_EQ(scrollY(), pages->offsetOfPage(5));

    nav->openToc(bookId);
    // A pick that finds no page leaves the drawer open, so the reader can choose again; the same
    // open drawer then serves the next two picks.
    controls->pickToc(2, 0);
    EXPECT_TRUE(screen().tocOpen) << "chapter 2 has no sections: nothing happens";
    controls->pickToc(7, -1);
    EXPECT_TRUE(screen().tocOpen) << "no such chapter";
    controls->pickToc(2, -1);
    EXPECT_EQ(source->page(), 8);
    EXPECT_TRUE(controls->tocBuilt()) << "built once, kept while closed";
}

TEST_F(SourceViewTest, APageCountNoBookCanHaveShowsTheEmptyState)
{
    nav->selectRead(bookId, BookReadTab::source);
    show();
    // Four counts the view has to refuse: just past 10,000, a huge one, one beyond the
    // 2,147,483,647 a 32-bit int can hold, and a negative one.
    for (const qint64 count : { qint64(10001), qint64(1000000000), qint64(3000000000), qint64(-5) }) {
        Lecture stored = bookLecture();
        stored.pageCount = count;
        hand->show({ stored });
        ASSERT_TRUE(until([&] { return source->pageCount() == 0 && find("bookSourceEmpty")->isVisible(); })) << count;
        // Going back to the real book between the counts matters: without it the next wait would
        // find the empty state left by the count before and pass at once.
        hand->show({ bookLecture() });
        ASSERT_TRUE(until([&] { return source->pageCount() == 12; })) << count;
    }
}

TEST_F(SourceViewTest, WithoutPagesTheContentsDrawerIsNotShownOverTheEmptyState)
{
    nav->selectRead(bookId, BookReadTab::source);
    show();
    ASSERT_TRUE(until([&] { return controls->hasChapters(); }));
    Lecture stored = bookLecture();
    stored.pageCount = 0;
    hand->show({ stored });
    ASSERT_TRUE(until([&] { return source->pageCount() == 0 && find("bookSourceEmpty")->isVisible(); }));
    nav->openToc(bookId);
    pumpFrame();
    // The chapters are still known and the drawer has been asked for, so the missing pages are
    // what keeps it closed in the two checks below.
    ASSERT_TRUE(controls->hasChapters() && controls->tocOpen());
    EXPECT_FALSE(find("bookSourceTocDrawer")->isVisible());
    EXPECT_FALSE(find("bookSourceTocDrawer")->property("open").toBool());
}

TEST_F(SourceViewTest, DoubleTapsToggleAroundThePointAndControlWheelZooms)
{
    nav->selectRead(bookId, BookReadTab::source);
    show();
    frames.pump();
    const QPoint at(240, 300);
    // The share of page 1's span that lies above the tapped point. It doesn't depend on the zoom,
    // so the same value afterwards means the point didn't move under the finger.
    const double fraction = (scrollY() + at.y() - pages->topOf(0)) / pages->spanOf(0);
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, at);
    test::drainEvents();
    ASSERT_DOUBLE_EQ(pages->zoom(), 2.5);
    EXPECT_NEAR((scrollY() + at.y() - pages->topOf(0)) / pages->spanOf(0), fraction, 1e-6)
        << "the tapped point stays under the finger";
    EXPECT_GT(scrollX(), 0);
    settleImages();
    saveScreenshot("book-source-zoomed");
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, at);
    test::drainEvents();
    EXPECT_DOUBLE_EQ(pages->zoom(), 1.0);

    settleImages();
    // Measured anew, since zooming in and out again may have left the view at another offset.
    const double before = (scrollY() + at.y() - pages->topOf(0)) / pages->spanOf(0);
    // One notch of 120 with Control held makes 1.0 × 1.2 = 1.2. It is sent to the window and not
    // to an item, so it takes the route a real wheel event would.
    QWheelEvent wheel(at, window.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window, &wheel);
    test::drainEvents();
    EXPECT_NEAR(pages->zoom(), 1.2, 1e-9);
    // Within a pixel: a wheel that scrolled too would move the point a sixth of the page.
    EXPECT_NEAR((scrollY() + at.y() - pages->topOf(0)) / pages->spanOf(0), before, 1e-3)
        << "zoomed around the pointer, not scrolled";
}

TEST_F(SourceViewTest, ATouchpadsJitterDoesNotZoom)
{
    nav->selectRead(bookId, BookReadTab::source);
    show();
    // The window is the device's parent and deletes it, so it outlives the events that point to
    // it.
    auto *touchpad = new QPointingDevice(QStringLiteral("test touchpad"), 4711, QInputDevice::DeviceType::TouchPad,
        QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 5, 0, {}, {}, &window);
    const auto touchpadZoom = [&](double step) {
        const QPointF at(240, 300);
        // A touchpad zoom arrives as begin, change and end, with two fingers down. The change is
        // an increment: 0.5 scales the starting zoom by 1.5, and 0.0005 by 1.0005, which is too
        // little to count.
        for (const auto &[type, value] : { std::pair { Qt::BeginNativeGesture, 0.0 }, { Qt::ZoomNativeGesture, step },
                 { Qt::EndNativeGesture, 0.0 } }) {
            QNativeGestureEvent gesture(type, touchpad, 2, at, at, window.mapToGlobal(at), value, {});
            QCoreApplication::sendEvent(&window, &gesture);
        }
        test::drainEvents();
    };
    touchpadZoom(0.0005);
    EXPECT_DOUBLE_EQ(pages->zoom(), 1.0) << "a resting hand's jitter";
    touchpadZoom(0.5);
    EXPECT_DOUBLE_EQ(pages->zoom(), 1.5);
}

TEST(BookTocPageTest, AChapterOrASectionWithAPage)
{
    BookChapter first;
    first.chapterNo = 1;
    first.firstPage = 3;
    // The third section has no pages, so it exists in the list but can't be jumped to.
    first.sections = { BookSection { QStringLiteral("a"), 3, 4 }, BookSection { QStringLiteral("b"), 5, 7 },
        BookSection { QStringLiteral("c"), std::nullopt, std::nullopt } };
    BookChapter second;
    second.chapterNo = 2;
    second.firstPage = 8;
    const QList<BookChapter> chapters { first, second };
    // Chapters are found by their number, not their place in the list, and sections by their
    // index. So 1/1 is section b on page 5, 1/2 is found but has no page, and 1/3 and 2/0 lie past
    // the end of their chapter's sections. Each of the failed lookups gives an empty optional,
    // never a nearby page.
    const struct
    {
        int chapter;
        int section;
        std::optional<int> page;
    } cases[] = {
        { 1, -1, 3 },
        { 1, 1, 5 },
        { 1, 2, std::nullopt },
        { 1, 3, std::nullopt },
        { 2, -1, 8 },
        { 2, 0, std::nullopt },
        { 9, -1, std::nullopt },
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(testing::Message() << each.chapter << "/" << each.section);
        EXPECT_EQ(bookTocPage(chapters, each.chapter, each.section), each.page);
    }
}

} // namespace
} // namespace tavoni
