/*
 * Drives the complete book screen with real clicks, swipes and window resizes, and checks where
 * its pages stand, in the phone layout with its pager and in the wide layout with its tabs beside
 * the chat. open() pushes a route, loads the view and waits for the book's entry; after that a
 * test presses pills or tabs and reads the outcome twice, from the listened book state and from
 * the items in the window. Since pages are built and moved over several frames, most checks wait
 * for a condition instead of reading once.
 */
#include "app/providers/book/book_nav_notifier.h"
#include "app/providers/book/book_view_provider.h"
#include "app/views/books/screen/book_pill_handler.h"
#include "app/widgets/reading/wide_reading_scope.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "tests/app/views/books/book_tab_fixture.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QQmlContext>
#include <QTest>

namespace tavoni {
namespace {

/// Where `item` sits in the window.
QRectF sceneRect(const QQuickItem *item)
{
    // Window coordinates let items with different parents be compared directly, such as a page's
    // content and the pager around it.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The whole book screen, as the detail route shows it, over the demo book on a page of a real router.
class BookDetailViewTest : public test::BookTabWindow
{
protected:
    // The QML tree holds pointers to the router, which is a member here and would be gone before
    // the base class cleans up. So the tree goes first, and the events it leaves behind run while
    // the router still stands.
    ~BookDetailViewTest() override
    {
        root.reset();
        test::drainEvents();
    }

    void open(QSize size)
    {
        router.pushPage(QStringLiteral("/detail/") + bookId);
        engine.rootContext()->setContextProperty(QStringLiteral("testRouter"), &router);
        engine.rootContext()->setContextProperty(QStringLiteral("testRoute"), router.top());
        ASSERT_TRUE(load(QStringLiteral(R"(
            BookDetailView { anchors.fill: parent; lectureId: "%1"; router: testRouter; route: testRoute }
        )")
                             .arg(bookId)
                             .toUtf8(),
            size));
        view = container.listen(bookViewProvider, bookId);
        // The entry arrives after loading, so the tests start only once the book is known.
        ASSERT_TRUE(until([&] { return find("bookDetail")->property("entryPresent").toBool(); }));
    }

    BookPillHandler *pills() const { return root->findChild<BookPillHandler *>(); }

    /// What the page of `pill` (the phone's page or the wide layout's read tab) has made; null before it builds.
    QQuickItem *pageContent(int pill) const
    {
        // Both layouts name their page loaders by number, book-tab-0 and so on, which is why a
        // pill and a read tab can be looked up alike. The loader's item stays null until the page
        // is built. The name is kept in a local so that its characters outlive the lookup.
        const QByteArray name = "book-tab-" + QByteArray::number(pill);
        QQuickItem *loader = find(name.constData());
        return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    }

    /// Drags across the middle of `over` by `dx` in small steps, as a finger does.
    void swipe(QQuickItem *over, int dx)
    {
        // dx must be a multiple of 10, because the loop ends only when moved hits it exactly. For
        // -200 it sends moves at 0, -10 and so on to -190, and the release lands on -200.
        const QPoint from = centreOf(over);
        QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, from);
        for (int moved = 0; moved != dx; moved += dx > 0 ? 10 : -10)
            QTest::mouseMove(&window, from + QPoint(moved, 0), 5);
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, 0), 5);
    }

    router::Router router { test::bookScreenRoutes() };
    state::Listener<BookViewNotifier> view;
};

// The phone's pages by pill, in pager order; the demo book has key points, so every pill is there.
const struct
{
    // An entry's index gives the place in the pager, while the pill's own number gives the name of
    // its page. The two are used separately below.
    BookPhonePill pill;
    const char *barItem;
} phonePages[] = {
    { BookPhonePill::glance, "book_pill_glance" },
    { BookPhonePill::keyPoints, "book_pill_keyPoints" },
    { BookPhonePill::notes, "book_pill_notes" },
    { BookPhonePill::source, "book_pill_source" },
    { BookPhonePill::chat, "book_pill_chat" },
};

