/*
 * Runs the listener on a real QML page, with mouse and wheel events sent to a window, to check
 * what the fake list of the core's tests cannot show: layout, event delivery and scopes found
 * through the item tree. The page closes a loop: a drag changes the control's hidden amount, the
 * slot's height is bound to it, the list's top follows the slot, and the listener corrects the
 * list's position to match. Since events and frames arrive later, the tests spin the event loop
 * until a state is reached or the list is still before they check it.
 */
#include "app/views/detail/player/player_scope.h"
#include "app/views/detail/player/player_scroll_listener.h"
#include "app/widgets/positioned_list_controller.h"
#include "tests/app/widgets/list_gestures.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QTest>

namespace tavoni {
namespace {

// A phone page: a 200 px video slot whose hidden part scrolling takes away, over a reading list of 100 rows of
// 50 px filling the rest, both inside the player and shown scopes.
const QByteArray kPage = R"(
    PlayerScrollControl { id: control; objectName: "control"; youtubeHeight: 200; isPhone: true; youtubeCanMove: true }
    PlayerScope {
        objectName: "scope"
        anchors.fill: parent
        scrollControl: control
        ShownScope {
            objectName: "shown"
            anchors.fill: parent
            Rectangle {
                id: slot
                objectName: "slot"
                width: parent.width
                height: 200 - control.youtubeHidden
                color: "#202020"
            }
            ListView {
                id: list
                objectName: "list"
                anchors { top: slot.bottom; bottom: parent.bottom; left: parent.left; right: parent.right }
                clip: true
                model: 100
                delegate: Rectangle {
                    width: ListView.view.width; height: 50; objectName: "row" + index
                    color: index % 2 ? "#e0e0e0" : "#ffffff"
                    Text { anchors.centerIn: parent; text: index }
                }
                PlayerScrollListener { objectName: "listener"; target: list }
                PositionedListController { objectName: "controller"; list: list }
            }
            Item { objectName: "inside" }
        }
    }
    Item { objectName: "outside" }
)";

class PlayerScrollPageTest : public test::WidgetWindow
{
public:
    void SetUp() override
    {
        // At 300 by 600 with a 200 px slot the list covers y 200 to 600, so the presses at y 400
        // and 450 land on it.
        load(kPage, QSize(300, 600));
        control = qobject_cast<PlayerScrollControl *>(findObject("control"));
        listener = qobject_cast<PlayerScrollListener *>(findObject("listener"));
        controller = qobject_cast<PositionedListController *>(findObject("controller"));
        scope = qobject_cast<PlayerScope *>(find("scope"));
        shown = qobject_cast<ShownScope *>(find("shown"));
        list = find("list");
        // A missing name or a wrong type both give null here, and a failed assertion in SetUp
        // keeps the test body from running.
        ASSERT_TRUE(control && listener && controller && scope && shown && list);
        // The callback reads the member at the time of the call, so a test can pause the video
        // after the page is loaded. It starts as playing, which keeps the slot fixed.
        control->isYoutubePaused = [this] { return paused; };
        // A new control's pill is opened a frame late. Waiting for it here keeps that opening from
        // undoing a fold made later by a test.
        ASSERT_TRUE(test::spinUntil([&] { return !control->collapsed(); }));
    }

    /// The point of the list's content under the window point `at`.
    double contentUnder(QPoint at) const
    {
        // Mapping from a null item takes the point as window coordinates. The content item moves
        // with both the scroll and the list's own place, so an unchanged result means the same
        // spot of the same row is under the point.
        const auto *content = list->property("contentItem").value<QQuickItem *>();
        return content->mapFromItem(nullptr, QPointF(at)).y();
    }

    PlayerScrollControl *control = nullptr;
    PlayerScrollListener *listener = nullptr;
    PositionedListController *controller = nullptr;
    PlayerScope *scope = nullptr;
    ShownScope *shown = nullptr;
    QQuickItem *list = nullptr;
    bool paused = false;
};

TEST_F(PlayerScrollPageTest, UserScrollsFoldThePillAndMovesByCodeDoNot)
{
    // Three ways for code to move the list, two at once and one animated, each going much further
    // than the 48 px that fold the pill for a user.
    controller->jumpTo(30);
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 60), Q_ARG(int, 0));
    controller->scrollTo(10, 0, 200);
    // The animated scroll must be over before the drag, or the two would overlap and the check
    // below would not cover all of it.
    ASSERT_TRUE(test::spinUntil([&] { return !controller->programmatic(); }));
    EXPECT_FALSE(control->collapsed());

    // Row 10 starts at 500 px, so 150 px further the list is still far from its ends, where the
    // pill would open again.
    test::dragBy(window, QPoint(150, 450), -150);
    ASSERT_TRUE(test::waitUntilStill(list));
    EXPECT_TRUE(control->collapsed()) << "after a drag";

    // Nothing the user did moved the playing video's slot.
    EXPECT_EQ(control->youtubeHidden(), 0);
}

TEST_F(PlayerScrollPageTest, AWheelFoldsThePill)
{
    // Leaves the top, since being at an end of the list opens the pill.
    controller->jumpTo(10);
    control->setCollapsed(false);
    // A few notches, as one turn of the wheel.
    for (int notch = 0; notch < 4; ++notch)
        test::wheelDown(window, QPoint(150, 400));
    ASSERT_TRUE(test::spinUntil([&] { return control->collapsed(); })) << "after a wheel";
    ASSERT_TRUE(test::waitUntilStill(list));

    EXPECT_EQ(control->youtubeHidden(), 0);
}

