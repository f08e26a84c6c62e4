#include "app/widgets/positioned_list_controller.h"
#include "app/widgets/scroll/arrival_placer.h"
#include "app/widgets/scroll/scroll_anchor_registry.h"
#include "platform/state/service.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/doubles/manual_frame_scheduler.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// A 500 px tall list of 100 rows, each marked by its index, with a second anchor three quarters down each row
// ("late 7"). `place` is how a screen's QML asks for a jump; the arrivals it reports land in `arrivals`.
const QByteArray kScreen = R"(
    property var arrivals: []
    function place(id, index) { placer.place(id, function() { arrivals.push(id) }, index, controller) }
    ScrollAnchorRegistry { id: marks; objectName: "anchors" }
    ListView {
        id: list
        objectName: "list"
        anchors.fill: parent
        model: 100
        property real rowHeight: 50
        delegate: Item {
            width: ListView.view.width
            height: list.rowHeight
            ScrollAnchor.anchorId: index
            ScrollAnchor.registry: marks
            Item {
                y: list.rowHeight * 0.75
                ScrollAnchor.anchorId: "late " + index
                ScrollAnchor.registry: marks
            }
        }
        PositionedListController { id: controller; objectName: "controller"; list: list }
    }
    ArrivalPlacer { id: placer; objectName: "placer"; registry: marks }
)";

class ArrivalPlacerTest : public test::WidgetWindow
{
public:
    ArrivalPlacerTest()
        : WidgetWindow(state::Overrides().with(frameSchedulerProvider,
            [this](state::Ref &) { return state::Service<FrameScheduler>::borrowing(&frames); }))
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(load(kScreen, QSize(300, 500)));
        list = find("list");
        anchors = qobject_cast<ScrollAnchorRegistry *>(findObject("anchors"));
        placer = qobject_cast<ArrivalPlacer *>(findObject("placer"));
        controller = qobject_cast<PositionedListController *>(findObject("controller"));
        ASSERT_TRUE(list && anchors && placer && controller);
    }

    /// The user moves the list (or the test puts it somewhere to start from).
    void scrollTo(double contentY)
    {
        list->setProperty("contentY", contentY);
        test::drainEvents();
    }

    double contentY() const { return list->property("contentY").toDouble(); }

    /// Where the anchor's top is below the list's top; NaN while it is not laid out.
    double topOf(const QVariant &id) const
    {
        const std::optional<ScrollAnchorGeometry> geometry = anchors->measure(id);
        return geometry ? geometry->anchorTop : std::nan("");
    }

    void placeFromScreen(const QVariant &id, const QVariant &index = QVariant())
    {
        QMetaObject::invokeMethod(root.get(), "place", Q_ARG(QVariant, id), Q_ARG(QVariant, index));
    }

    QVariantList arrivals() const { return root->property("arrivals").toList(); }

    ManualFrameScheduler frames;
    QQuickItem *list = nullptr;
    ScrollAnchorRegistry *anchors = nullptr;
    ArrivalPlacer *placer = nullptr;
    PositionedListController *controller = nullptr;
};

TEST_F(ArrivalPlacerTest, ABuiltAnchorStaysInTheUpperPartOrArrivesNearTheTopAtOnce)
{
    struct Case
    {
        double from;
        int row;
        double top;
    };
    const Case cases[] = {
        { 0, 3, 150 }, // 30 % down: left where it is
        { 0, 0, 0 }, // the band includes the list's top
        { 25, 4, 175 }, // and its lower edge at 35 %
        { 0, 4, 60 }, // 40 % down: brought up to 12 %
        { 400, 7, 60 }, // scrolled past: brought down to 12 %
        { 100, 0, 0 }, // the list cannot move above its first row
        { 4500, 99, 450 }, // nor below its last: the anchor stays lower
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " from " + std::to_string(c.from));
        scrollTo(c.from);
        int arrived = 0;
        placer->place(c.row, [&] { ++arrived; });
        EXPECT_EQ(arrived, 1) << "the callback runs at once";
        EXPECT_DOUBLE_EQ(topOf(c.row), c.top);
        EXPECT_EQ(frames.waiting(), 0) << "nothing is left for a later frame";
    }
}

TEST_F(ArrivalPlacerTest, AFarAnchorOfAListWithoutIndexIsHeldUntilItsRowIsBuilt)
{
    int arrived = 0;
    placer->place(80, [&] { ++arrived; });
    frames.pump();
    EXPECT_EQ(arrived, 0);
    EXPECT_EQ(contentY(), 0) << "nothing moves while the target is not built";

    scrollTo(3800); // the user scrolls near: row 80 is built 40 % down
    EXPECT_EQ(arrived, 0) << "the placement waits for the frame that lays the row out";
    frames.pump();
    EXPECT_EQ(arrived, 1);
    EXPECT_DOUBLE_EQ(topOf(80), 60);

    frames.pump();
    scrollTo(3000);
    scrollTo(3800);
    frames.pump();
    EXPECT_EQ(arrived, 1) << "an arrived placement is over";
}

TEST_F(ArrivalPlacerTest, AnIndexedListJumpsToTheRowAndTheAnchorSettlesAfterTheNextFrame)
{
    list->setProperty("rowHeight", 400);
    test::drainEvents();

    placeFromScreen(QStringLiteral("late 40"), 40);
    EXPECT_DOUBLE_EQ(topOf(40), 25) << "the row is put 5 % down at once";
    EXPECT_DOUBLE_EQ(topOf(QStringLiteral("late 40")), 325);
    EXPECT_TRUE(arrivals().isEmpty());

    frames.pump();
    EXPECT_DOUBLE_EQ(topOf(QStringLiteral("late 40")), 60);
    EXPECT_EQ(arrivals(), QVariantList { QStringLiteral("late 40") });
}

TEST_F(ArrivalPlacerTest, OnlyTheLaterOfTwoPlacementsArrives)
{
    placeFromScreen(80, 80);
    placeFromScreen(20, 20);
    frames.pump();
    EXPECT_EQ(arrivals(), QVariantList { 20 });
    EXPECT_DOUBLE_EQ(topOf(20), 25);

    scrollTo(3800); // row 80 is built again, 40 % down
    frames.pump();
    frames.pump();
    EXPECT_EQ(arrivals(), QVariantList { 20 });
    EXPECT_EQ(contentY(), 3800) << "the first placement never moves the list";
}

TEST_F(ArrivalPlacerTest, CancellingStopsAHeldOrJumpedPlacement)
{
    const QVariant cases[] = { QVariant(), 80 };
    for (const QVariant &index : cases) {
        SCOPED_TRACE(index.isValid() ? "through the index" : "held");
        scrollTo(0);
        const QVariantList before = arrivals();
        placeFromScreen(80, index);
        placer->cancelPending(); // the user takes over the list

        scrollTo(3800);
        frames.pump();
        frames.pump();
        EXPECT_EQ(arrivals(), before);
        EXPECT_EQ(contentY(), 3800);
    }
}

TEST_F(ArrivalPlacerTest, ADisposedPlacerMovesNothing)
{
    placeFromScreen(80, 80);
    placer->dispose();
    scrollTo(3800);
    frames.pump();
    EXPECT_EQ(contentY(), 3800) << "no deferred step runs";

    scrollTo(0);
    placeFromScreen(4); // 40 % down
    placeFromScreen(90, 90);
    frames.pump();
    EXPECT_EQ(contentY(), 0);
    EXPECT_TRUE(arrivals().isEmpty());
}

} // namespace
} // namespace tavoni
