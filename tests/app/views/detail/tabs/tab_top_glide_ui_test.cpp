/*
 * Checks how a detail tab returns to its top, both for a plain scrollable and for a list driven by
 * a PositionedListController. The alignment arithmetic is tested alone; the other tests load one
 * QML scene with three tabs and call TabTopGlide on its items. A hand-operated reduced-motion
 * source feeds the motion provider, so one test can cover both the animated path, which needs the
 * event loop to finish, and the immediate one, which does not.
 */
#include "app/theme/app_motion.h"
#include "app/theme/reduced_motion_source.h"
#include "app/views/detail/tabs/tab_top_glide.h"
#include "app/widgets/positioned_list_controller.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/doubles/manual_reduced_motion.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using test::spinUntil;

TEST(TabTopAlignmentTest, TheFirstRowLandsUnderTheTopPaddingAndTheSlotThatComesBack)
{
    struct Case
    {
        double topPadding, anchor, hidden, viewport;
        double alignment;
    };
    // The expected values follow (topPadding + anchor * hidden) / viewport, held between 0 and 1.
    // The second row gives (12 + 0.5 * 80) / 400 = 0.13; the fourth would give 912 / 400 = 2.28
    // and is cut to 1. A negative padding is cut to 0, and a zero viewport yields 0 instead of a
    // division by zero.
    const Case cases[] = {
        { 12, 0, 80, 600, 0.02 },
        { 12, 0.5, 80, 400, 0.13 },
        { 12, 0.5, -30, 400, 0.03 }, // a negative hidden amount counts as none
        { 12, 1, 900, 400, 1 }, // never below the viewport
        { 12, 0, 0, 0, 0 }, // no viewport height yet
        { -40, 0, 0, 400, 0 },
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(TabTopGlide::listTopAlignment(c.topPadding, c.anchor, c.hidden, c.viewport), c.alignment)
            << c.topPadding << " " << c.anchor << " " << c.hidden << " " << c.viewport;
}

// A tab with a horizontal strip above its vertical body, a tab whose scrollable has no size yet, and a tab with a
// positioned list of 100 rows of 50.
const QByteArray kTabs = R"(
    property int rows: 100
    property real listHeight: 300
    Item {
        objectName: "tab"
        width: 300; height: 400
        ListView {
            objectName: "strip"
            orientation: ListView.Horizontal
            width: parent.width; height: 40
            model: 20
            delegate: Rectangle { width: 100; height: 40 }
        }
        Flickable { objectName: "body"; y: 40; width: parent.width; height: 300; contentHeight: 3000 }
    }
    Item {
        objectName: "unsized"
        Flickable { objectName: "flat"; width: 300; height: 0; contentHeight: 3000 }
    }
    Item {
        objectName: "listTab"
        x: 300; width: 300; height: listHeight
        ListView {
            id: list
            objectName: "list"
            anchors.fill: parent
            model: rows
            delegate: Rectangle { width: 10; height: 50 }
            PositionedListController { objectName: "controller"; list: list }
        }
    }
)";

class TabTopGlideTest : public test::WidgetWindow
{
protected:
    // The source is installed before SetUp loads the scene, so the test's own motion setting is in
    // force from the first QML object on.
    TabTopGlideTest() { container.read(appMotionProvider)->setSource(&motion); }

    void SetUp() override
    {
        ASSERT_TRUE(load(kTabs, QSize(600, 400)));
        body = find("body");
        list = find("list");
        // The controller is nested in the ListView as a plain object, hence findObject and a cast;
        // a wrong type gives null and is caught by the assertion below.
        controller = qobject_cast<PositionedListController *>(findObject("controller"));
        ASSERT_TRUE(body && list && controller);
    }

    // Reading by property name works for the Flickable and the ListView alike, without naming
    // their C++ classes.
    static double contentY(const QQuickItem *item) { return item->property("contentY").toDouble(); }

    ManualReducedMotion motion;
    QQuickItem *body = nullptr;
    QQuickItem *list = nullptr;
    PositionedListController *controller = nullptr;
};

