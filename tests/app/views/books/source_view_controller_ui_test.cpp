/*
 * Tests the controller that ties the source pages to the rest of the book screen: jumps waiting in
 * the navigation state, the current page and its printed label, typed page numbers and fetching
 * ahead. The fixture loads the controller in a bare item, with no pages drawn, and records its
 * scroll requests in a spy. Navigation goes in through the book's notifier, and results come back
 * as requests, labels and files in the page cache. Much of this is asynchronous, so the tests wait
 * for a result before they check it.
 */
#include "app/providers/book/book_nav_notifier.h"
#include "app/providers/book/book_view_provider.h"
#include "app/services/book/book_page_cache.h"
#include "app/shell/snack_bar_host.h"
#include "app/views/books/source/source_view_controller.h"
#include "tests/app/views/books/book_tab_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavoni {
namespace {

// The source pages' controller over the fake backend's demo book: 12 pages printed i, ii, 1…10.
class SourceViewControllerTest : public test::BookTabWindow
{
protected:
    void SetUp() override { nav = container.read(bookNavProvider); }

    // Loads the controller and waits for the 12 pages. A jump meant to be waiting when the view
    // opens has to be made before this call; one made after it reaches a live controller and shows
    // up in the spy.
    void show()
    {
        ASSERT_TRUE(load(QStringLiteral(R"(
            Item {
                id: host
                anchors.fill: parent
                SourceViewController { objectName: "source"; lectureId: "%1"; tab: host }
            }
        )")
                             .arg(bookId)
                             .toUtf8()));
        source = qobject_cast<SourceViewController *>(findObject("source"));
        ASSERT_TRUE(source);
        scrolls = std::make_unique<QSignalSpy>(source, &SourceViewController::scrollRequested);
        // Read before the wait below, which gives the controller time to draw and clear the jump.
        pendingAtLoad = pendingJump().has_value();
        ASSERT_TRUE(until([&] { return source->pageCount() == 12; }));
    }

    /// Waits for the printed labels of the page table.
    void waitForLabels()
    {
        ASSERT_TRUE(until([&] { return source->pageLabel().startsWith(QStringLiteral("p.")); }));
    }

    std::optional<BookPageJump> pendingJump()
    {
        return container.read(bookViewProvider, bookId)->state().visit.pageJump;
    }

    void openFromNotes(int page)
    {
        BookReturnTarget notes;
        notes.label = QStringLiteral("노트");
        notes.readTab = BookReadTab::notes;
        nav->openSource(bookId, page, notes);
    }

    bool smallPageOnDisk(int page) const
    {
        return store->cached(BookPageCache::key(bookId, page, QStringLiteral("s")), QStringLiteral("s")).has_value();
    }

    /// Waits for the pages fetched ahead of the current one: the fetch outlives the controller, not the store.
    void settleFetchAhead()
    {
        // Cut off at the last page: from page 10 it waits for 11 and 12, and from page 12 the loop
        // is empty and the wait ends at once.
        const int last = std::min(source->page() + 3, 12);
        EXPECT_TRUE(until([&] {
            for (int page = source->page() + 1; page <= last; ++page) {
                if (!smallPageOnDisk(page))
                    return false;
            }
            return true;
        }));
    }

    QStringList scrolledTo() const
    {
        QStringList pages;
        for (const QList<QVariant> &call : *scrolls)
            pages.append(call.at(0).toString());
        return pages;
    }

