/*
 * Shows the floating player and the editor's audio bar in an offscreen window, over the real audio
 * notifier on a scripted media player. A test loads a lecture through the notifier, shows the
 * overlay under a PlayerScope it controls, then clicks or drags with real mouse events and
 * compares the items with the notifier, the dock or the seeks the player received. Size and place
 * are animated, so geometry is read after settle() or inside spinUntil. The dock and the audio
 * state live in the window's container and survive a reload of the scene.
 */
#include "app/providers/audio/audio_notifier.h"
#include "app/providers/audio/audio_providers.h"
#include "app/providers/layout/pane_notifiers.h"
#include "app/shell/connectivity_providers.h"
#include "app/theme/app_icons.h"
#include "app/views/detail/player/player_scope.h"
#include "app/views/detail/player/player_scroll_control.h"
#include "tests/app/services/audio/fake_audio_player.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

// Longer than an hour on purpose: the total has to read 75:03, with the minutes carried past 59.
constexpr auto lectureLength = 75min + 3s;

/// Links that are always there.
class SteadyLinks final : public ConnectivityClient
{
public:
    QCoro::Task<ConnectivityResults> checkConnectivity() override
    {
        co_return ConnectivityResults { ConnectivityResult::wifi };
    }
};

// Made before the window's container, so the players outlive the notifier that drives them.
struct ScriptedPlayers
{
    test::FakeAudioPlayers players;
    SteadyLinks links;
};

// The connectivity client is borrowed, not owned, and the lambda refers to `scripted`, which
// therefore has to outlive the container built from these overrides.
state::Overrides playerOverrides(ScriptedPlayers &scripted)
{
    state::Overrides overrides;
    scripted.players.addWithAudioTo(overrides).with(connectivityClientProvider,
        [&scripted](state::Ref &) { return state::Service<ConnectivityClient>::borrowing(&scripted.links); });
    return overrides;
}

// The floating player under a player scope the test drives, over the one audio player on a scripted media player.
class PlayerPillTest : public ScriptedPlayers, public test::WidgetWindow
{
public:
    // ScriptedPlayers is the first base and so is complete before its parts are handed to the
    // window's container.
    PlayerPillTest()
        : test::WidgetWindow(playerOverrides(*this))
    {
        // Held as a member of this class, the listener is released before the base class takes
        // down the container it belongs to.
        audio = container.listen(audioProvider);
    }

    /// Shows the overlay for a lecture; `wide` picks the layout.
    void show(bool wide, PlayerStatus status = { PlayerPhase::ready, std::nullopt })
    {
        // Each call loads a new scene, while the scroll control, the container and the loaded
        // lecture stay as they are. A test can therefore load the lecture before or after showing
        // the player.
        load("PlayerScope { objectName: 'scope'; anchors.fill: parent\n"
             " Rectangle { anchors.fill: parent; color: AppColors.background }\n"
             " PlayerPillOverlay { objectName: 'overlay'; anchors.fill: parent } }",
            QSize(1280, 800));
        // The scope may be found as a plain object or as a visual item, so both lookups are tried
        // before giving up.
        scope = qobject_cast<PlayerScope *>(findObject("scope"));
        if (!scope)
            scope = qobject_cast<PlayerScope *>(find("scope"));
        ASSERT_TRUE(scope);
        scope->setScrollControl(&control);
        scope->setWide(wide);
        // The status is set by hand here and does not follow from the loaded lecture, which lets a
        // test show loading or failure without arranging it in the audio player.
        scope->setStatus(status);
        test::drainEvents();
    }

    /// A lecture of 75:03 is loaded and stands at `position`.
    void loadLecture(std::chrono::milliseconds position = 42s)
    {
        // The answer to the open must be scripted before loadFile, which waits for it. The length
        // given here becomes the total time shown.
        players.last()->scriptOpen(test::FakeAudioPlayer::OpenAnswer::succeeds(lectureLength));
        test::await(audio->loadFile(QStringLiteral("/lectures/L1.m4a"), QStringLiteral("L1")));
        // The position is reported by the player, as during playback, so no seek is recorded for
        // it.
        players.last()->emitPosition(position);
        ASSERT_TRUE(audio->isLoaded());
    }

    QQuickItem *pill() const { return find("playerPill"); }
    /// Lets size and place animations end: the pill's place follows its size, so it settles only after the size does.
    void settle()
    {
        // A loaded machine may draw no frame between two looks: the pill counts as settled only once it stood
        // still over several of them.
        QRectF last;
        int still = 0;
        // Needs four equal looks in a row after the first, so at least five waits of 50 ms. It
        // gives up silently after 80 waits, about four seconds; where the exact place matters, the
        // tests check it again with spinUntil.
        for (int i = 0; i < 80 && still < 4; ++i) {
            QTest::qWait(50);
            const QQuickItem *shown = pill();
            const QRectF now = shown ? QRectF(shown->position(), shown->size()) : QRectF();
            // The first look has nothing to compare with; without `i > 0` an empty rectangle would
            // already count as standing still. Any movement starts the count again.
            still = i > 0 && now == last ? still + 1 : 0;
            last = now;
        }
    }

