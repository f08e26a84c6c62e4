/*
 * Drives the layout object behind the source pages, and the list model that decides which pages
 * are built, without any QML. The layout holds the view's size, page count, zoom and page aspects;
 * zoom calls take an anchor in the view with the current offset and return the offset to scroll
 * to. The model watches a layout and a scroll position and keeps rows for the pages near the view.
 * Neither scrolls anything here, so the tests carry offsets from one call to the next by hand.
 */
#include "app/views/books/images/aspect_store.h"
#include "app/views/books/source/source_page_window.h"
#include "app/views/books/source/source_pages_layout.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace tavoni {
namespace {

/// A wide reading column of 1,000 × 700 over a book of `count` pages.
void wideView(SourcePagesLayout &layout, int count = 120)
{
    layout.setWide(true);
    layout.setViewWidth(1000);
    layout.setViewHeight(700);
    layout.setPageCount(count);
}

QPointF zoomed(SourcePagesLayout &layout, double zoom, QPointF anchor, QPointF offset)
{
    return layout.zoomTo(zoom, anchor, offset);
}

TEST(SourcePagesLayoutTest, ZoomKeepsThePointUnderTheAnchorOnItsPage)
{
    SourcePagesLayout layout;
    wideView(layout);
    const double baseWidth = layout.pageWidth();
    EXPECT_NEAR(baseWidth, 483.7, 0.05);
    // A point a quarter down page 5 and 40 % across the column.
    const double left = (layout.contentWidth() - baseWidth) / 2;
    // The column is centred, so the margin is (1,000 − 483.7) / 2 = 258.1 and the anchor's x is
    // 451.6. At 2.5 the page is 1,209.3 wide with a margin of 8, which puts the point at 491.7 and
    // the new x at 40.1.
    const QPointF anchor(left + baseWidth * 0.4, 350);
    const QPointF offset(0, layout.topOf(4) + layout.spanOf(4) / 4 - anchor.y());

    const QPointF next = zoomed(layout, 2.5, anchor, offset);
    EXPECT_DOUBLE_EQ(layout.zoom(), 2.5);
    EXPECT_NEAR(layout.pageWidth(), baseWidth * 2.5, 1e-9);
    EXPECT_NEAR(next.y() + anchor.y(), layout.topOf(4) + layout.spanOf(4) / 4, 1e-6);
    const double nextLeft = (layout.contentWidth() - layout.pageWidth()) / 2;
    EXPECT_NEAR(next.x() + anchor.x(), nextLeft + layout.pageWidth() * 0.4, 1e-6);
    EXPECT_GT(next.x(), 0) << "wider than the view: the column scrolls sideways";

    // 2.50005 is too close to 2.5 to count as a change, so the given offset comes back as it was.
    const QPointF same = zoomed(layout, 2.50005, anchor, next);
    EXPECT_EQ(same, next) << "a zoom that stays moves nothing";
    EXPECT_DOUBLE_EQ(layout.zoom(), 2.5);
    zoomed(layout, 9, anchor, next);
    EXPECT_DOUBLE_EQ(layout.zoom(), 5.0);
}

TEST(SourcePagesLayoutTest, ZoomKeysWithControlOrMetaOnly)
{
    SourcePagesLayout layout;
    wideView(layout);
    const struct
    {
        int key;
        int modifiers;
        QVariant zoom;
    } cases[] = {
        { Qt::Key_Equal, Qt::ControlModifier, 1.1 },
        { Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 1.1 },
        { Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 1.1 },
        { Qt::Key_Minus, Qt::MetaModifier, 0.9 },
        { Qt::Key_0, Qt::ControlModifier, 1.0 },
        { Qt::Key_Equal, Qt::NoModifier, {} },
        { Qt::Key_Minus, Qt::AltModifier, {} },
        { Qt::Key_A, Qt::ControlModifier, {} },
    };
    // keyZoom() answers with the zoom a key asks for and doesn't apply it: the second row still
    // expects 1.1, where an applied first row would give 1.25. An invalid variant means the key
    // isn't a zoom key.
    for (const auto &each : cases) {
        SCOPED_TRACE(testing::Message() << "key " << each.key << " modifiers " << each.modifiers);
        EXPECT_EQ(layout.keyZoom(each.key, each.modifiers), each.zoom);
    }
}

TEST(SourcePagesLayoutTest, PinchesScaleFromTheirStartAndIgnoreOneFingerAndJitter)
{
    SourcePagesLayout layout;
    wideView(layout);
    const QPointF anchor(500, 350);

    layout.beginPinch(1);
    EXPECT_FALSE(layout.pinchTo(2.0, anchor, {}).isValid()) << "one finger scrolls, it does not zoom";
    EXPECT_DOUBLE_EQ(layout.zoom(), 1.0);
    layout.endPinch();

    layout.beginPinch(2);
    EXPECT_FALSE(layout.pinchTo(1.0005, anchor, {}).isValid()) << "a resting hand's jitter";
    EXPECT_DOUBLE_EQ(layout.zoom(), 1.0);
    EXPECT_TRUE(layout.pinchTo(2.0, anchor, {}).isValid());
    EXPECT_DOUBLE_EQ(layout.zoom(), 2.0);
    // Scales are measured from the zoom of 1.0 at beginPinch(), so 1.5 gives 1.5; scaling the 2.0
    // just reached would give 3.0.
    layout.pinchTo(1.5, anchor, {});
    EXPECT_DOUBLE_EQ(layout.zoom(), 1.5) << "each step scales the zoom the pinch began at";
    layout.endPinch();
    EXPECT_FALSE(layout.pinchTo(3.0, anchor, {}).isValid()) << "no pinch going on";

    // One wheel notch is 120 and multiplies the zoom by 1.2: 1.5 × 1.2 = 1.8. Two notches back
    // divide by 1.2 twice, 1.8 / 1.44 = 1.25.
    layout.wheelZoom(120, anchor, {});
    EXPECT_NEAR(layout.zoom(), 1.8, 1e-9);
    layout.wheelZoom(-240, anchor, {});
    EXPECT_NEAR(layout.zoom(), 1.25, 1e-9);
}

TEST(SourcePagesLayoutTest, LargeImagesOnlyWhenZoomedInAndNeverPastTheCap)
{
    SourcePagesLayout layout;
    wideView(layout);
    EXPECT_FALSE(layout.showLarge());
    layout.zoomTo(1.15, {}, {});
    EXPECT_FALSE(layout.showLarge());
    layout.zoomTo(1.2, {}, {});
    EXPECT_TRUE(layout.showLarge());
    EXPECT_GE(layout.largeWidth(), 5 * 483.7) << "sharp at five times the page's width at rest";

    // A narrow layout's page spans the whole view, so five times its width would be 15,000 without
    // the cap.
    layout.setWide(false);
    layout.setViewWidth(3000);
    EXPECT_LE(layout.largeWidth(), 4096) << "a very wide window decodes no giant images";
}

TEST(SourcePagesLayoutTest, TheFirstRealAspectFitsThePagesOnceAndTheTopPageStays)
{
    SourcePagesLayout layout;
    wideView(layout);
    QSignalSpy relaid(&layout, &SourcePagesLayout::relaid);
    layout.setProperty("currentPage", 3);
    // Scrolled to 40 px into page 3.
    const double y = layout.topOf(2) + 40;
    layout.setProperty("scrollY", y);
    const double oldSpan = layout.spanOf(2);

    // With a square page the width goes from 684 × 0.7072 to 684 × 1.0. Page 3 is 684 high and
    // spans 692 both before and after, so the reader stays 40 into it; what moves is its top, and
    // relaid carries the offset that makes up for it.
    layout.aspects()->report(3, 1.0);
    EXPECT_DOUBLE_EQ(layout.pageWidth(), 684) << "a square page fits the view's height less 16";
    ASSERT_EQ(relaid.count(), 1);
    EXPECT_NEAR(relaid.at(0).at(0).toDouble(), layout.topOf(2) + 40 / oldSpan * layout.spanOf(2), 1e-6);

    // Scrolled back to page 1, which turns out twice as tall as wide.
    layout.setProperty("currentPage", 1);
    // The page's own height follows its real aspect, 684 / 0.5 = 1,368, while the width settled by
    // the first report stays.
    layout.aspects()->report(1, 0.5);
    EXPECT_DOUBLE_EQ(layout.pageWidth(), 684) << "a later page of another shape resizes nothing";
    EXPECT_DOUBLE_EQ(layout.pageHeightOf(0), 684 * 2);
}

TEST(SourcePagesLayoutTest, TheFirstOffsetIsTakenOnceTheViewHasASizeAndPages)
{
    SourcePagesLayout layout;
    // The first offset is handed out once, and needs a view size and a page count above zero.
    // Asking too early returns an invalid variant and doesn't use it up, so the later call still
    // gets page 3.
    layout.setInitialPage(3);
    EXPECT_FALSE(layout.takeFirstOffset().isValid());
    wideView(layout, 0);
    EXPECT_FALSE(layout.takeFirstOffset().isValid()) << "no pages yet";
    layout.setPageCount(12);
    EXPECT_DOUBLE_EQ(layout.takeFirstOffset().toDouble(), layout.topOf(2) - 8);
    EXPECT_FALSE(layout.takeFirstOffset().isValid()) << "later layouts keep where the reader is";

    SourcePagesLayout fromStart;
    wideView(fromStart);
    EXPECT_DOUBLE_EQ(fromStart.takeFirstOffset().toDouble(), 0);
}

QList<int> builtPages(const SourcePageWindow &window)
{
    QList<int> pages;
    for (int row = 0; row < window.rowCount(); ++row)
        pages.append(window.data(window.index(row), SourcePageWindow::pageNoRole).toInt());
    return pages;
}

TEST(SourcePageWindowTest, BuildsThePagesInViewAndOneEitherSide)
{
    SourcePagesLayout layout;
    wideView(layout, 2000);
    SourcePageWindow window;
    window.setLayout(&layout);
    // Pages of 684 × 0.707 ≈ 483.7 tall, so a 700 high view shows two or three.
    EXPECT_EQ(builtPages(window), (QList<int> { 1, 2, 3 }));
    EXPECT_DOUBLE_EQ(window.data(window.index(1), SourcePageWindow::topRole).toDouble(), layout.topOf(1));

    QSignalSpy resets(&window, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&window, &QAbstractItemModel::rowsRemoved);
    // The view now covers 1,402 to 2,102. Page 3 starts at 1,392 and page 4 at 2,084, so both are
    // in view, with 2 and 5 around them. Page 1 leaves as the one removal.
    window.setScrollY(layout.topOf(2) + 10);
    EXPECT_EQ(builtPages(window), (QList<int> { 2, 3, 4, 5 }));
    EXPECT_EQ(resets.count(), 0) << "pages staying in the window keep their items";
    EXPECT_EQ(removed.count(), 1);

    // The offset leaves 8 above page 1500, and that gap belongs to page 1499. The view's bottom
    // falls on the top of page 1501, so three pages count as in view and five are built.
    window.setScrollY(layout.offsetOfPage(1500));
    EXPECT_EQ(builtPages(window), (QList<int> { 1498, 1499, 1500, 1501, 1502 }));
    EXPECT_EQ(resets.count(), 1) << "a jump far away builds afresh";

    window.setScrollY(layout.maxScroll());
    EXPECT_EQ(builtPages(window).last(), 2000);

    layout.setPageCount(0);
    EXPECT_TRUE(builtPages(window).isEmpty());
}

TEST(SourcePageWindowTest, ANewLayoutMovesThePagesBuilt)
{
    SourcePagesLayout layout;
    wideView(layout, 10);
    SourcePageWindow window;
    window.setLayout(&layout);
    QSignalSpy moved(&window, &QAbstractItemModel::dataChanged);
    // Page 1 is now 1,368 high and fills the 700 high view by itself, which leaves page 2 as the
    // neighbour. Rows that stay announce their new positions through dataChanged.
    layout.zoomTo(2.0, {}, {});
    ASSERT_GE(moved.count(), 1);
    const QModelIndex first = window.index(0);
    EXPECT_DOUBLE_EQ(window.data(first, SourcePageWindow::pageHeightRole).toDouble(), layout.pageHeightOf(0));
    EXPECT_EQ(builtPages(window), (QList<int> { 1, 2 })) << "twice as tall: fewer pages in view";
}

} // namespace
} // namespace tavoni
