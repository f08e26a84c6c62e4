/*
 * Loads page tiles and figures in a real window and checks their size, their loading states and
 * their retries. showTile() and showFigure() build a small QML scene and fetch the state object
 * behind it; tests then act on that object or on the retry button and compare it with the items
 * drawn. Image items carry the retry number in their name, so small-0 becomes small-1 after a
 * retry. Loading takes time and a tile's new aspect waits for a frame, so the tests wait for a
 * status or pump a frame before they measure.
 */
#include "app/views/books/images/aspect_store.h"
#include "app/views/books/images/book_figure_state.h"
#include "app/views/books/images/book_page_tile_state.h"
#include "tests/app/views/books/book_tab_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using test::spinUntil;

// Page tiles and figures of the demo book, whose small page images are 160 px wide A4 pages.
class BookImagesTest : public test::BookTabWindow
{
protected:
    void showTile(int page, bool large = false)
    {
        // The tile gets its aspect store from outside, so a test can compare what is stored with
        // what is laid out. storedCount counts the tile's signals.
        ASSERT_TRUE(load(QStringLiteral(R"(
            AspectStore { id: aspects; objectName: "aspects" }
            BookPageTile {
                objectName: "tile"; width: 320; bookId: "%1"; pageNo: %2; aspects: aspects; showLarge: %3; largeWidth: 1200
                onAspectStored: ++storedCount
                property int storedCount: 0
            }
        )")
                             .arg(bookId)
                             .arg(page)
                             .arg(large ? "true" : "false")
                             .toUtf8(),
            QSize(1280, 800)));
        tile = find("tile");
        tileState = qobject_cast<BookPageTileState *>(tile->property("controller").value<QObject *>());
        aspects = qobject_cast<AspectStore *>(findObject("aspects"));
        ASSERT_TRUE(tileState && aspects);
    }

    void showFigure(const BookFigure &figure, double width = 600)
    {
        ASSERT_TRUE(load(QStringLiteral(R"(
            BookFigureView { objectName: "figure"; width: %1; bookId: "%2"; chapterNo: 1; figure: ({}) }
        )")
                             .arg(width)
                             .arg(bookId)
                             .toUtf8(),
            QSize(1280, 800)));
        // The figure is a C++ value that cannot be written into the QML text, so the view starts
        // with an empty object and gets the real figure here.
        figureView = find("figure");
        figureView->setProperty("figure", bookFigureValue(figure));
        figureState = qobject_cast<BookFigureState *>(figureView->property("controller").value<QObject *>());
        ASSERT_TRUE(figureState);
    }

    /// The image shown by the SizedImage named `name`.
    QQuickItem *imageOf(const char *name)
    {
        QQuickItem *sized = find(name);
        return sized ? qvariant_cast<QQuickItem *>(sized->property("shownImage")) : nullptr;
    }

    bool ready(const char *name)
    {
        // A missing item counts as not ready, so this can be polled before the image item exists.
        QQuickItem *sized = find(name);
        return sized && sized->property("status").toInt() == int(BookImageStatus::ready);
    }

    QQuickItem *tile = nullptr;
    BookPageTileState *tileState = nullptr;
    AspectStore *aspects = nullptr;
    QQuickItem *figureView = nullptr;
    BookFigureState *figureState = nullptr;
};

