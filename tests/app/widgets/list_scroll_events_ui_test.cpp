/*
 * Moves a live ListView by mouse drags, wheel notches and code, and checks what `ListScrollEvents`
 * tells its sink about each. The fixture loads the list first, then makes it the target and adds a
 * `RecordingSink`, which keeps the calls as words in `said` and adds up the distances. Tests
 * compare the order of the words and the sums, and clear the record where a second step is to be
 * judged by itself.
 */
#include "app/widgets/list_scroll_events.h"
#include "app/widgets/positioned_list_controller.h"
#include "tests/app/widgets/list_gestures.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace tavoni {
namespace {

// A 400 px viewport over 100 rows of 50 px; `boundsMovement` is set per test.
const QByteArray kList = R"(
    ListView {
        id: list
        objectName: "list"
        anchors.fill: parent
        model: 100
        delegate: Rectangle { width: ListView.view.width; height: 50; objectName: "row" + index }
        PositionedListController { objectName: "controller"; list: list }
    }
)";

/// Writes down what a list tells, one word per call, with the deltas added up.
class RecordingSink final : public ScrollEventSink
{
public:
    void onScrollStart(bool drag) override { said << (drag ? "drag" : "start"); }
    void onUserDirection(ScrollDirection direction) override
    {
        said << (direction == ScrollDirection::idle     ? "idle"
                : direction == ScrollDirection::forward ? "forward"
                                                        : "reverse");
    }
    void onUpdate(double delta, const ScrollMetrics &metrics) override
    {
        // Repeated updates fold into one word, since their number depends on how the movement is
        // split up; update, update, end is kept as "update", "end". The delta is added each time,
        // folded or not.
        if (said.isEmpty() || said.last() != "update")
            said << "update";
        moved += delta;
        last = metrics;
    }
    void onOverscroll(double overscroll, const ScrollMetrics &) override
    {
        if (said.isEmpty() || said.last() != "overscroll")
            said << "overscroll";
        overscrolled += overscroll;
    }
    void onEnd(const ScrollMetrics &metrics) override
    {
        said << "end";
        last = metrics;
    }
    void onMetrics(const ScrollMetrics &metrics) override
    {
        said << "metrics";
        last = metrics;
    }

    QStringList said;
    double moved = 0;
    double overscrolled = 0;
    ScrollMetrics last;
};

class ListScrollEventsTest : public test::WidgetWindow
{
public:
    void SetUp() override
    {
        load(kList, QSize(300, 400));
        list = find("list");
        controller = qobject_cast<PositionedListController *>(findObject("controller"));
        ASSERT_NE(controller, nullptr);
        events.setTarget(list);
        events.addSink(&sink);
    }

    QQuickItem *list = nullptr;
    PositionedListController *controller = nullptr;
    ListScrollEvents events;
    RecordingSink sink;
};

TEST_F(ListScrollEventsTest, ADragIsAUserScrollWithADragAndItsDirection)
{
    test::dragBy(window, QPoint(150, 300), -150);
    ASSERT_TRUE(test::waitUntilStill(list));

    ASSERT_FALSE(sink.said.isEmpty());
    EXPECT_EQ(sink.said.first(), "drag");
    // Dragging up by 150 px moves towards later content: the direction is "reverse" while the
    // deltas are positive.
    EXPECT_EQ(sink.said.mid(1, 2), (QStringList { "reverse", "update" }));
    EXPECT_EQ(sink.said.mid(sink.said.size() - 2), (QStringList { "end", "idle" }));
    EXPECT_GT(sink.moved, 0);
    // The list starts at 0, so the sum of the deltas must equal its position; a step lost or told
    // twice would show here.
    EXPECT_DOUBLE_EQ(sink.moved, list->property("contentY").toDouble());
    EXPECT_EQ(sink.last, events.metrics());

    // Back towards the top: the direction turns.
    sink.said.clear();
    // The first drag left the list scrolled down, so there is content to pull back before the top
    // is reached.
    test::dragBy(window, QPoint(150, 100), 60);
    ASSERT_TRUE(test::waitUntilStill(list));
    EXPECT_EQ(sink.said.mid(0, 3), (QStringList { "drag", "forward", "update" }));
}