TEST_F(BookDetailViewTest, OnAPhoneEveryPillShowsItsWholePageAndPillsAndSwipesMoveThePager)
{
    open(QSize(480, 800));
    QQuickItem *pager = find("bookPhonePager");
    ASSERT_TRUE(pager);
    QQuickItem *bar = find("bookPhonePillBar");
    // Taken once, before any page is turned: the pager itself stays put and its content moves
    // beneath it, so this is where a shown page has to stand.
    const QRectF pagerRect = sceneRect(pager);
    EXPECT_EQ(pagerRect, QRectF(0, sceneRect(bar).bottom(), 480, 800 - sceneRect(bar).bottom()))
        << "the pager fills what the header and the bar leave";

    // Each page shown from the bar stands where the pager does, filled by its content.
    const auto standsInView = [&](int pill) {
        // A page counts as shown only when it is built, visible, exactly over the pager and no
        // longer sliding. The chosen pill alone would not prove this, as it changes at the click.
        QQuickItem *content = pageContent(pill);
        return content && !pager->property("moving").toBool() && content->isVisible()
            && sceneRect(content) == pagerRect;
    };
    // Goes from the last page to the first, so the loop ends on the glance page, where the swipes
    // below begin.
    for (int index = 4; index >= 0; --index) {
        const auto &page = phonePages[index];
        SCOPED_TRACE(page.barItem);
        click(findIn(bar, page.barItem));
        EXPECT_EQ(pills()->pill(), int(page.pill));
        ASSERT_TRUE(until([&] { return standsInView(int(page.pill)); }));
        // Pages lie side by side at the window's width, so the chat at index 4 stands at 1920.
        EXPECT_EQ(pager->property("contentX").toDouble(), index * 480.0);
        EXPECT_GT(pageContent(int(page.pill))->childItems().size(), 0);
    }
    saveScreenshot("book-phone-glance");

    // A swipe turns one page and chooses its pill; a swipe back returns.
    swipe(pager, -200);
    // The swipe covers 200 of 480 px, less than half a page, and still has to turn it.
    EXPECT_TRUE(until([&] { return view->state().readTab == BookReadTab::keyPoints; }));
    EXPECT_TRUE(until([&] { return standsInView(int(BookPhonePill::keyPoints)); }));
    swipe(pager, 200);
    EXPECT_TRUE(until([&] { return view->state().readTab == BookReadTab::glance; }));
    EXPECT_TRUE(until([&] { return standsInView(int(BookPhonePill::glance)); }));

    // The source pages keep their own sideways drags.
    click(findIn(bar, "book_pill_source"));
    ASSERT_TRUE(until([&] { return standsInView(int(BookPhonePill::source)); }));
    swipe(pager, -200);
    // Nothing is expected to happen, so there is no condition to wait for. Twenty frames give an
    // unwanted page turn the time to show.
    for (int frame = 0; frame < 20; ++frame)
        pumpFrame();
    EXPECT_EQ(view->state().readTab, BookReadTab::source);
    EXPECT_TRUE(standsInView(int(BookPhonePill::source)));
}

TEST_F(BookDetailViewTest, OnAPhoneKeyPointsComingOrGoingMoveThePagerToTheSamePillAndKeepItsPages)
{
    open(QSize(480, 800));
    QQuickItem *pager = find("bookPhonePager");
    QQuickItem *bar = find("bookPhonePillBar");
    ASSERT_TRUE(pager && bar);
    click(findIn(bar, "book_pill_notes"));
    // The expected position is a parameter because the notes move when the key points page before
    // them comes or goes: third page at 960, second at 480.
    const auto notesStand = [&](double x) {
        QQuickItem *content = pageContent(int(BookPhonePill::notes));
        return content && pager->property("contentX").toDouble() == x && sceneRect(content) == sceneRect(pager);
    };
    ASSERT_TRUE(until([&] { return notesStand(960); }));
    // QPointer turns null when its item is destroyed, so a page built anew cannot pass for the old
    // one, even if it got the same address.
    const QPointer<QQuickItem> glance = pageContent(int(BookPhonePill::glance));
    const QPointer<QQuickItem> notes = pageContent(int(BookPhonePill::notes));
    ASSERT_TRUE(glance && notes);

    const struct
    {
        BookKeyPointsAvailability keyPoints;
        double notesAt;
        int pills;
    } cases[] = {
        { BookKeyPointsAvailability::absent, 480, 4 },
        { BookKeyPointsAvailability::present, 960, 5 },
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.pills);
        // The availability is set directly, so the change comes while the notes are open: first
        // the key points go, then they return on the same screen.
        container.read(bookHasKeyPointsProvider, bookId)->setAvailability(each.keyPoints);
        EXPECT_TRUE(until([&] { return notesStand(each.notesAt); }));
        EXPECT_EQ(view->state().readTab, BookReadTab::notes);
        EXPECT_EQ(findIn(bar, "book_pill_keyPoints") != nullptr, each.pills == 5);
        // The pager's full length follows the count of pills, 1920 for four and 2400 for five.
        EXPECT_EQ(pager->property("contentWidth").toDouble(), each.pills * 480.0);
        EXPECT_EQ(pageContent(int(BookPhonePill::notes)), notes.data()) << "the notes page is not made again";
        EXPECT_EQ(pageContent(int(BookPhonePill::glance)), glance.data());
    }
}