TEST_F(BookImagesTest, ATileTakesANewAspectAfterTheFrameAndIgnoresJitter)
{
    showTile(3);
    ASSERT_TRUE(until([&] { return ready("small-0"); }));
    // The decoded image reports its aspect, but the tile takes it over only with a frame; without
    // this pump the height below would still be the earlier one.
    pumpFrame();
    ASSERT_TRUE(aspects->stored(3));
    const double decoded = *aspects->stored(3);
    EXPECT_NEAR(decoded, 160.0 / imageOf("small-0")->property("implicitHeight").toDouble(), 1e-9);
    EXPECT_DOUBLE_EQ(tile->height(), 320 / decoded) << "laid out at the page's own aspect";
    // Clears the count of the first load, so that the 1 at the end stands for the larger change
    // alone.
    tile->setProperty("storedCount", 0);

    // A change of 0.0005 is below the thousandth that the store asks for, while the 0.002 further
    // down is above it.
    tileState->reportAspect(decoded + 0.0005);
    EXPECT_DOUBLE_EQ(*aspects->stored(3), decoded);
    EXPECT_EQ(frames.waiting(), 0) << "jitter asks for no rebuild";

    tileState->reportAspect(decoded + 0.002);
    EXPECT_DOUBLE_EQ(*aspects->stored(3), decoded + 0.002) << "stored at once";
    EXPECT_DOUBLE_EQ(tileState->aspect(), decoded) << "the layout waits for the frame";
    EXPECT_EQ(tile->property("storedCount").toInt(), 0);
    pumpFrame();
    EXPECT_DOUBLE_EQ(tileState->aspect(), decoded + 0.002);
    EXPECT_DOUBLE_EQ(tile->height(), 320 / (decoded + 0.002));
    EXPECT_EQ(tile->property("storedCount").toInt(), 1);
}

TEST_F(BookImagesTest, ARetryGivesBothImagesNewKeysAndLoadsThemAgain)
{
    // Only the next page list request fails, so the retry meets a server that answers again.
    books.failNext("GET", "/api/v1/books/:bookId/pages", 404);
    showTile(2, true);
    ASSERT_TRUE(until([&] { return find("small-0") && find("small-0")->property("status").toInt() == 2; }));
    QQuickItem *retry = findIn(find("small-0"), "bookImageRetry");
    ASSERT_TRUE(retry && retry->isVisible()) << "the error box offers the retry";
    ASSERT_TRUE(find("large-0"));

    // Sends the button's signal directly, so the test does not depend on where the button lies.
    // One retry renames the small and the large image together.
    QMetaObject::invokeMethod(retry, "clicked");
    ASSERT_TRUE(find("small-1") && find("large-1"));
    EXPECT_FALSE(find("small-0") || find("large-0"));
    EXPECT_TRUE(until([&] { return ready("small-1") && ready("large-1"); })) << "the failed window is asked again";
    EXPECT_EQ(imageOf("large-1")->property("implicitWidth").toInt(), 800) << "asked wider, decoded at its own width";
}

TEST_F(BookImagesTest, AnUnreadablePageCarriesItsStripAlsoWhileZoomedIn)
{
    for (const bool large : { false, true }) {
        // Page 7 is the unreadable one and page 6 the check that a normal page has no strip. Both
        // are looked at before and after the images load, as an image could otherwise cover or
        // remove the strip.
        for (const int page : { 6, 7 }) {
            showTile(page, large);
            ASSERT_TRUE(until([&] { return find("bookPageUnreadable")->isVisible() == (page == 7); }))
                << page << " " << large;
            ASSERT_TRUE(until([&] { return ready("small-0") && (!large || ready("large-0")); }));
            EXPECT_EQ(find("bookPageUnreadable")->isVisible(), page == 7) << "still there once the images came";
        }
    }
    saveScreenshot("book_page_tile_unreadable");
}

TEST_F(BookImagesTest, AFigureTooThinToShowTakesNoSpace)
{
    // The box is only 0.005 of the page wide.
    showFigure(BookFigure { QStringLiteral("thin"), 4, 0.1, 0.2, 0.105, 0.6, std::nullopt });
    EXPECT_EQ(figureView->implicitHeight(), 0);
    EXPECT_FALSE(figureView->isVisible());
    EXPECT_TRUE(figureState->source().isEmpty()) << "nothing is loaded for it";
}

