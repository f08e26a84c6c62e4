/*
 * Checks that the reading position of scrolling lists can be captured before a layout change and
 * put back after it. The capture test loads nested and differently oriented lists and looks at
 * which of them get a place and which item each place is anchored to. The restore tests share one
 * list whose rows change height with its width: each test scrolls it, captures from the root,
 * changes the width or deletes the anchor, restores, and compares positions. Capturing has to come
 * before the change, because the place describes the layout as it stood while being read.
 */
#include "app/widgets/reading/reading_place_keeper.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <QtQuickTest/quicktest.h>

namespace tavoni {
namespace {

// A place whose list no longer exists is named "(gone)" instead of being dereferenced, so a failed
// comparison still shows where it stood in the order.
std::vector<std::string> namesOf(const std::vector<ReadingPlace> &places)
{
    std::vector<std::string> names;
    for (const ReadingPlace &place : places)
        names.push_back(place.list ? place.list->objectName().toStdString() : "(gone)");
    return names;
}

using ReadingPlaceCaptureTest = test::WidgetWindow;

TEST_F(ReadingPlaceCaptureTest, OnlyListsScrollingDownHavePlacesAndAListInsideARowHasItsOwn)
{
    ASSERT_TRUE(load(R"(
        Column {
            objectName: "column"
            anchors.fill: parent
            ListView {
                objectName: "outer"
                width: parent.width; height: 200; cacheBuffer: 0; model: 3
                delegate: Item {
                    objectName: "outerRow" + index
                    width: ListView.view.width; height: 150
                    ListView {
                        objectName: "inner" + index
                        anchors.fill: parent; model: 10
                        delegate: Rectangle { objectName: "innerRow" + index; width: 100; height: 40 }
                    }
                }
            }
            ListView {
                objectName: "sideways"
                width: parent.width; height: 60; orientation: ListView.Horizontal; model: 10
                delegate: Rectangle { width: 100; height: 60 }
            }
            ListView {
                objectName: "chat"
                width: parent.width; height: 100; verticalLayoutDirection: ListView.BottomToTop; model: 10
                delegate: Rectangle { width: 100; height: 40 }
            }
            Flickable {
                objectName: "page"
                width: parent.width; height: 100; contentHeight: 500
                Rectangle { objectName: "pageBody"; width: 100; height: 500 }
            }
        })"));

    const std::vector<ReadingPlace> places = ReadingPlaceKeeper::capture(find("column"));

    // The outer list is 200 px high with rows of 150 px and no cache buffer, so only rows 0 and 1
    // (0 to 150 and 150 to 300) are built and no "inner2" exists to be captured.
    EXPECT_EQ(namesOf(places), (std::vector<std::string> { "outer", "inner0", "inner1", "page" }));
    ASSERT_EQ(places.size(), 4U);
    // The outer list is anchored by its own row, not by a row of the list inside it.
    EXPECT_EQ(places[0].anchor, find("outerRow0"));
    EXPECT_EQ(places[0].spot, (ReadingSpot { 0, true, 0 }));
    EXPECT_EQ(places[3].anchor, find("pageBody"));
}

// A list of 20 rows whose paragraph gets taller as the list gets narrower, the way wrapped text does.
const QByteArray kReflowingList = R"(
    ListView {
        objectName: "list"
        width: 640; height: 300; model: 20
        delegate: Column {
            objectName: "row" + index
            width: ListView.view.width
            Rectangle { width: parent.width; height: 20 }
            Rectangle { objectName: "paragraph" + index; width: parent.width; height: 48000 / width }
        }
    })";

class ReadingPlaceRestoreTest : public test::WidgetWindow
{
protected:
    // When loading fails, the assertion ends SetUp with `list` still null; gtest then skips the
    // test body, so the helpers below do not run on a null list.
    void SetUp() override
    {
        ASSERT_TRUE(load(kReflowingList));
        list = find("list");
    }