TEST_F(BookDetailViewTest, APhoneShapedWindowCapsTheReadingColumnOnlyFrom600Wide)
{
    open(QSize(480, 800));
    ASSERT_TRUE(until([&] { return pageContent(int(BookPhonePill::glance)) != nullptr; }));
    const QPointer<QQuickItem> built = pageContent(int(BookPhonePill::glance));
    // The widths run in order in one window. 700 turns the cap on, and 599, one pixel below the
    // limit, has to turn it off again.
    const struct
    {
        int width;
        bool capped;
    } cases[] = { { 480, false }, { 700, true }, { 599, false } };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.width);
        window.resize(each.width, 800);
        // Waits until the resize has reached the pager and the page, so that the scope is not read
        // from the layout of the previous width.
        EXPECT_TRUE(until([&] {
            QQuickItem *pager = find("bookPhonePager");
            QQuickItem *glance = pageContent(int(BookPhonePill::glance));
            return pager && glance && pager->width() == each.width && sceneRect(glance) == sceneRect(pager);
        }));
        EXPECT_EQ(WideReadingScope::of(built)->inside(), each.capped);
        EXPECT_EQ(pageContent(int(BookPhonePill::glance)), built.data()) << "the page is not made again";
        EXPECT_TRUE(find("bookPhone")) << "still the phone layout";
    }
}

TEST_F(BookDetailViewTest, AWindowNarrowedToAPhoneShowsThePageOfTheTabItWasOn)
{
    open(QSize(1280, 800));
    click(findIn(find("bookWideReadTabBar"), "tab2"));
    ASSERT_EQ(view->state().readTab, BookReadTab::notes);
    window.resize(480, 800);
    // The tab chosen in the wide layout has to be the page the new pager stands on at once, with
    // no slide past the pages before it.
    EXPECT_TRUE(until([&] {
        QQuickItem *pager = find("bookPhonePager");
        QQuickItem *notes = pageContent(int(BookPhonePill::notes));
        return pager && notes && pager->width() == 480 && sceneRect(notes) == sceneRect(pager);
    }));
    EXPECT_EQ(pageContent(int(BookPhonePill::glance)), nullptr) << "the pages passed are not made";
}

TEST_F(BookDetailViewTest, OnAWideWindowEveryReadTabShowsItsWholePageBesideTheChat)
{
    open(QSize(1280, 800));
    QQuickItem *bar = find("bookWideReadTabBar");
    QQuickItem *tabs = find("bookWideTabs");
    ASSERT_TRUE(bar && tabs);
    ASSERT_TRUE(until([&] {
        QQuickItem *chat = find("book_wide_study");
        return chat && chat->isVisible() && chat->width() > 300 && chat->height() > 600;
    })) << "the chat pane beside the reading side";
    // The reading side has to fill the space from the tab bar down to the window's lower edge at
    // 800, without reaching into the chat pane.
    const QRectF tabsRect = sceneRect(tabs);
    EXPECT_EQ(tabsRect.top(), sceneRect(bar).bottom());
    EXPECT_EQ(tabsRect.bottom(), 800);
    EXPECT_LE(tabsRect.right(), sceneRect(find("book_wide_study")).left());

    const struct
    {
        BookReadTab tab;
        const char *barItem;
    } cases[] = {
        { BookReadTab::source, "tab3" },
        { BookReadTab::notes, "tab2" },
        { BookReadTab::keyPoints, "tab1" },
        { BookReadTab::glance, "tab0" },
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.barItem);
        click(findIn(bar, each.barItem));
        EXPECT_EQ(view->state().readTab, each.tab);
        EXPECT_TRUE(until([&] {
            QQuickItem *content = pageContent(int(each.tab));
            // The child check keeps an empty page of the right size from passing.
            return content && content->isVisible() && sceneRect(content) == tabsRect
                && !content->childItems().isEmpty();
        }));
    }
    saveScreenshot("book-wide-glance");
    EXPECT_FALSE(find("headerTitle")->property("truncated").toBool()) << "a short title is never cut";
}

} // namespace
} // namespace tavoni