    BookNavNotifier *nav = nullptr;
    SourceViewController *source = nullptr;
    std::unique_ptr<QSignalSpy> scrolls;
    bool pendingAtLoad = false;
};

TEST_F(SourceViewControllerTest, OpensAtThePendingJumpAndTakesEachJumpOnce)
{
    openFromNotes(3);
    show();
    waitForLabels();
    EXPECT_EQ(source->initialPage(), 3);
    EXPECT_EQ(source->page(), 3);
    // The label pairs the printed number with the position in the PDF. Two roman pages come first,
    // so the third page is printed 1.
    EXPECT_EQ(source->pageLabel(), QStringLiteral("p.1 · 3/12"));
    EXPECT_TRUE(pendingAtLoad) << "kept until the view has drawn";
    EXPECT_FALSE(pendingJump());
    EXPECT_TRUE(scrolledTo().isEmpty()) << "the view opens there by itself";

    // The controller is already open, so this jump becomes a scroll request instead of an initial
    // page, and 500 is clamped to 12.
    openFromNotes(500);
    EXPECT_EQ(scrolledTo(), QStringList { "12" }) << "beyond the end: the last page";
    EXPECT_EQ(source->page(), 12);
    // The same jump seen again, as other changes of the visit announce it, is not taken twice.
    Q_EMIT container.read(bookViewProvider, bookId)->pageJumpChanged();
    EXPECT_EQ(scrolledTo(), QStringList { "12" });
    frames.pump();
    EXPECT_FALSE(pendingJump());

    openFromNotes(0);
    EXPECT_EQ(scrolledTo(), (QStringList { "12", "1" })) << "before the start: the first page";
    settleFetchAhead();
}

TEST_F(SourceViewControllerTest, WithoutAJumpTheViewOpensAtTheFirstPage)
{
    show();
    waitForLabels();
    EXPECT_EQ(source->initialPage(), 1);
    EXPECT_EQ(source->pageLabel(), QStringLiteral("p.i · 1/12"));
    frames.pump();
    EXPECT_TRUE(scrolledTo().isEmpty());
}

TEST_F(SourceViewControllerTest, EachNewPageFetchesTheNextThreeAhead)
{
    show();
    waitForLabels();
    QSignalSpy changed(source, &SourceViewController::pageChanged);
    source->followScroll(5);
    EXPECT_EQ(source->page(), 5);
    EXPECT_EQ(source->pageLabel(), QStringLiteral("p.3 · 5/12"));
    EXPECT_TRUE(scrolledTo().isEmpty()) << "following the scroll moves nothing";
    // Page 5 asks for 6, 7 and 8. Page 9 shows that the fetch stops after three, and page 5 that
    // the current page is left out.
    ASSERT_TRUE(until([&] { return smallPageOnDisk(6) && smallPageOnDisk(7) && smallPageOnDisk(8); }));
    EXPECT_FALSE(smallPageOnDisk(9));
    EXPECT_FALSE(smallPageOnDisk(5)) << "the tile loads its own page";

    changed.clear();
    source->followScroll(5);
    EXPECT_EQ(changed.count(), 0);

    // Unlike followScroll(), which reports where the reader already is, this asks the view to
    // move, so the spy records it.
    source->scrollToPage(10);
    EXPECT_EQ(scrolledTo(), QStringList { "10" });
    settleFetchAhead();
    EXPECT_TRUE(smallPageOnDisk(11) && smallPageOnDisk(12));
}

TEST_F(SourceViewControllerTest, TypedPagesJumpOrSayWhyNot)
{
    show();
    SnackBarHost *bars = container.read(snackBarHostProvider);
    source->jumpTyped(QStringLiteral("   "));
    // Typed pages are answered through the event loop. Draining it first gives a wrong jump or
    // message the chance to appear before the checks that nothing happened.
    test::drainEvents();
    EXPECT_TRUE(scrolledTo().isEmpty());
    EXPECT_FALSE(bars->visible());

    // The prefix, the space and the capitals are dropped before the lookup, as the message's p.xii
    // shows. The printed labels have just i and ii in roman numerals, and xii isn't read as the
    // number 12, though the PDF has a twelfth page.
    source->jumpTyped(QStringLiteral("P. XII"));
    ASSERT_TRUE(until([&] { return bars->visible(); }));
    EXPECT_EQ(bars->message(), QStringLiteral("p.xii는 이 PDF에 없어요"));
    EXPECT_TRUE(scrolledTo().isEmpty());

    // A printed label wins over the page number that looks the same.
    source->jumpTyped(QStringLiteral(" 3 "));
    ASSERT_TRUE(until([&] { return !scrolls->isEmpty(); }));
    EXPECT_EQ(scrolledTo(), QStringList { "5" });
    EXPECT_EQ(source->page(), 5);
    source->jumpTyped(QStringLiteral("ii"));
    ASSERT_TRUE(until([&] { return scrolls->count() == 2; }));
    EXPECT_EQ(scrolledTo().last(), QStringLiteral("2"));
    settleFetchAhead();
}

} // namespace
} // namespace tavoni