    void screenshot(const char *name)
    {
        settle();
        saveScreenshot(name);
    }

    PlayerScrollControl control;
    PlayerScope *scope = nullptr;
    state::Listener<AudioNotifier> audio;
};

TEST_F(PlayerPillTest, ThePhonePanelFoldsIntoTheMiniPillWhichOpensAgainOnATap)
{
    loadLecture();
    show(false);
    QQuickItem *panel = pill();
    ASSERT_TRUE(panel && panel->isVisible());
    settle();
    // 22 is the radius of the full panel; the pill forms use 999.
    EXPECT_EQ(panel->property("radius").toDouble(), 22);
    EXPECT_EQ(panel->width(), 480);
    QQuickItem *seek = find("seekBar");
    QQuickItem *play = find("playButton");
    ASSERT_TRUE(seek && play);
    // The two controls may sit in different parents, so their places are compared in scene
    // coordinates.
    EXPECT_LT(seek->mapToScene({}).y(), play->mapToScene({}).y()) << "the seek row sits above the buttons";
    EXPECT_EQ(play->width(), 46);
    screenshot("player_phone_panel");

    // Folds the panel through the shared control, the same way scrolling reaches the player.
    control.setCollapsed(true);
    test::drainEvents();
    QQuickItem *times = find("miniTimes");
    ASSERT_TRUE(times);
    EXPECT_EQ(times->property("text").toString(), QStringLiteral("00:42 / 75:03"));
    EXPECT_EQ(pill()->property("radius").toDouble(), 999);
    screenshot("player_mini_pill");

    click(find("miniPill"));
    EXPECT_FALSE(control.collapsed());
    EXPECT_TRUE(find("seekBar"));
}

TEST_F(PlayerPillTest, TheSeekKnobStaysInsideItsTrackAtBothEndsAndAtThePeakOfItsPulse)
{
    loadLecture(0s);
    show(false);
    settle();
    QQuickItem *seek = find("seekBar");
    ASSERT_TRUE(seek);
    // The knob is the slider's handle item. Its x is counted inside the bar, so 0 and the bar's
    // width are the limits checked below.
    auto *knob = seek->property("handle").value<QQuickItem *>();
    ASSERT_TRUE(knob);
    // The controls that pulse the knob: the nearest item above the bar that holds its radius.
    QQuickItem *controls = seek->parentItem();
    // isValid() is false on an item that lacks the property, so the walk goes up until it meets
    // the owner or runs out of parents.
    while (controls && !controls->property("thumbRadius").isValid())
        controls = controls->parentItem();
    ASSERT_TRUE(controls);
    const double resting = controls->property("thumbRadius").toDouble();
    const double peak = controls->property("thumbPeakRadius").toDouble();
    ASSERT_GT(peak, resting);

    const struct
    {
        const char *where;
        std::chrono::milliseconds position;
    } ends[] = { { "at 00:00", 0s }, { "at the end", lectureLength } };
    for (const auto &end : ends) {
        SCOPED_TRACE(end.where);
        players.last()->emitPosition(end.position);
        const double value = double(std::chrono::milliseconds(end.position).count());
        // Waits for the exact value and for the knob at its resting size, so that neither a
        // position still on its way nor a running pulse blurs the measurement.
        ASSERT_TRUE(test::spinUntil(
            [&] { return seek->property("value").toDouble() == value && knob->width() == 2 * resting; }));
        // Sets the radius directly instead of trying to catch the pulse at its peak. A knob placed
        // for its resting size would stick out at the ends once it grew.
        for (const double radius : { resting, peak }) {
            controls->setProperty("thumbRadius", radius);
            test::drainEvents();
            EXPECT_GE(knob->x(), 0) << "radius " << radius;
            EXPECT_LE(knob->x() + knob->width(), seek->width()) << "radius " << radius;
        }
        // Back to rest, since the next round first waits for a knob of that size.
        controls->setProperty("thumbRadius", resting);
    }
}

