/*
 * Checks how the video slot is sized, folded, snapped and asked to seek, first through plain
 * functions fed from tables, then through a live controller. The fixture gives the controller
 * hooks that read the fixture's own fields, so a test changes a field and then calls the
 * controller to make it look again. Work put off until after a frame collects in `frames` and runs
 * when a test pumps it, which lets a test look at the state in between. Seeks and pauses arrive at
 * a recording player, while bells, positions and play states pass through the container's
 * providers.
 */
#include "app/providers/playback/youtube_playback.h"
#include "app/views/detail/player/player_scroll_control.h"
#include "app/views/detail/video/youtube_slot_controller.h"
#include "app/views/detail/video/youtube_slot_logic.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QVariantAnimation>

#include <functional>
#include <memory>
#include <vector>

namespace tavoni {
namespace {

// Fills in just the shape and the body width; the other layout fields keep their defaults.
DetailLayout layoutOf(DetailShape shape, double bodyWidth)
{
    DetailLayout layout;
    layout.shape = shape;
    layout.bodyWidth = bodyWidth;
    return layout;
}

// The height is nine sixteenths of the width, with a floor of 200: 756 gives 425.25, while 320
// would give 180 and is raised to 200. Without wide reading a body of 850 is held to 756, but one
// of 599 is narrow enough to be used whole.
TEST(YoutubeSlotLogicTest, ThePhoneSlotFollowsTheReadingWidthAndNeverGoesBelow200)
{
    struct Case
    {
        DetailLayout layout;
        bool wideReading;
        QSizeF slot;
    };
    for (const Case &c : {
             Case { layoutOf(DetailShape::phone, 850), false, { 756, 425.25 } },
             Case { layoutOf(DetailShape::phone, 850), true, { 850, 478.125 } },
             Case { layoutOf(DetailShape::phone, 599), false, { 599, 336.9375 } },
             Case { layoutOf(DetailShape::phone, 320), false, { 320, 200 } },
             Case { layoutOf(DetailShape::phone, 800), true, { 800, 450 } },
         }) {
        SCOPED_TRACE(c.layout.bodyWidth);
        EXPECT_EQ(youtubeViewport(youtubePhoneSlotWidth(c.layout, c.wideReading)), c.slot);
    }
}

TEST(YoutubeSlotLogicTest, FoldReasonsAndTheRoomOfALowWindow)
{
    // The limit itself still counts as room: 356 passes and 355.5 does not. The open wide shape is
    // not held to it, even at 100.
    EXPECT_FALSE(youtubeNoRoom(DetailShape::phone, 356));
    EXPECT_TRUE(youtubeNoRoom(DetailShape::phone, 355.5));
    EXPECT_FALSE(youtubeNoRoom(DetailShape::wideOpen, 100));

    struct Case
    {
        DetailShape shape;
        bool studyShown;
        bool noRoom;
        double hidden;
        YoutubeFoldReason reason;
    };
    // On the phone the reasons have an order: the study tab wins over missing room, which wins
    // over scrolling, so the row with all three set yields `studyTab`. In the wide rows the same
    // inputs give no reason at all.
    for (const Case &c : {
             Case { DetailShape::phone, false, false, 0, YoutubeFoldReason::none },
             Case { DetailShape::phone, false, false, 12, YoutubeFoldReason::scroll },
             Case { DetailShape::phone, false, true, 12, YoutubeFoldReason::noRoom },
             Case { DetailShape::phone, true, true, 12, YoutubeFoldReason::studyTab },
             Case { DetailShape::wideOpen, true, true, 12, YoutubeFoldReason::none },
             Case { DetailShape::wideCollapsed, false, false, 12, YoutubeFoldReason::none },
         }) {
        SCOPED_TRACE(testing::Message() << int(c.shape) << c.studyShown << c.noRoom << c.hidden);
        EXPECT_EQ(youtubeFoldReasonOf(c.shape, c.studyShown, c.noRoom, c.hidden), c.reason);
    }

    // The argument can lie between two pages, as a pager's position does in mid-swipe, so the fold
    // is a fraction as well: nothing at 2, half at 3.5, complete at 5.
    EXPECT_EQ(youtubeStudyFold(2), 0);
    EXPECT_EQ(youtubeStudyFold(3.5), 0.5);
    EXPECT_EQ(youtubeStudyFold(5), 1);
}

TEST(YoutubeSlotLogicTest, SeekDecisions)
{
    struct Case
    {
        bool covered;
        YoutubeFoldReason reason;
        DetailShape shape;
        YoutubeSeekDecision decision;
    };
    // A seek is thrown away when the slot is covered or folded for a reason that a seek does not
    // undo, the study tab or missing room. A slot that is scrolled away or sits in a collapsed
    // pane can be brought back, so there the seek waits for that.
    for (const Case &c : {
             Case { true, YoutubeFoldReason::none, DetailShape::phone, YoutubeSeekDecision::discard },
             Case { false, YoutubeFoldReason::studyTab, DetailShape::phone, YoutubeSeekDecision::discard },
             Case { false, YoutubeFoldReason::noRoom, DetailShape::phone, YoutubeSeekDecision::discard },
             Case { false, YoutubeFoldReason::scroll, DetailShape::phone, YoutubeSeekDecision::runAfterUnfold },
             Case { false, YoutubeFoldReason::none, DetailShape::phone, YoutubeSeekDecision::runNow },
             Case { false, YoutubeFoldReason::none, DetailShape::wideOpen, YoutubeSeekDecision::runNow },
             Case { false, YoutubeFoldReason::none, DetailShape::wideCollapsed, YoutubeSeekDecision::runAfterUnfold },
         }) {
        SCOPED_TRACE(testing::Message() << c.covered << int(c.reason) << int(c.shape));
        EXPECT_EQ(youtubeSeekDecisionOf(c.covered, c.reason, c.shape), c.decision);
    }
}

TEST(YoutubeSlotLogicTest, AScrollEndSnapsFullyHiddenOnlyForAPausedVideoOnALongList)
{
    const double h = 200;
    struct Case
    {
        double hidden;
        double extent;
        bool paused;
        std::optional<double> target;
    };
    // The target is a hidden height: `h` puts the slot away, 0 brings it back, and no value means
    // that there is nothing to animate. Of 200, 120 is past the half and 80 is not. An extent of
    // 50 or 0 is too short to leave the slot hidden, so it returns even when it was already hidden
    // in full.
    for (const Case &c : {
             Case { 120, 2000, true, h },
             Case { 120, 2000, false, 0.0 },
             Case { 80, 2000, true, 0.0 },
             Case { 120, 50, true, 0.0 },
             Case { 200, 2000, true, std::nullopt },
             Case { 200, 0, true, 0.0 },
             Case { 0, 2000, true, std::nullopt },
         }) {
        SCOPED_TRACE(testing::Message() << c.hidden << " " << c.extent << " " << c.paused);
        EXPECT_EQ(youtubeSnapTarget(c.hidden, h, c.extent, c.paused), c.target);
    }
    // Scrolling is taken off first and the fold scales what is left: (200 - 50) * (1 - 0.5) = 75.
    // Hiding 260 of 200 stops at 0 and does not go negative.
    EXPECT_EQ(youtubeVisibleHeight(200, 50, 0.5), 75);
    EXPECT_EQ(youtubeVisibleHeight(200, 260, 0), 0);
}

// The player the slot talks to: records its seeks and pauses.
class RecordingPlayer : public QObject
{
    Q_OBJECT

public:
    // `Q_INVOKABLE` puts the method into the meta-object, so it can be called by name through a
    // plain QObject pointer, as with a QML item. `Q_OBJECT` in a source file is also why the moc
    // output is included at the end.
    Q_INVOKABLE void seekTo(double seconds) { seeks.push_back(seconds); }
    Q_INVOKABLE void pause() { ++pauses; }