TEST_F(ListScrollEventsTest, AWheelIsAUserScrollWithoutADrag)
{
    test::wheelDown(window, QPoint(150, 200));
    // "idle" is awaited because the wheel's movement can go on after the event itself has been
    // delivered.
    ASSERT_TRUE(test::spinUntil([&] { return sink.said.contains("idle"); }));

    EXPECT_EQ(sink.said.first(), "start");
    EXPECT_TRUE(sink.said.contains("reverse"));
    EXPECT_FALSE(sink.said.contains("drag"));
    EXPECT_GT(sink.moved, 0);
}

TEST_F(ListScrollEventsTest, MovesMadeByCodeCarryNoUserDirection)
{
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 40), Q_ARG(int, 0));
    controller->jumpTo(10);
    controller->scrollTo(60, 0, 200);
    // The animated scroll has to end first; while it runs it could overwrite the position set
    // next.
    ASSERT_TRUE(test::spinUntil([&] { return !controller->programmatic(); }));
    list->setProperty("contentY", 300);

    EXPECT_EQ(sink.said, QStringList { "update" });
    // The deltas of all the moves cancel out except for the way from 0 to 300, however far the
    // list went in between.
    EXPECT_DOUBLE_EQ(sink.moved, 300);
}

TEST_F(ListScrollEventsTest, ACorrectionMovesTheListWithoutATrace)
{
    list->setProperty("contentY", 500);
    sink.said.clear();
    sink.moved = 0;
    // 500 - 120 gives 380 without a word to the sink. The move to 400 must then count as 20;
    // measured from the old place it would be -100.
    events.correctBy(-120);
    EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), 380);
    EXPECT_TRUE(sink.said.isEmpty());

    // The next move is measured from the corrected place.
    list->setProperty("contentY", 400);
    EXPECT_DOUBLE_EQ(sink.moved, 20);
}

TEST_F(ListScrollEventsTest, MetricsTellTheExtentsAndChangesOfSize)
{
    const ScrollMetrics start = events.metrics();
    EXPECT_EQ(start.minExtent, 0);
    // The furthest position is the content less the viewport: 5000 - 400 = 4600 here, and 1000 -
    // 400 = 600 once the model has 20 rows.
    EXPECT_EQ(start.maxExtent, 100 * 50 - 400);
    EXPECT_EQ(start.viewport, 400);
    EXPECT_TRUE(events.downwards());

    list->setProperty("model", 20);
    ASSERT_TRUE(sink.said.contains("metrics"));
    EXPECT_EQ(sink.last.maxExtent, 20 * 50 - 400);

    // 1 is ListView.BottomToTop.
    list->setProperty("verticalLayoutDirection", 1);
    EXPECT_FALSE(events.downwards());
}

TEST_F(ListScrollEventsTest, PullingPastTheTopOfAListThatStopsThereIsAnOverscroll)
{
    // 0 is Flickable.StopAtBounds: the content stays at the top while the pull goes on, so the
    // distance arrives as overscroll and `moved` stays 0.
    list->setProperty("boundsMovement", 0);
    test::dragBy(window, QPoint(150, 100), 100, [&](QPoint) {
        // Checked while the button is still down, so the values belong to the pull and not to what
        // follows the release. Past the top the overscroll is negative.
        EXPECT_LT(sink.overscrolled, 0);
        EXPECT_EQ(sink.moved, 0);
    });
    ASSERT_TRUE(test::waitUntilStill(list));
    EXPECT_EQ(sink.said.mid(0, 3), (QStringList { "drag", "forward", "overscroll" }));
    EXPECT_EQ(sink.said.mid(sink.said.size() - 2), (QStringList { "end", "idle" }));
}

} // namespace
} // namespace tavoni