TEST_F(TabTopGlideTest, TheFirstVerticalScrollableBelowTheTabIsFoundNotTheTabItself)
{
    EXPECT_EQ(TabTopGlide::firstVerticalScrollable(find("tab")), body) << "the horizontal strip is passed over";
    EXPECT_EQ(TabTopGlide::firstVerticalScrollable(find("listTab")), list);
    // The body is itself a vertical scrollable, but the search starts below the item it is given,
    // so it yields nothing here.
    EXPECT_EQ(TabTopGlide::firstVerticalScrollable(body), nullptr);
    EXPECT_EQ(TabTopGlide::firstVerticalScrollable(nullptr), nullptr);
}

TEST_F(TabTopGlideTest, AScrollableGlidesToItsTopAndJumpsThereUnderReducedMotion)
{
    body->setProperty("contentY", 1500);
    EXPECT_TRUE(TabTopGlide::glideToTop(find("tab")));
    // No events have run since the call, so a position that is already 0 would mean a jump.
    EXPECT_GT(contentY(body), 0) << "a glide, not a jump";
    EXPECT_TRUE(spinUntil([&] { return contentY(body) == 0; }));

    // Switched only after the first glide has landed, so no running animation can move the body
    // during the second half. The position is then checked without spinning, so the jump has to be
    // complete when the call returns.
    motion.set(true);
    body->setProperty("contentY", 1500);
    EXPECT_TRUE(TabTopGlide::glideToTop(find("tab")));
    EXPECT_DOUBLE_EQ(contentY(body), 0);
}

TEST_F(TabTopGlideTest, NothingIsScrolledWithoutALaidOutScrollable)
{
    EXPECT_FALSE(TabTopGlide::glideToTop(body)) << "no scrollable below";
    QQuickItem *flat = find("flat");
    // A non-zero start makes the check meaningful: with a viewport height of 0 the call must
    // report false and leave the 500 as it is.
    flat->setProperty("contentY", 500);
    EXPECT_FALSE(TabTopGlide::glideToTop(find("unsized")));
    EXPECT_DOUBLE_EQ(contentY(flat), 500);
}

TEST_F(TabTopGlideTest, APositionedListGlidesToItsFirstRowAndJumpsUnderReducedMotion)
{
    // Row 60 of 100 rows of 50 starts at 3000, far enough from the top for the glide to be seen
    // under way.
    controller->jumpTo(60);
    EXPECT_TRUE(TabTopGlide::glideListToTop(find("listTab"), controller, 12));
    EXPECT_TRUE(controller->programmatic()) << "a glide, not a jump";
    EXPECT_TRUE(spinUntil([&] { return !controller->programmatic(); }));
    EXPECT_DOUBLE_EQ(contentY(list), 0);

    motion.set(true);
    controller->jumpTo(60);
    EXPECT_TRUE(TabTopGlide::glideListToTop(find("listTab"), controller, 12));
    EXPECT_FALSE(controller->programmatic());
    EXPECT_DOUBLE_EQ(contentY(list), 0);
}

TEST_F(TabTopGlideTest, AListThatIsNotAttachedOrNotLaidOutIsLeftAlone)
{
    QQuickItem *tab = find("listTab");
    struct Case
    {
        const char *name;
        std::function<void()> make;
    };
    // Each entry breaks one precondition of a scene that is otherwise ready to glide.
    const Case cases[] = {
        { "no rows", [&] { root->setProperty("rows", 0); } },
        { "no height yet", [&] { root->setProperty("listHeight", 0); } },
        { "no list", [&] { controller->setList(nullptr); } },
    };
    for (const Case &c : cases) {
        // Undoes what the previous case broke. The rows, the height and the list have to be back
        // before jumpTo, since row 60 must exist in an attached, laid-out list.
        root->setProperty("rows", 100);
        root->setProperty("listHeight", 300);
        controller->setList(list);
        controller->jumpTo(60);
        c.make();
        EXPECT_FALSE(TabTopGlide::glideListToTop(tab, controller, 12)) << c.name;
        EXPECT_FALSE(controller->programmatic()) << c.name;
    }
    // A null controller is refused as well; the list is still detached from the last case, which
    // does not matter here.
    EXPECT_FALSE(TabTopGlide::glideListToTop(tab, nullptr, 12));
}

} // namespace
} // namespace tavoni
