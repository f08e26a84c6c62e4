/*
 * Checks the arithmetic behind book images without a window: which reported page aspects are kept,
 * how large a figure's box and the page behind it are drawn, and how wide a page is decoded. An
 * aspect is width divided by height.
 */
#include "app/views/books/images/aspect_store.h"
#include "app/views/books/images/figure_crop_geometry.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(AspectStoreTest, StoresOnlyAspectsThatMoveAThousandthOrMore)
{
    const struct
    {
        std::optional<double> kept;
        double reported;
        bool stored;
    } cases[] = {
        { std::nullopt, 0.7, true },
        { 0.7, 0.7005, false },
        { 0.7, 0.6995, false },
        { 0.7, 0.702, true },
        { 0.7, 0.698, true },
        { std::nullopt, 0, false },
        { std::nullopt, -1, false },
        { std::nullopt, std::numeric_limits<double>::infinity(), false },
    };
    for (const auto &c : cases) {
        // A new store for every case, filled first with the kept aspect if there is one, so no
        // case sees the value of another.
        AspectStore store;
        if (c.kept) {
            ASSERT_TRUE(store.report(3, *c.kept));
        }
        // The spy starts after the first report, so it counts the signal of the report under test
        // alone.
        QSignalSpy stored(&store, &AspectStore::aspectStored);
        EXPECT_EQ(store.report(3, c.reported), c.stored) << c.reported;
        EXPECT_EQ(stored.count(), c.stored ? 1 : 0) << c.reported;
        EXPECT_DOUBLE_EQ(store.aspectOf(3), c.stored ? c.reported : c.kept.value_or(AspectStore::defaultAspect));
        EXPECT_DOUBLE_EQ(store.aspectOf(4), AspectStore::defaultAspect) << "other pages keep the default";
    }
}

BookFigure figureOf(double x0, double y0, double x1, double y1, std::optional<BookFigureCrop> crop = std::nullopt)
{
    // The corners are fractions of the page's width and height, counted from the top left.
    return BookFigure { QStringLiteral("f"), 4, x0, y0, x1, y1, std::move(crop) };
}

TEST(FigureCropGeometryTest, BoxesOfCropsAndPageCuts)
{
    // For the cut at a known aspect, the figure is half a page wide, so at 600 the page is 1200
    // wide and 1200 / 0.75 = 1600 high. The box takes a quarter of that, 400, and the page shifts
    // by -0.25 * 1200 = -300 and -0.5 * 1600 = -800. A crop just scales its pixels: 600 * 400 /
    // 800 = 300. The clamped box is one page wide, and its height of 1.5 counts as 1.
    const double unknown = AspectStore::defaultAspect;
    const struct
    {
        const char *what;
        BookFigure figure;
        double width;
        std::optional<double> aspect;
        FigureCropGeometry expected;
    } cases[] = {
        { "too thin to show", figureOf(0.1, 0.2, 0.105, 0.6), 600, 0.75, {} },
        { "too flat to show", figureOf(0.1, 0.2, 0.9, 0.205), 600, 0.75, {} },
        { "a crop follows its pixels, not its box", figureOf(0.1, 0.2, 0.9, 0.3, BookFigureCrop { "a1", 800, 400 }),
            600, 0.75, { true, 300, 0, 0, 0, 0 } },
        { "a page cut at a known aspect", figureOf(0.25, 0.5, 0.75, 0.75), 600, 0.75,
            { true, 400, 1200, 1600, -300, -800 } },
        { "a page cut before the page decoded", figureOf(0.25, 0.5, 0.75, 0.75), 600, std::nullopt,
            { true, 0.25 * 1200 / unknown, 1200, 1200 / unknown, -300, -0.5 * 1200 / unknown } },
        { "a box past the page is clamped", figureOf(-0.5, 0, 0.5, 1.5), 100, 0.5, { true, 200, 100, 200, 0, 0 } },
        { "no width yet", figureOf(0.25, 0.5, 0.75, 0.75), 0, 0.75, {} },
    };
    for (const auto &c : cases) {
        const FigureCropGeometry got = figureCropGeometry(c.figure, c.width, c.aspect);
        EXPECT_EQ(got.shown, c.expected.shown) << c.what;
        EXPECT_NEAR(got.boxHeight, c.expected.boxHeight, 1e-9) << c.what;
        EXPECT_NEAR(got.pageWidth, c.expected.pageWidth, 1e-9) << c.what;
        EXPECT_NEAR(got.pageHeight, c.expected.pageHeight, 1e-9) << c.what;
        EXPECT_NEAR(got.offsetX, c.expected.offsetX, 1e-9) << c.what;
        EXPECT_NEAR(got.offsetY, c.expected.offsetY, 1e-9) << c.what;
    }
}

TEST(FigureCropGeometryTest, APageCutForASmallFigureAsksAtMostFourThousandPixels)
{
    // W 700 for a figure 0.02 of the page wide: P is 35,000 px, 70,000 at a pixel ratio of 2.
    EXPECT_EQ(figurePageDecodeWidth(35000, 2), 4096);
    // Part pixels round up, a pixel ratio of 0 counts as 1, and an infinite width ends at the same
    // upper limit of 4096.
    EXPECT_EQ(figurePageDecodeWidth(600.2, 1), 601);
    EXPECT_EQ(figurePageDecodeWidth(600, 2), 1200);
    EXPECT_EQ(figurePageDecodeWidth(600, 0), 600);
    EXPECT_EQ(figurePageDecodeWidth(std::numeric_limits<double>::infinity(), 1), 4096);
}

} // namespace
} // namespace tavoni
