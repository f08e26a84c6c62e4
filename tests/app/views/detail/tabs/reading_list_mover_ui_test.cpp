/*
 * Runs a `ReadingListMover` over a real QML list and checks where the list ends up after glides,
 * jumps and placements. The mover works on the list's controller, a watch that knows whether rows
 * have been laid out, the anchor registry and the placer. Two clocks are involved: glides run in
 * real time through the event loop, while the frames a placement waits for come only from
 * `frames.pump()`. Rows are 50 px high, so the expected positions follow from the row index.
 */
#include "app/views/detail/tabs/list_layout_watch.h"
#include "app/views/detail/tabs/reading_list_mover.h"
#include "app/widgets/frame_scheduler.h"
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

// A 500 px list of 100 rows of 50 px standing in the registry under their segment number (index + 1, a JS number)
// and, every tenth row, a subsection block under "sub:<row>".
const QByteArray kList = R"(
    ScrollAnchorRegistry { id: marks; objectName: "anchors" }
    ListView {
        id: list
        objectName: "list"
        anchors.fill: parent
        model: 100
        delegate: Item {
            required property int index
            width: ListView.view.width
            height: 50
            ScrollAnchor.anchorId: index + 1
            ScrollAnchor.registry: marks
            Item {
                width: 10; height: 10
                ScrollAnchor.anchorId: index % 10 === 0 ? "sub:" + index : "none"
                ScrollAnchor.registry: marks
            }
        }
        PositionedListController { id: controller; objectName: "controller"; list: list }
    }
    ArrivalPlacer { objectName: "placer"; registry: marks }
)";

class ReadingListMoverTest : public test::WidgetWindow
{
public:
    // The base is built before `frames`, so the override only captures `this` and takes the
    // scheduler's address when the provider is read.
    ReadingListMoverTest()
        : WidgetWindow(state::Overrides().with(frameSchedulerProvider,
            [this](state::Ref &) { return state::Service<FrameScheduler>::borrowing(&frames); }))
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(load(kList, QSize(300, 500)));
        list = find("list");
        controller = qobject_cast<PositionedListController *>(findObject("controller"));
        ASSERT_TRUE(list && controller);
        // The watch comes first because the mover is given a plain pointer to it. The members are
        // declared in the same order, so the mover is destroyed before the watch.
        watch = std::make_unique<ListLayoutWatch>(*controller);
        // `reduced` is passed as a function, so a test can switch it after the mover has been
        // made.
        mover = std::make_unique<ReadingListMover>(ReadingListMover::Parts { controller, watch.get(),
            qobject_cast<ScrollAnchorRegistry *>(findObject("anchors")),
            qobject_cast<ArrivalPlacer *>(findObject("placer")), root.get(), [this] { return reduced; } });
        // Lets the list's first layout reach the watch; the tests start from a list that counts as
        // laid out.
        test::drainEvents();
    }

    double contentY() const { return list->property("contentY").toDouble(); }

    ManualFrameScheduler frames;
    QQuickItem *list = nullptr;
    PositionedListController *controller = nullptr;
    std::unique_ptr<ListLayoutWatch> watch;
    std::unique_ptr<ReadingListMover> mover;
    bool reduced = false;
};

TEST_F(ReadingListMoverTest, RowsAreMeasuredByTheirSegmentNumberAndRevealedWithAGlideOrAJump)
{
    ASSERT_TRUE(mover->attached());
    ASSERT_TRUE(watch->laidOut()) << "the list has laid out rows";
    const std::optional<ScrollAnchorGeometry> third = mover->measure(3);
    ASSERT_TRUE(third);
    // Segment 3 is row index 2, whose top lies at 2 × 50 px.
    EXPECT_EQ(third->anchorTop, 100);
    // Segment 50 starts at 2450 px, far below the 500 px viewport, so its row has no delegate to
    // measure.
    EXPECT_FALSE(mover->measure(50)) << "not built";

    mover->moveTo(400, 300, QEasingCurve(QEasingCurve::InOutCubic));
    EXPECT_LT(contentY(), 400) << "a glide, not a jump";
    EXPECT_TRUE(test::spinUntil([&] { return qAbs(contentY() - 400) < 0.5; }));

    // With reduced motion the given duration is ignored and the position is final when the call
    // returns.
    reduced = true;
    mover->moveTo(100, 300, QEasingCurve(QEasingCurve::InOutCubic));
    EXPECT_EQ(contentY(), 100);
}

TEST_F(ReadingListMoverTest, AListNotLaidOutSinceItCameIsJumpedTo)
{
    // Makes the watch forget the layout it has seen, as if the list had just come back.
    watch->markRemounted();
    QCoro::Task<> moving = mover->scrollOrJump(40, 0);
    // Checked before awaiting: the coroutine has already jumped by the time it hands back its
    // task.
    EXPECT_EQ(contentY(), 40 * 50) << "at once";
    EXPECT_FALSE(controller->programmatic());
    test::await(std::move(moving));

    // Laid out again: a glide that ends where asked.
    list->setProperty("contentY", 0);
    // Moving the content and running the events makes the list lay out again, which the watch
    // takes as its sign.
    test::drainEvents();
    ASSERT_TRUE(watch->laidOut());
    QCoro::Task<> gliding = mover->scrollOrJump(20, 0);
    EXPECT_TRUE(controller->programmatic());
    test::await(std::move(gliding));
    EXPECT_NEAR(contentY(), 20 * 50, 0.5);
}

TEST_F(ReadingListMoverTest, ASubsectionIsPlacedUnderItsKeyAfterAJumpToItsMajor)
{
    bool arrived = false;
    mover->place(QStringLiteral("sub:60"), 60, [&] { arrived = true; });
    // The limit of five frames turns a placement that never arrives into a failed check instead of
    // an endless loop.
    for (int frame = 0; frame < 5 && !arrived; ++frame) {
        frames.pump();
        test::drainEvents();
    }
    EXPECT_TRUE(arrived);
    const std::optional<ScrollAnchorGeometry> block
        = qobject_cast<ScrollAnchorRegistry *>(findObject("anchors"))->measure(QStringLiteral("sub:60"));
    ASSERT_TRUE(block);
    // The jump put its major's row at 5 %; a block already in the top band is left there.
    EXPECT_NEAR(block->anchorTop, 0.05 * 500, 1);
}

TEST_F(ReadingListMoverTest, AJumpOrAPlacementStopsARevealStillGliding)
{
    // Longer than a reveal lasts.
    const auto outlastAReveal = [] { test::spinUntil([] { return false; }, std::chrono::milliseconds(400)); };
    mover->moveTo(1000, 300, QEasingCurve(QEasingCurve::InOutCubic));
    mover->jumpTo(2, 0);
    outlastAReveal();
    // Row 2 at the top means 2 × 50 = 100; a glide still running would have gone on towards 1000.
    EXPECT_EQ(contentY(), 100) << "the reveal did not carry the list on";

    mover->moveTo(0, 300, QEasingCurve(QEasingCurve::InOutCubic));
    bool arrived = false;
    mover->place(QStringLiteral("sub:60"), 60, [&] { arrived = true; });
    for (int frame = 0; frame < 5 && !arrived; ++frame) {
        frames.pump();
        test::drainEvents();
    }
    outlastAReveal();
    ASSERT_TRUE(arrived);
    // Row 60 starts at 3000 px and stands 25 px below the top of the viewport, which gives 2975.
    EXPECT_NEAR(contentY(), 60 * 50 - 0.05 * 500, 1) << "still where the placement put it";
}

} // namespace
} // namespace tavoni
