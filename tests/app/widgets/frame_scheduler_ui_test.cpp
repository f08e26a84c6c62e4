/*
 * Checks two schedulers that run an action once after the next frame and drop it when its item is
 * destroyed. The manual one advances only when the test pumps it, so its order can be checked step
 * by step. The window one depends on real drawing, so those tests spin the event loop until a
 * counter changes.
 */
#include "app/widgets/frame_scheduler.h"
#include "platform/async/spawn.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/doubles/manual_frame_scheduler.h"
#include "tests/support/event_loop.h"

#include <QStringList>

#include <memory>
#include <stdexcept>

namespace tavoni {
namespace {

using test::spinUntil;

TEST(ManualFrameSchedulerTest, AnActionRunsOnceOnTheNextFrameAndNeverAfterItsItemIsGone)
{
    ManualFrameScheduler frames;
    QQuickItem kept;
    auto dying = std::make_unique<QQuickItem>();
    QStringList ran;

    frames.afterNextFrame(&kept, [&] {
        // Adding an action while the frame runs must put it in the following frame, so the first
        // pump may record "kept" alone.
        ran << QStringLiteral("kept");
        frames.afterNextFrame(&kept, [&] { ran << QStringLiteral("added during the frame"); });
    });
    frames.afterNextFrame(dying.get(), [&] { ran << QStringLiteral("dying"); });
    EXPECT_TRUE(ran.isEmpty()) << "nothing runs before the frame";

    dying.reset();
    frames.pump();
    EXPECT_EQ(ran, QStringList { QStringLiteral("kept") });

    // The first of these pumps runs the action added during the frame; the second shows that
    // neither action repeats.
    frames.pump();
    frames.pump();
    EXPECT_EQ(ran, (QStringList { QStringLiteral("kept"), QStringLiteral("added during the frame") }));
    EXPECT_EQ(frames.waiting(), 0);
}

class WindowFrameSchedulerTest : public test::WidgetWindow
{
protected:
    WindowFrameScheduler frames;
};

TEST_F(WindowFrameSchedulerTest, AnActionRunsOnceAfterTheWindowDrawsAndIsDroppedWithItsItem)
{
    ASSERT_TRUE(load("Item { objectName: \"kept\" }\nItem { objectName: \"dying\" }"));
    QQuickItem *dying = find("dying");
    int keptRuns = 0;
    int dyingRuns = 0;

    frames.afterNextFrame(find("kept"), [&] { ++keptRuns; });
    frames.afterNextFrame(dying, [&] { ++dyingRuns; });
    EXPECT_EQ(keptRuns, 0) << "the action waits for the frame";
    delete dying;

    EXPECT_TRUE(spinUntil([&] { return keptRuns > 0; })) << "the scheduler asks for the frame itself";
    // A second action gives the window another frame, in which a wrongly kept first action would
    // raise its count to 2.
    int later = 0;
    frames.afterNextFrame(find("kept"), [&] { ++later; });
    EXPECT_TRUE(spinUntil([&] { return later > 0; }));
    EXPECT_EQ(keptRuns, 1);
    EXPECT_EQ(dyingRuns, 0);
}

TEST_F(WindowFrameSchedulerTest, AFailingActionIsReportedAndTheOthersOfThatFrameStillRun)
{
    ASSERT_TRUE(load("Item { objectName: \"kept\" }"));
    QStringList reported;
    async::setErrorSink([&](const QString &tag, const QString &message) { reported << tag + message; });
    int laterRuns = 0;

    frames.afterNextFrame(find("kept"), [] { throw std::runtime_error("no lecture list"); });
    // Registered behind the throwing action, so it runs only if the exception does not end the
    // frame's round.
    frames.afterNextFrame(find("kept"), [&] { ++laterRuns; });

    EXPECT_TRUE(spinUntil([&] { return laterRuns == 1; }));
    // The sink captures the local list by reference, so it is replaced before that list goes out
    // of scope.
    async::setErrorSink({});
    EXPECT_EQ(reported, QStringList { QStringLiteral("[frame] no lecture list") });
}

TEST_F(WindowFrameSchedulerTest, AnItemOutsideAnyWindowWaitsUntilItIsShown)
{
    ASSERT_TRUE(load(""));
    QQuickItem loose;
    int runs = 0;
    frames.afterNextFrame(&loose, [&] { ++runs; });
    test::drainEvents();
    EXPECT_EQ(runs, 0);

    // Joining the window's item tree is what lets the waiting action run; nothing is scheduled
    // again.
    loose.setParentItem(root.get());
    EXPECT_TRUE(spinUntil([&] { return runs == 1; }));
    loose.setParentItem(nullptr);
}

} // namespace
} // namespace tavoni