    // Kept in order of arrival and compared as a whole list, so a repeated or unexpected seek
    // fails a test just as a missing one does.
    std::vector<double> seeks;
    int pauses = 0;
};

// The bells, the position and the play state are looked up by this id, so it has to be the one
// given to `start`.
const QString lecture = QStringLiteral("L1");

class YoutubeSlotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        slot.setPlayer(&player);
        // The hooks read the fields when they are called, not when they are handed over, so
        // assigning `height` or `shape` later is enough to change their answer. `layout`
        // dereferences `shape`, which must therefore hold a value whenever the layout is asked
        // for.
        slot.start(run, lecture,
            { .shape = [this] { return shape; },
                .layout = [this] { return layoutOf(*shape, width); },
                .studyShown = [this] { return studyShown; },
                .viewportHeight = [this] { return height; },
                .pagerPage = [this] { return page; },
                .inFront = [this] { return inFront; },
                .reducedMotion = [] { return false; },
                .afterFrame = [this](std::function<void()> action) { frames.push_back(std::move(action)); },
                .openPane = [this] { ++paneOpenings; } });
        slot.setLecture(true, QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk"), std::nullopt);
        // Runs what the start has put off, so that those actions do not mix with the first frame a
        // test pumps itself.
        pumpFrame();
        run.read(youtubePlaybackProvider)->registerLecture(lecture);
    }