TEST_F(BookImagesTest, ACropIsSizedByItsPixelsAndLoadsTheCropFile)
{
    showFigure(BookFigure { QStringLiteral("f7"), 4, 0.1, 0.2, 0.9, 0.6, BookFigureCrop { "a1", 800, 400 } });
    // 800 by 400 pixels at a width of 600 give 300, and the view adds 16 of its own. The box on
    // the page, 0.8 by 0.4, plays no part.
    EXPECT_DOUBLE_EQ(figureView->implicitHeight(), 300 + 16);
    ASSERT_TRUE(until([&] { return figureState->status() == BookImageStatus::ready; }));
    EXPECT_TRUE(find("fig-file-0"));
    EXPECT_FALSE(find("figure-error-box")->isVisible());
    EXPECT_DOUBLE_EQ(figureView->implicitHeight(), 300 + 16) << "the crop's reports change nothing";
}

TEST_F(BookImagesTest, APageCutLaysOutAtTheDefaultAspectThenAtThePagesOwnAndDecodesNoWiderThanThePage)
{
    const BookFigure figure { QStringLiteral("f8"), 5, 0.15, 0.3, 0.85, 0.7, std::nullopt };
    showFigure(figure);
    // The figure covers 0.7 of the page's width, so the page is drawn about 857 wide. Its height
    // share of 0.4 at the default aspect makes a box of about 485, until the decoded page brings
    // its own aspect.
    const double pageWidth = 600 / 0.7;
    EXPECT_NEAR(figureState->boxHeight(), 0.4 * pageWidth / 0.7072135785007072, 1e-6);
    EXPECT_EQ(figureState->status(), BookImageStatus::loading);
    EXPECT_TRUE(findIn(figureView, "fig-0"));

    ASSERT_TRUE(until([&] { return figureState->status() == BookImageStatus::ready; }));
    QQuickItem *image = imageOf("fig-0");
    const double width = image->property("implicitWidth").toDouble();
    const double height = image->property("implicitHeight").toDouble();
    // The drawing needs about 857 px, but the page image has just 160, and decoding must not
    // enlarge it.
    EXPECT_EQ(width, 160) << "never decoded wider than the page image itself";
    EXPECT_NEAR(image->width(), pageWidth, 1e-6) << "scaled up to the page width when drawn";
    // The same formula as before loading, now with the aspect of the decoded image.
    EXPECT_NEAR(figureState->boxHeight(), 0.4 * pageWidth / (width / height), 1e-6);
    EXPECT_NEAR(figureView->implicitHeight(), figureState->boxHeight() + 16, 1e-6);
    saveScreenshot("book_figure_page_cut");
}

TEST_F(BookImagesTest, AFailedFigureShowsItsErrorBoxAndItsRetryLoadsIt)
{
    books.failNext("GET", "/api/v1/books/:bookId/pages", 404);
    showFigure(BookFigure { QStringLiteral("f8"), 5, 0.15, 0.3, 0.85, 0.7, std::nullopt });
    ASSERT_TRUE(until([&] { return figureState->status() == BookImageStatus::failed; }));
    EXPECT_TRUE(find("figure-error-box")->isVisible());

    QMetaObject::invokeMethod(find("figureRetry"), "clicked");
    // The status returns to loading within the click itself, before any new answer can have come.
    EXPECT_EQ(figureState->status(), BookImageStatus::loading);
    EXPECT_TRUE(findIn(figureView, "fig-1"));
    EXPECT_TRUE(until([&] { return figureState->status() == BookImageStatus::ready; }));
    EXPECT_FALSE(find("figure-error-box")->isVisible());
}

TEST_F(BookImagesTest, RetriesOverADisposedAddressRegistryTouchOnlyLiveSources)
{
    showTile(2);
    ASSERT_TRUE(until([&] { return ready("small-0"); }));
    // The registry of image addresses is disposed while the tile still shows its image. A retry
    // after that has to make a new image item all the same, for the tile and also for a figure
    // first shown afterwards. Whether those images load is not checked here.
    container.read(bookImageUrlsProvider)->get()->dispose();
    tileState->retryImage();
    EXPECT_TRUE(find("small-1"));

    showFigure(BookFigure { QStringLiteral("f8"), 5, 0.15, 0.3, 0.85, 0.7, std::nullopt });
    figureState->retryFigure();
    EXPECT_TRUE(findIn(figureView, "fig-1"));
}

} // namespace
} // namespace tavoni