    // Measured from the list's top edge, so the value is negative once the item's top has been
    // scrolled above that edge.
    double topOf(const char *name) const { return find(name)->mapToItem(list, QPointF(0, 0)).y(); }
    double contentY() const { return list->property("contentY").toDouble(); }
    // The contentY at which the last row meets the bottom edge. At width 640 a row is 20 + 48000 /
    // 640 = 95 px high, 20 rows make 1900, and with an origin of 0 the result is 1900 - 300 =
    // 1600. The origin is added because a ListView may shift it away from 0.
    double lastContentY() const
    {
        return list->property("originY").toDouble() + list->property("contentHeight").toDouble() - list->height();
    }
    void reflowTo(double width)
    {
        list->setWidth(width);
        // Rows are positioned during the polish pass, so positions read before it would still
        // belong to the old width.
        ASSERT_TRUE(QQuickTest::qWaitForPolish(&window));
    }

    QQuickItem *list = nullptr;
};

TEST_F(ReadingPlaceRestoreTest, AParagraphCutByTheTopEdgeKeepsTheSameShareAboveItAfterAReflow)
{
    for (const double width : { 320.0, 640.0, 500.0 }) {
        SCOPED_TRACE(width);
        // Each round starts again from 640, whatever width the last one left, so the 640 round
        // checks a restore with no reflow in between.
        reflowTo(640);
        QQuickItem *paragraph = find("paragraph3");
        // contentY plus the paragraph's offset is its top in content coordinates; a third of its
        // height more pushes that much above the edge. At 640 the paragraph is 75 px high, so 25
        // px are hidden.
        list->setProperty("contentY", contentY() + topOf("paragraph3") + paragraph->height() / 3);
        ASSERT_NEAR(topOf("paragraph3"), -paragraph->height() / 3, 1e-6);

        const std::vector<ReadingPlace> places = ReadingPlaceKeeper::capture(root.get());
        reflowTo(width);
        ReadingPlaceKeeper::restore(places);

        // The height is read again here, so the expectation follows the new layout: at 320 the
        // paragraph is 150 px high and 50 px must be hidden, at 500 it is 96 px high and 32 px
        // must be.
        EXPECT_NEAR(topOf("paragraph3"), -paragraph->height() / 3, 0.5);
    }
}

TEST_F(ReadingPlaceRestoreTest, AListAtItsTopOrItsEndStaysThere)
{
    list->setProperty("contentY", 0);
    std::vector<ReadingPlace> places = ReadingPlaceKeeper::capture(root.get());
    reflowTo(320);
    ReadingPlaceKeeper::restore(places);
    EXPECT_NEAR(contentY(), list->property("originY").toDouble(), 0.5);
    EXPECT_NEAR(topOf("row0"), 0, 0.5);

    // Wider rows make the list shorter than where its last anchor would go: it ends at its end.
    list->setProperty("contentY", lastContentY());
    // At 320 a row is 170 px high and the list ends at 3400 - 300 = 3100; back at 640 its end is
    // at 1600, so the old contentY would lie far past the last row.
    places = ReadingPlaceKeeper::capture(root.get());
    reflowTo(640);
    ReadingPlaceKeeper::restore(places);
    EXPECT_NEAR(contentY(), lastContentY(), 0.5);
}

TEST_F(ReadingPlaceRestoreTest, APlaceWhoseAnchorHasGoneIsLeftAlone)
{
    list->setProperty("contentY", 400);
    const std::vector<ReadingPlace> places = ReadingPlaceKeeper::capture(root.get());
    ASSERT_EQ(places.size(), 1U);
    delete places[0].anchor.data();
    // Read after the deletion, so that only a movement made by the restore itself can fail the
    // exact comparison below.
    const double before = contentY();

    ReadingPlaceKeeper::restore(places);

    EXPECT_EQ(contentY(), before);
}

} // namespace
} // namespace tavoni