    void pumpFrame()
    {
        // The queue is taken out before it is run because an action may ask for another frame:
        // pushing onto the vector during the loop would invalidate its iterators. An action added
        // that way waits for the next pump.
        std::vector<std::function<void()>> now = std::exchange(frames, {});
        for (const auto &action : now)
            action();
    }
    static void finish(QVariantAnimation *animation)
    {
        // Jumping to the full duration sets the end value and stops the animation without waiting
        // for the clock. A failed assertion leaves just this helper, and the test goes on.
        ASSERT_EQ(animation->state(), QAbstractAnimation::Running);
        animation->setCurrentTime(animation->duration());
    }
    void ring(double seconds)
    {
        // The answer to a bell is put off until after a frame, hence the pump. A test that needs
        // two rings within one frame has to ring the provider directly.
        run.read(youtubeSeekBellProvider, lecture)->ring(seconds);
        pumpFrame();
    }
    void reportState(YoutubePlayState state) { run.read(youtubePlayStateProvider)->report(lecture, state); }
    void scrollHide(double pixels)
    {
        control.setYoutubeHidden(pixels);
        pumpFrame();
    }

    // The container and the scroll control are declared ahead of the slot, so both are still alive
    // when it is destroyed.
    state::Container run;
    PlayerScrollControl control;
    YoutubeSlotController slot { &control };
    RecordingPlayer player;
    std::vector<std::function<void()>> frames;
    std::optional<DetailShape> shape = DetailShape::phone;
    // Gives a slot 480 * 9 / 16 = 270 high, the figure that the scroll tests count with.
    double width = 480;
    double height = 800;
    double page = 2;
    bool studyShown = false;
    bool inFront = true;
    int paneOpenings = 0;
};

TEST_F(YoutubeSlotTest, ASeekWhileTheSlotIsScrolledHalfAwayUnfoldsItAndRunsOnceItIsFullyShown)
{
    EXPECT_EQ(slot.slotHeight(), 270);
    scrollHide(135);
    EXPECT_EQ(slot.foldReason(), YoutubeFoldReason::scroll);
    EXPECT_EQ(slot.visibleHeight(), 135);

    // With 135 of 270 hidden the fold reason is `scroll`, so the seek is held in `pendingSeek`
    // while the 300 ms snap animation brings the slot back.
    ring(42);
    EXPECT_TRUE(player.seeks.empty()) << "the slot unfolds first";
    EXPECT_EQ(slot.snapAnimation()->duration(), 300);
    EXPECT_EQ(slot.pendingSeek(), 42);

    finish(slot.snapAnimation());
    pumpFrame();
    EXPECT_EQ(player.seeks, std::vector<double> { 42 });
    // The recording player reports no position, so this 42 can come from nothing but the seek
    // itself.
    EXPECT_EQ(run.read(youtubePlaybackProvider)->positionOf(lecture), 42) << "the notes move before the player";
    EXPECT_EQ(slot.pendingSeek(), std::nullopt);
}

TEST_F(YoutubeSlotTest, SeeksOnTheStudySideOrUnderAnotherPageAreDroppedAndOnlyTheLastOfTwoRingsRuns)
{
    studyShown = true;
    page = 4;
    slot.pagerMoved();
    slot.build();
    pumpFrame();
    EXPECT_EQ(slot.foldReason(), YoutubeFoldReason::studyTab);
    EXPECT_FALSE(slot.playerVisible());
    ring(42);
    // Being empty here means that the seek was dropped, not postponed; a held one would run as
    // soon as the user came back from the study side.
    EXPECT_EQ(slot.pendingSeek(), std::nullopt);

    studyShown = false;
    page = 2;
    slot.pagerMoved();
    slot.build();
    pumpFrame();
    // The slot is unfolded again at this point, so it is the page in front of it alone that makes
    // the seek go.
    inFront = false;
    ring(50);
    EXPECT_EQ(slot.pendingSeek(), std::nullopt);

    inFront = true;
    // Rung without the helper, which would pump a frame between the two. Both fall into the same
    // frame, and 20 replaces 10. The list compared below also shows that neither 42 nor 50 got
    // through.
    run.read(youtubeSeekBellProvider, lecture)->ring(10);
    run.read(youtubeSeekBellProvider, lecture)->ring(20);
    pumpFrame();
    EXPECT_EQ(player.seeks, std::vector<double> { 20 });
}

TEST_F(YoutubeSlotTest, OnAWideScreenASeekWaitsForThePaneToHaveOpenedAndOpensACollapsedOne)
{
    const auto becomes = [this](DetailShape next) {
        shape = next;
        slot.shapeChanged();
        slot.build();
        pumpFrame();
    };
    becomes(DetailShape::wideOpen);
    ring(30);
    EXPECT_TRUE(player.seeks.empty()) << "the pane is still opening";
    slot.setPaneFullyOpen(true);
    pumpFrame();
    EXPECT_EQ(player.seeks, std::vector<double> { 30 });

    // The fixture's `openPane` merely counts, so the pane stays shut until the test plays its
    // opening: first the new shape, then the report that it is fully open.
    becomes(DetailShape::wideCollapsed);
    ring(40);
    EXPECT_EQ(paneOpenings, 1);
    becomes(DetailShape::wideOpen);
    // The pane was reported fully open earlier, before it collapsed. That report must not carry
    // over, or 40 would run while the pane is still moving.
    EXPECT_EQ(player.seeks, std::vector<double> { 30 }) << "a new shape is not a fully open pane";
    slot.setPaneFullyOpen(true);
    pumpFrame();
    EXPECT_EQ(player.seeks, (std::vector<double> { 30, 40 }));
}

TEST_F(YoutubeSlotTest, ALowWindowFoldsTheSlotDropsSeeksAndUnfoldsOnceTaller)
{
    // Lies under the limit of 356, so the phone shape has no room left for the slot.
    height = 300;
    slot.build();
    pumpFrame();
    EXPECT_EQ(slot.foldReason(), YoutubeFoldReason::noRoom);
    EXPECT_EQ(player.pauses, 1) << "leaving the shown slot pauses the video";
    finish(slot.forceAnimation());
    EXPECT_EQ(slot.forceAnimation()->duration(), 300);
    EXPECT_EQ(slot.visibleHeight(), 0);
    ring(12);
    EXPECT_EQ(slot.pendingSeek(), std::nullopt);

    // The reason turns to `none` at once, while the height comes back over the forced animation;
    // the slot counts as fully shown after that has ended.
    height = 800;
    slot.build();
    pumpFrame();
    EXPECT_EQ(slot.foldReason(), YoutubeFoldReason::none);
    finish(slot.forceAnimation());
    EXPECT_EQ(slot.visibleHeight(), slot.slotHeight());
    EXPECT_TRUE(slot.fullyShown());
}

// Needs a controller of its own, because the fixture has already started one at a height of 800.
TEST(YoutubeSlotOpeningTest, AScreenThatOpensTooLowStartsFoldedWithoutAnimation)
{
    state::Container run;
    PlayerScrollControl control;
    YoutubeSlotController slot(&control);
    slot.start(run, lecture,
        { .shape = [] { return DetailShape::phone; },
            .layout = [] { return layoutOf(DetailShape::phone, 480); },
            .studyShown = [] { return false; },
            .viewportHeight = [] { return 300.0; },
            .pagerPage = [] { return 2.0; },
            .inFront = [] { return true; },
            .reducedMotion = [] { return false; },
            .afterFrame = [](std::function<void()>) {},
            .openPane = [] {} });
    // `afterFrame` discards its actions in this test, so the fold has to be in place by the time
    // this call returns, with no frame in between.
    slot.setLecture(true, QStringLiteral("abcdefghijk"), false);
    EXPECT_EQ(slot.forceAnimation()->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(slot.visibleHeight(), 0);
    EXPECT_FALSE(slot.embeddable());
}

TEST_F(YoutubeSlotTest, ScrollEndsSnapByThePlayStateAndAStaleAnimationNeverUnlocksANewerOne)
{
    ScrollMetrics longList;
    longList.maxExtent = 3000;

    reportState(YoutubePlayState::paused);
    // Half of the 270 is 135: 170 hidden lies beyond it and 100 further down does not, which
    // decides the direction of a paused slot.
    scrollHide(170);
    control.onSnapYoutube(longList);
    EXPECT_EQ(slot.snapAnimation()->endValue().toDouble(), 270) << "60 % hidden, paused: fully hidden";
    EXPECT_EQ(slot.snapAnimation()->duration(), 200);
    finish(slot.snapAnimation());

    scrollHide(100);
    control.onSnapYoutube(longList);
    EXPECT_EQ(slot.snapAnimation()->endValue().toDouble(), 0) << "under half hidden: back in view";
    finish(slot.snapAnimation());

    // A state that is not known counts as not paused, so the same 170 that stayed hidden above now
    // snaps back.
    reportState(YoutubePlayState::unknown);
    scrollHide(170);
    control.onSnapYoutube(longList);
    EXPECT_EQ(slot.snapAnimation()->endValue().toDouble(), 0) << "a playing video always snaps back";

    // The video starts while that snap runs: its locked unfold replaces the snap, whose stop must not unlock it.
    reportState(YoutubePlayState::playing);
    // Without a running animation the drag below would have nothing to stop, and the check after
    // it would prove nothing.
    ASSERT_EQ(slot.snapAnimation()->state(), QAbstractAnimation::Running);
    control.onYoutubeDragStart();
    EXPECT_EQ(slot.snapAnimation()->state(), QAbstractAnimation::Running) << "a drag cannot stop it";
    finish(slot.snapAnimation());
    EXPECT_EQ(control.youtubeHidden(), 0);

    // An unlocked unfold does stop under a drag, and drops a seek waiting for it.
    scrollHide(100);
    ring(5);
    control.onYoutubeDragStart();
    EXPECT_EQ(slot.snapAnimation()->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(slot.pendingSeek(), std::nullopt);
}

TEST_F(YoutubeSlotTest, ThePauseBellPausesAndReportsReachTheSharedState)
{
    run.read(youtubePauseBellProvider, lecture)->ring();
    EXPECT_EQ(player.pauses, 1);

    slot.reportPosition(12.5);
    slot.reportPlayState(int(YoutubePlayState::paused));
    // 7 is no play state and has to be ignored: the state read below is still the `paused` of the
    // call before.
    slot.reportPlayState(7);
    EXPECT_EQ(run.read(youtubePlaybackProvider)->positionOf(lecture), 12.5);
    EXPECT_EQ(slot.startSeconds(), 12.5);
    EXPECT_EQ(run.read(youtubePlayStateProvider)->stateOf(lecture), YoutubePlayState::paused);
}

TEST_F(YoutubeSlotTest, ThePlayerSitsInTheLatestLayoutsHostAndLosesItOnlyWithThatHost)
{
    // Held by unique pointers so that the test picks the moment each one dies; the controller
    // refers to its host without owning it.
    auto phoneHost = std::make_unique<QQuickItem>();
    auto paneHost = std::make_unique<QQuickItem>();
    slot.setHost(phoneHost.get());
    slot.setHost(paneHost.get());
    phoneHost.reset();
    EXPECT_EQ(slot.host(), paneHost.get()) << "the old layout went after the new one handed in its host";
    // This time the current host goes, and `host()` must turn null instead of pointing at a
    // deleted item.
    paneHost.reset();
    EXPECT_EQ(slot.host(), nullptr);
}

} // namespace
} // namespace tavoni

#include "youtube_slot_test.moc"