TEST_F(PlayerPillTest, DraggingTheSeekBarKeepsOneSeekInFlightNeverCountsAsAJumpAndHoldsThePanelOpen)
{
    loadLecture();
    show(false);
    settle();
    QQuickItem *seek = find("seekBar");
    ASSERT_TRUE(seek);
    // Taken before the drag, to show at the end that scrubbing did not change it.
    const int epoch = audio->playEpoch();
    test::FakeAudioPlayer &player = *players.last();
    // From here on a seek stays open until releaseSeek, which makes it possible to count how many
    // are open at once.
    player.holdSeeks(true);

    // Ten in from the left edge and half way down, so the press falls on the bar itself.
    const QPointF left = seek->mapToScene({ 10, seek->height() / 2 });
    QTest::mousePress(&window, Qt::LeftButton, {}, left.toPoint());
    EXPECT_TRUE(control.scrubbing());
    // Tries to fold during the hold; the control refuses as long as the thumb is down.
    control.setCollapsed(true);
    EXPECT_FALSE(control.collapsed()) << "scrolling may not fold the panel while the thumb is held";

    int maxInFlight = 0;
    // Thirty moves of 12 cover 360. An open seek may finish at steps 7, 14, 21 and 28, so most
    // moves arrive while one is still pending and have to be merged.
    for (int step = 1; step <= 30; ++step) {
        QTest::mouseMove(&window, (left + QPointF(step * 12, 0)).toPoint());
        maxInFlight = std::max(maxInFlight, player.seeksInFlight());
        if (step % 7 == 0 && player.seeksInFlight() > 0)
            player.releaseSeek();
        test::drainEvents();
    }
    const QPoint last = (left + QPointF(30 * 12, 0)).toPoint();
    // Read before the button is let go: this is the value the last seek must carry, in whole
    // milliseconds.
    const double shown = seek->property("value").toDouble();
    QTest::mouseRelease(&window, Qt::LeftButton, {}, last);
    EXPECT_FALSE(control.scrubbing());

    // Finishes the open seek and whatever was waiting behind it, round by round, until the
    // notifier reports that seeking has settled. The limit of 100 rounds keeps a seek that never
    // settles from hanging the test.
    for (int round = 0; round < 100 && (player.seeksInFlight() > 0 || !audio->seekSettled().isFinished()); ++round) {
        maxInFlight = std::max(maxInFlight, player.seeksInFlight());
        if (player.seeksInFlight() > 0)
            player.releaseSeek();
        test::drainEvents();
    }
    EXPECT_EQ(maxInFlight, 1);
    ASSERT_FALSE(player.seeks().empty());
    EXPECT_LT(player.seeks().size(), 30u) << "drags coalesce while a seek is in flight";
    EXPECT_EQ(player.seeks().back().count(), qint64(shown));
    EXPECT_GT(shown, 0);
    EXPECT_EQ(audio->playEpoch(), epoch);
}

TEST_F(PlayerPillTest, AWidePillDraggedRightDocksThereAndStaysForTheNextLecture)
{
    loadLecture();
    show(true);
    settle();
    PlayerDockNotifier &dock = *container.read(playerDockProvider);
    ASSERT_EQ(dock.dock(), PlayerDock::center);
    // 640 is the middle of the 1280 wide window.
    ASSERT_TRUE(test::spinUntil([&] { return qAbs(pill()->x() + pill()->width() / 2 - 640) < 1; }));
    settle();
    const double centreX = pill()->x();

    // A press that begins on the play button belongs to it.
    const QPoint onPlay = centreOf(find("playButton"));
    // The pointer travels 400, far enough to carry the pill away if the drag had been accepted.
    // The unchanged dock and x show that the play button kept the press.
    QTest::mousePress(&window, Qt::LeftButton, {}, onPlay);
    for (int dx = 40; dx <= 400; dx += 40)
        QTest::mouseMove(&window, onPlay + QPoint(dx, 0));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, onPlay + QPoint(400, 0));
    EXPECT_EQ(dock.dock(), PlayerDock::center);
    EXPECT_NEAR(pill()->x(), centreX, 0.5);

    // A small move is a press; the next long one carries the pill to the right.
    const QPoint onTime = centreOf(find("positionText"));
    QTest::mousePress(&window, Qt::LeftButton, {}, onTime);
    QTest::mouseMove(&window, onTime + QPoint(10, 0));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, onTime + QPoint(10, 0));
    EXPECT_EQ(dock.dock(), PlayerDock::center);
    QTest::mousePress(&window, Qt::LeftButton, {}, onTime);
    // Moves in steps of 40, as a hand would; the first step already exceeds the drag threshold.
    for (int dx = 40; dx <= 440; dx += 40)
        QTest::mouseMove(&window, onTime + QPoint(dx, 0));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, onTime + QPoint(440, 0));
    EXPECT_EQ(dock.dock(), PlayerDock::right);
    settle();
    // Under load the glide to the dock can take longer than settling measures; the place is what counts.
    EXPECT_TRUE(test::spinUntil([&] { return qAbs(pill()->x() + pill()->width() - (1280 - 16)) < 1; }));
    screenshot("player_wide_docked_right");

    // Builds a new overlay in the same container. The dock is kept by the provider there, not by
    // the pill, so the choice carries over.
    show(true);
    settle();
    EXPECT_TRUE(test::spinUntil([&] { return qAbs(pill()->x() + pill()->width() - (1280 - 16)) < 1; }))
        << "the next lecture's pill starts at the dock";
}