TEST_F(PlayerScrollPageTest, ADragHidingThePausedSlotKeepsTheContentUnderThePointer)
{
    paused = true;
    controller->jumpTo(10);
    const QPoint press(150, 450);
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, press);
    QPoint at = press;
    // Past the drag threshold first, so what follows moves the content one to one.
    for (int i = 0; i < 6; ++i) {
        // Six steps of 5 px take the pointer from y 450 to 420. Part of this is used up before the
        // list starts to follow, so the comparison starts after it.
        at.ry() -= 5;
        QTest::mouseMove(&window, at, 10);
    }
    // Lets the pending moves and the layout they cause finish, so that both values read next
    // belong to the same pointer position.
    test::drainEvents();
    const double heldBefore = contentUnder(at);
    const double hiddenBefore = control->youtubeHidden();
    for (int i = 0; i < 20; ++i) {
        at.ry() -= 5;
        QTest::mouseMove(&window, at, 10);
    }
    test::drainEvents();
    const double hiddenAfter = control->youtubeHidden();
    // Read with the button still down, because once it is released nothing ties the content to the
    // pointer.
    const double heldAfter = contentUnder(at);
    saveScreenshot("player_scroll_drag");
    // The 500 ms before the release leave the pointer at rest, so the gesture does not end in the
    // middle of a fast move.
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, at, 500);
    ASSERT_TRUE(test::waitUntilStill(list));

    // The pointer went up 100 px, from 420 to 320, and the slot must have taken over half of that.
    // The content follows the pointer because the list's top moves up, so the point under it
    // changes by no more than rounding.
    EXPECT_GT(hiddenAfter, hiddenBefore + 50);
    EXPECT_NEAR(heldAfter, heldBefore, 1.0);

    // Dragging back down brings the slot back, still holding the content.
    const QPoint back = at;
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, back);
    at = back;
    for (int i = 0; i < 6; ++i) {
        at.ry() += 5;
        QTest::mouseMove(&window, at, 10);
    }
    test::drainEvents();
    // Measured anew after the first 30 px down, for the same reason as on the way up; the next 50
    // px must then keep this point under the pointer.
    const double heldDown = contentUnder(at);
    for (int i = 0; i < 10; ++i) {
        at.ry() += 5;
        QTest::mouseMove(&window, at, 10);
    }
    test::drainEvents();
    EXPECT_LT(control->youtubeHidden(), hiddenAfter);
    EXPECT_NEAR(contentUnder(at), heldDown, 1.0);
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, at, 500);
    ASSERT_TRUE(test::waitUntilStill(list));
}

TEST_F(PlayerScrollPageTest, AListOnAPageNotShownOrHiddenIsNotActive)
{
    EXPECT_TRUE(listener->active());
    shown->setShown(false);
    EXPECT_FALSE(listener->active());
    // The drag still reaches the list and is long enough to fold the pill, so the pill staying
    // open comes from the inactive listener.
    test::dragBy(window, QPoint(150, 450), -150);
    ASSERT_TRUE(test::waitUntilStill(list));
    EXPECT_FALSE(control->collapsed());

    shown->setShown(true);
    EXPECT_TRUE(listener->active());
    // The page counts as shown again by now, so hiding the scope is alone enough to switch the
    // listener off.
    scope->setVisible(false);
    EXPECT_FALSE(listener->active());
}

TEST_F(PlayerScrollPageTest, ListsReadTheScopesAboveThem)
{
    QQuickItem *inside = find("inside");
    QQuickItem *outside = find("outside");
    PlayerStatus ready;
    ready.phase = PlayerPhase::ready;
    scope->setStatus(ready);
    // The scope is found by going up from the item, so a change on it shows at the next call: 128
    // for a ready player in the narrow layout, 80 once wide, then 200 when the tour cards need
    // more.
    EXPECT_EQ(PlayerScope::reserveOf(inside), 128);
    scope->setWide(true);
    EXPECT_EQ(PlayerScope::reserveOf(inside), 80);
    scope->setTourReserve(200);
    EXPECT_EQ(PlayerScope::reserveOf(inside), 200);
    // Without a scope above it an item reserves nothing, but counts as shown, so a list used
    // outside such a page still works.
    EXPECT_EQ(PlayerScope::reserveOf(outside), 0);
    EXPECT_EQ(PlayerScope::maybeOf(inside), scope);
    EXPECT_EQ(PlayerScope::maybeOf(outside), nullptr);
    EXPECT_TRUE(ShownScope::of(outside));
    shown->setShown(false);
    EXPECT_FALSE(ShownScope::of(inside));
}

TEST_F(PlayerScrollPageTest, AnotherControlOpensItsPillAfterTheNextFrame)
{
    PlayerScrollControl other;
    other.setCollapsed(true);
    scope->setScrollControl(&other);
    // Still folded right after the change: the opening waits for a frame, and the loop has not run
    // yet.
    EXPECT_TRUE(other.collapsed());
    ASSERT_TRUE(test::spinUntil([&] { return !other.collapsed(); }));

    // The listener now serves the new control only.
    test::dragBy(window, QPoint(150, 450), -150);
    ASSERT_TRUE(test::waitUntilStill(list));
    EXPECT_TRUE(other.collapsed());
    // The first control's pill has been open since SetUp, so it would have folded here if the
    // listener still reported to it.
    EXPECT_FALSE(control->collapsed());
}

} // namespace
} // namespace tavoni
