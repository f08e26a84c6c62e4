/*
 * Drives a PositionedListController over a real ListView and checks where rows come to rest and
 * which moves are marked as its own. The QML handler notes the controller's `programmatic` flag at
 * every change of contentY, so a test can read afterwards how each move was seen while it
 * happened. Positions are read back through the controller, in pixels below the viewport's top
 * edge.
 */
#include "app/widgets/positioned_list_controller.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// A 400 px viewport over 100 rows of 50 px, each row named by its index.
const QByteArray kList = R"(
    ListView {
        id: list
        objectName: "list"
        anchors.fill: parent
        model: 100
        delegate: Rectangle { width: ListView.view.width; height: 50; objectName: "row" + index }
        property var seen: []
        onContentYChanged: seen.push(controller.programmatic)
        PositionedListController { id: controller; objectName: "controller"; list: list }
    }
)";

class PositionedListTest : public test::WidgetWindow
{
public:
    void SetUp() override
    {
        load(kList, QSize(300, 400));
        list = find("list");
        controller = qobject_cast<PositionedListController *>(findObject("controller"));
        ASSERT_NE(controller, nullptr);
    }

    double topOf(int index) const
    {
        // Finds only rows that are laid out. For others the failure is recorded and -1 returned,
        // as a fatal assertion cannot be used in a function that returns a value.
        for (const PositionedListItem &item : controller->visibleItems()) {
            if (item.index == index)
                return item.top;
        }
        ADD_FAILURE() << "row " << index << " is not laid out";
        return -1;
    }

    QQuickItem *list = nullptr;
    PositionedListController *controller = nullptr;
};

TEST_F(PositionedListTest, AJumpPutsTheRowAtItsAlignment)
{
    struct Case
    {
        int index;
        double alignment;
        int shownIndex;
        double shownTop;
    };
    // The alignment is a share of the 400 px viewport: 0.5 puts the top of row 20 at 200. Row 0
    // would need the list to scroll 200 px before its start, so it stays at 0. Row 99 starts at
    // 4950, but the list scrolls no further than 5000 - 400 = 4600, which leaves it at 350.
    const Case cases[] = {
        { 20, 0, 20, 0 },
        { 20, 0.5, 20, 200 },
        { 0, 0.5, 0, 0 },
        // The last rows cannot rise above the end of the list.
        { 99, 0, 99, 350 },
    };
    for (const Case &c : cases) {
        controller->jumpTo(c.index, c.alignment);
        EXPECT_DOUBLE_EQ(topOf(c.shownIndex), c.shownTop) << c.index << " at " << c.alignment;
    }
}

TEST_F(PositionedListTest, ItsMovesCountAsProgrammaticAndOthersDoNot)
{
    controller->jumpTo(30);
    list->setProperty("contentY", 100);
    const QVariantList seen = list->property("seen").toList();
    ASSERT_GE(seen.size(), 2);
    // The direct write to contentY made the last entry, and the jump made those before it. A jump
    // may move the list more than once, so their number is not fixed.
    for (qsizetype i = 0; i + 1 < seen.size(); ++i)
        EXPECT_TRUE(seen[i].toBool()) << i;
    EXPECT_FALSE(seen.last().toBool());
    EXPECT_FALSE(controller->programmatic());
}

TEST_F(PositionedListTest, AGlideArrivesAndJumpsUnderReducedMotion)
{
    controller->scrollTo(40, 0, 120);
    EXPECT_TRUE(controller->programmatic());
    ASSERT_TRUE(test::spinUntil([this] { return !controller->programmatic(); }));
    EXPECT_DOUBLE_EQ(topOf(40), 0);

    controller->setReducedMotion(true);
    controller->scrollTo(60, 0, 120);
    // Checked without running the event loop, so the move must be complete when scrollTo returns.
    EXPECT_FALSE(controller->programmatic());
    EXPECT_DOUBLE_EQ(topOf(60), 0);
}

TEST_F(PositionedListTest, ALaterMoveEndsAGlide)
{
    controller->scrollTo(80, 0, 5000);
    controller->jumpTo(10);
    EXPECT_FALSE(controller->programmatic());
    // Nothing is awaited here: a glide still running would use this time to carry row 10 away from
    // the top.
    test::spinUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_DOUBLE_EQ(topOf(10), 0);
}

TEST_F(PositionedListTest, TheLaidOutRowsAreListedTopToBottom)
{
    // 0.1 of 400 px puts row 10 at 40. Row 9 then starts at -10 and still shows 40 px, row 17
    // starts at 390, and row 18 would start at 440, below the viewport.
    controller->jumpTo(10, 0.1);
    const QVariantList tops = controller->itemTops();
    ASSERT_FALSE(tops.isEmpty());
    EXPECT_EQ(tops.first().toMap().value(QStringLiteral("index")).toInt(), 9);
    EXPECT_DOUBLE_EQ(tops.first().toMap().value(QStringLiteral("top")).toDouble(), -10);
    EXPECT_EQ(tops.last().toMap().value(QStringLiteral("index")).toInt(), 17);
    controller->setList(nullptr);
    EXPECT_FALSE(controller->attached());
    EXPECT_TRUE(controller->itemTops().isEmpty());
    // No check follows: the call only has to return with no list attached.
    controller->jumpTo(3);
}

} // namespace
} // namespace tavoni