TEST_F(PlayerPillTest, NoAudioShowsNothingLoadingSpinsAndFailuresSayWhy)
{
    // A null `shows` means that no pill may be visible, an empty `icon` that the failure comes
    // without one, and a null `screen` that no screenshot is taken.
    const struct
    {
        const char *name;
        PlayerStatus status;
        const char *shows;
        QString icon;
        const char *screen;
    } cases[] = {
        { "none", { PlayerPhase::none, std::nullopt }, nullptr, {}, nullptr },
        { "loading", { PlayerPhase::loading, std::nullopt }, "playerSpinner", {}, "player_loading" },
        { "wifiNeeded", { PlayerPhase::failed, PlayerFailure::wifiNeeded }, "playerFailureText", AppIcons::wifiOff(),
            "player_wifi_needed" },
        { "offline", { PlayerPhase::failed, PlayerFailure::offline }, "playerFailureText", AppIcons::cloudOff(),
            nullptr },
        { "generic", { PlayerPhase::failed, PlayerFailure::generic }, "playerFailureText", {}, nullptr },
    };
    for (const auto &c : cases) {
        show(false, c.status);
        if (!c.shows) {
            EXPECT_FALSE(pill()->isVisible()) << c.name;
            continue;
        }
        ASSERT_TRUE(pill()->isVisible()) << c.name;
        QQuickItem *shown = find(c.shows);
        ASSERT_TRUE(shown && shown->isVisible()) << c.name;
        // Loading and failure use the rounded pill even in the phone layout; the full panel is
        // kept for a ready player.
        EXPECT_EQ(pill()->property("radius").toDouble(), 999) << c.name;
        if (c.status.phase == PlayerPhase::failed) {
            EXPECT_EQ(shown->property("text").toString(), c.status.failureText()) << c.name;
            QQuickItem *icon = find("playerFailureIcon");
            // An icon that does not exist and one that is merely hidden count the same, so the
            // scene may do either for a failure without an icon.
            EXPECT_EQ(icon && icon->isVisible(), !c.icon.isEmpty()) << c.name;
            if (icon && !c.icon.isEmpty()) {
                EXPECT_EQ(icon->property("text").toString(), c.icon) << c.name;
            }
        }
        if (c.screen)
            screenshot(c.screen);
    }
}

TEST_F(PlayerPillTest, TheEditorBarSaysWhenNothingIsLoadedAndOpensFullWhenAnythingIs)
{
    // The bar is loaded without a PlayerScope, so it has to take its state from the audio notifier
    // itself.
    load("AudioPlayerBar { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom }",
        QSize(1280, 800));
    QQuickItem *message = find("playerFailureText");
    ASSERT_TRUE(message && message->isVisible());
    EXPECT_EQ(message->property("text").toString(), playerFailureText(PlayerFailure::generic));
    EXPECT_EQ(find("playerBar")->property("radius").toDouble(), 999);

    // The lecture is loaded with the bar already on screen, so the message must give way to the
    // controls without a reload. The radius goes from 999 to 22 and the width becomes the phone
    // panel's 480.
    loadLecture();
    test::drainEvents();
    EXPECT_FALSE(find("playerFailureText")->isVisible());
    EXPECT_TRUE(find("seekBar"));
    EXPECT_EQ(find("playerBar")->property("radius").toDouble(), 22);
    EXPECT_EQ(find("playerBar")->width(), 480);
}

TEST_F(PlayerPillTest, TheSpeedSelectorCyclesFromTheFastestBackToTheSlowest)
{
    loadLecture();
    show(true);
    settle();
    QQuickItem *speed = find("speedSelector");
    ASSERT_TRUE(speed);
    // Starts at the fastest step through the notifier and waits for it to take effect, because the
    // click works out the next speed from the current one.
    audio->setSpeed(2.0);
    ASSERT_TRUE(test::spinUntil([&] { return audio->speed() == 2.0; }));
    EXPECT_EQ(speed->property("text").toString(), QStringLiteral("2.0x"));
    click(speed);
    // 2.0 wraps round to 0.8, and the second click goes on to 1.0. Waiting in between keeps that
    // click from starting at the old speed.
    EXPECT_TRUE(test::spinUntil([&] { return audio->speed() == 0.8; }));
    click(speed);
    EXPECT_TRUE(test::spinUntil([&] { return audio->speed() == 1.0; }));
}

} // namespace
} // namespace tavoni
