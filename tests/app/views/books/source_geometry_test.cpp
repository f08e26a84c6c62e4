/*
 * Checks the arithmetic that stacks a book's pages into one scrolled column, and the zoom steps,
 * with plain numbers and no window. Two helpers build a geometry from a viewport, a page width, a
 * page count and an aspect callback. An aspect is width over height, so a page's height is the
 * page width divided by it. The tests read tops, offsets and indices back from that value. Page
 * numbers count from 1, tops and indices from 0, so page n sits at index n − 1.
 */
#include "app/views/books/source/source_geometry.h"
#include "app/views/books/source/zoom_steps.h"

#include <gtest/gtest.h>

#include <map>

namespace tavoni {
namespace {

constexpr double uprightA4 = 0.7072135785007072;

/// Pages 100 wide: page 1 twice as tall as wide, page 2 square, the rest of the default aspect.
SourceGeometry mixedPages(QSizeF viewport, double pageWidth, int count)
{
    const std::map<int, double> known { { 1, 0.5 }, { 2, 1.0 } };
    return SourceGeometry(viewport, pageWidth, count, [&](int page) {
        const auto found = known.find(page);
        return found == known.end() ? uprightA4 : found->second;
    });
}

/// Square pages 100 tall, so page n's top is at 8 + 108 × (n − 1).
SourceGeometry squarePages(int count, double viewHeight = 100)
{
    return SourceGeometry(QSizeF(100, viewHeight), 100, count, [](int) { return 1.0; });
}

TEST(SourceGeometryTest, PagesStandEightApartAndEightFromTheEnds)
{
    const SourceGeometry geometry = mixedPages(QSizeF(300, 200), 100, 3);
    // One entry more than there are pages: the last is the bottom edge of the last page, 465.4
    // here. The size is asserted because the lines below index into the list.
    ASSERT_EQ(geometry.tops().size(), 4u);
    EXPECT_DOUBLE_EQ(geometry.tops()[0], 8);
    EXPECT_DOUBLE_EQ(geometry.tops()[1], 8 + 200 + 8);
    EXPECT_DOUBLE_EQ(geometry.tops()[2], 216 + 100 + 8);
    EXPECT_NEAR(geometry.tops()[3], 324 + 141.4, 1e-9) << "no gap after the last page";
    EXPECT_NEAR(geometry.totalHeight(), 324 + 141.4 + 8, 1e-9);
    EXPECT_DOUBLE_EQ(geometry.bottomOf(0), 208);
    EXPECT_DOUBLE_EQ(geometry.bottomOf(2), geometry.tops()[3]);
    // A span is a page with the gap after it, 200 + 8, so a point in a gap belongs to the page
    // above it. The last page spans just its own height.
    EXPECT_DOUBLE_EQ(geometry.spanOf(0), 208);
    EXPECT_DOUBLE_EQ(geometry.spanOf(2), 141.4);
    EXPECT_DOUBLE_EQ(geometry.contentWidth(), 300) << "a view wider than the column";
    EXPECT_DOUBLE_EQ(geometry.maxScrollX(), 0);

    const SourceGeometry narrow(QSizeF(480, 800), 480, 3, [](int) { return uprightA4; });
    EXPECT_DOUBLE_EQ(narrow.contentWidth(), 496);
    EXPECT_DOUBLE_EQ(narrow.maxScrollX(), 16) << "the narrow layout has 16 of play sideways";
}

TEST(SourceGeometryTest, PageOffsetsAndTheBookWithoutPages)
{
    const SourceGeometry geometry = squarePages(10);
    // Page numbers outside 1 to 10 are clamped to the nearest page. The offset is the page's top
    // less the 8 above it: page 3 starts at 8 + 2 × 108 = 224 and scrolls to 216.
    const struct
    {
        int page;
        double offset;
    } cases[] = {
        { 1, 0 },
        { 3, 224 - 8 },
        { 0, 0 },
        { -4, 0 },
        { 10, 980 - 8 },
        { 500, 980 - 8 },
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(geometry.offsetOfPage(c.page), c.offset) << c.page;
    }
    EXPECT_DOUBLE_EQ(geometry.maxScroll(), 8 + 108 * 9 + 100 + 8 - 100);
    // The ten pages come to 1,088 in all, so a 300 high view stops at 788, short of the 972 that
    // would bring page 10 to the top.
    const SourceGeometry tall = squarePages(10, 300);
    EXPECT_DOUBLE_EQ(tall.offsetOfPage(10), tall.maxScroll()) << "the last page's top would leave blank below it";

    // A view lower than the two paddings can still scroll: nothing to clamp into.
    const SourceGeometry empty = squarePages(0, 1);
    EXPECT_EQ(empty.tops().size(), 1u);
    EXPECT_DOUBLE_EQ(empty.totalHeight(), 16);
    EXPECT_DOUBLE_EQ(empty.maxScroll(), 15);
    EXPECT_DOUBLE_EQ(empty.offsetOfPage(3), 0);
    EXPECT_EQ(empty.indexAt(50), 0);
    EXPECT_EQ(empty.mostVisible(1, 50), 1);
}

TEST(SourceGeometryTest, MostVisiblePageKeepsTheCurrentOneWithinHalfAPixel)
{
    // Pages 1 and 2 share the view: at 62 both show 46; at 62.2 page 2 shows 0.4 more; at 62.4, 0.8 more.
    const SourceGeometry geometry = squarePages(10);
    // The view covers y to y + 100, and a page counts by the height it shows. At 62.2 page 1 shows
    // 45.8 and page 2 shows 46.2; the 0.4 between them is too little to leave either. Pages 3 and
    // 11 aren't in view there, so the earlier page 1 is chosen.
    const struct
    {
        double y;
        int current;
        int expected;
    } cases[] = {
        { 62, 0, 1 },
        { 62, 2, 2 },
        { 62, 1, 1 },
        { 62.2, 1, 1 },
        { 62.2, 2, 2 },
        { 62.2, 3, 1 },
        { 62.2, 11, 1 },
        { 62.4, 1, 2 },
        // Exactly half a pixel: not enough to take the place of the current page or of an earlier one.
        { 62.25, 0, 1 },
        { 61.75, 2, 2 },
        { 62.4, 2, 2 },
        { 0, 5, 1 },
        { -20, 1, 1 },
        { 550, 1, 6 },
        { 1e6, 1, 10 },
    };
    // Quarters are exact in binary floating point, so the rows at 62.25 and 61.75 meet a
    // difference of exactly 0.5, with no rounding to tip them.
    for (const auto &c : cases) {
        EXPECT_EQ(geometry.mostVisible(c.current, c.y), c.expected) << c.y << " from page " << c.current;
    }
    EXPECT_EQ(geometry.indexAt(7.9), 0);
    EXPECT_EQ(geometry.indexAt(116), 1);
    EXPECT_EQ(geometry.indexAt(1e6), 9) << "the last page, never the bottom edge";
}

TEST(SourceGeometryTest, BaseWidthFitsTheColumnOrTheHeight)
{
    // Wide takes the smaller of two widths: the view less 16, at most 804, and the height less 16
    // times the aspect. At 1,000 × 2,000 the height would allow 1,403, so 804 wins. A side that
    // the padding uses up counts as 1, hence 1 × 0.5 at a height of 10.
    const struct
    {
        const char *what;
        QSizeF viewport;
        bool wide;
        double fitAspect;
        double expected;
    } cases[] = {
        { "a wide 1,000 × 700 view fits the height", QSizeF(1000, 700), true, uprightA4, 684 * uprightA4 },
        { "a tall wide view fills the 804 column", QSizeF(1000, 2000), true, uprightA4, 804 },
        { "no side margins at 820 and below", QSizeF(700, 2000), true, uprightA4, 684 },
        { "a view lower than its padding", QSizeF(1000, 10), true, 0.5, 0.5 },
        { "a view narrower than its padding", QSizeF(10, 700), true, uprightA4, 1 },
        { "narrow spans the view", QSizeF(480, 800), false, uprightA4, 480 },
        { "narrow before a layout", QSizeF(0, 0), false, uprightA4, 1 },
    };
    for (const auto &c : cases) {
        EXPECT_NEAR(sourceBaseWidth(c.viewport, c.wide, c.fitAspect), c.expected, 1e-9) << c.what;
    }
    EXPECT_NEAR(sourceBaseWidth(QSizeF(1000, 700), true, uprightA4), 483.7, 0.05);
}

/// The page index and the fraction of its span at `y` from the content's top.
std::pair<int, double> placeOf(const SourceGeometry &geometry, double y)
{
    const int index = geometry.indexAt(y);
    return { index, (y - geometry.tops()[std::size_t(index)]) / geometry.spanOf(index) };
}

TEST(SourceGeometryTest, AnchoredPointKeepsItsPlaceThroughZoomAndAspects)
{
    const QSizeF view(400, 300);
    const SourceGeometry before = mixedPages(view, 380, 30);
    const struct
    {
        const char *what;
        SourceGeometry after;
        double y;
        QPointF anchor;
    } cases[] = {
        { "zoomed in", mixedPages(view, 950, 30), 700, QPointF(120, 90) },
        { "zoomed out", mixedPages(view, 95, 30), 2000, QPointF(300, 250) },
        { "real aspects came", SourceGeometry(view, 380, 30, [](int page) { return page < 4 ? 1.3 : 0.6; }), 1500,
            QPointF(0, 0) },
    };
    for (const auto &c : cases) {
        // In the first row the anchor is at 700 + 90 = 790, 14 into page 2's span of 388. At 950
        // wide page 2 starts at 1,916 and spans 958, so the same share is 34.6 in and the offset
        // is 1,950.6 − 90 = 1,860.6.
        const auto [index, fraction] = placeOf(before, c.y + c.anchor.y());
        const double y = anchoredOffsetY(before, c.after, c.y, c.anchor.y());
        const auto [newIndex, newFraction] = placeOf(c.after, y + c.anchor.y());
        EXPECT_EQ(newIndex, index) << c.what;
        EXPECT_NEAR(newFraction, fraction, 1e-9) << c.what;

        const double x = before.maxScrollX() / 2;
        // The share of the page left of the anchor, once the margin that centres the column is
        // taken off. In the first row that is (120 − 10) / 380; at 950 wide it lies 275 past a
        // margin of 8, so the new offset is 283 − 120 = 163.
        const double columnFraction
            = (x + c.anchor.x() - (before.contentWidth() - before.pageWidth()) / 2) / before.pageWidth();
        const double newX = anchoredOffsetX(before, c.after, x, c.anchor.x());
        if (c.after.maxScrollX() > 0) {
            EXPECT_NEAR(
                (newX + c.anchor.x() - (c.after.contentWidth() - c.after.pageWidth()) / 2) / c.after.pageWidth(),
                columnFraction, 1e-9)
                << c.what;
        } else {
            EXPECT_DOUBLE_EQ(newX, 0) << c.what;
        }
    }

    // Near the ends the offset stays within the new range.
    const SourceGeometry smaller = mixedPages(view, 95, 30);
    // The point 242 down page 1 lands at about 70 in the smaller layout. Keeping it under an
    // anchor at 250 would take a negative offset, so the result stops at 0.
    EXPECT_DOUBLE_EQ(anchoredOffsetY(before, smaller, 0, 250), 0);
    EXPECT_DOUBLE_EQ(anchoredOffsetY(smaller, before, smaller.maxScroll(), 300), before.maxScroll());
    EXPECT_DOUBLE_EQ(anchoredOffsetY(squarePages(0), squarePages(0), 40, 20), 0);
}

TEST(ZoomStepsTest, KeysMoveAlongTheStepsWithinTheRange)
{
    const struct
    {
        double zoom;
        double in;
        double out;
    } cases[] = {
        { 1.0, 1.1, 0.9 },
        { 4.5, 5.0, 4.0 },
        { 5.0, 5.0, 4.0 },
        { 0.3, 0.33, 0.25 },
        { 0.25, 0.33, 0.25 },
        // A pinch left the zoom a hair past a step: the key still moves a whole step.
        { 1.1005, 1.25, 1.0 },
        { 1.0995, 1.25, 1.0 },
    };
    // A zoom close to a step counts as being on it: 1.1005 and 1.0995 both act as 1.1. At 5.0 and
    // 0.25 a key that would leave the range changes nothing.
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(ZoomSteps::stepIn(c.zoom), c.in) << c.zoom;
        EXPECT_DOUBLE_EQ(ZoomSteps::stepOut(c.zoom), c.out) << c.zoom;
    }
    EXPECT_DOUBLE_EQ(ZoomSteps::toggled(1.0), 2.5);
    EXPECT_DOUBLE_EQ(ZoomSteps::toggled(1.005), 2.5);
    EXPECT_DOUBLE_EQ(ZoomSteps::toggled(2.5), 1.0);
    EXPECT_DOUBLE_EQ(ZoomSteps::clamped(9), 5.0);
    EXPECT_DOUBLE_EQ(ZoomSteps::clamped(0.1), 0.25);
}

} // namespace
} // namespace tavoni
