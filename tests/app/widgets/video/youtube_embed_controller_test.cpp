/*
 * Tests YoutubeEmbedController, which chooses between a player and a fallback for a source link
 * and stands between the screen and the current player. Play states and the first-frame signal go
 * out with a frame, so the tests step a ManualFrameScheduler with pump. Seeks and pauses go the
 * other way, to the desktop player handed in with adoptPlayer. A key tells the current player from
 * one that a retry has replaced, and the route set on the page above the mounted item tells when
 * another page covers the screen.
 */
#include "app/widgets/frame_scheduler.h"
#include "app/widgets/video/youtube_desktop_controller.h"
#include "app/widgets/video/youtube_embed_controller.h"
#include "app/widgets/video/youtube_player_page.h"
#include "platform/router/router.h"
#include "tests/app/widgets/video/fake_player_web_view.h"
#include "tests/doubles/manual_frame_scheduler.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/two_page_router.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QSignalSpy>

#include <memory>

namespace tavoni {
namespace {

using test::FakePlayerWebView;

// The playState signal carries plain ints, so the enum values are converted here for comparing.
constexpr int playing = int(YoutubePlayState::playing);
constexpr int paused = int(YoutubePlayState::paused);
constexpr int unknown = int(YoutubePlayState::unknown);

class YoutubeEmbedControllerTest : public ::testing::Test
{
protected:
    // Connected before any mount, so the lists also catch what the controller reports about its
    // first choice.
    YoutubeEmbedControllerTest()
    {
        QObject::connect(&embed, &YoutubeEmbedController::position, [this](double s) { positions.append(s); });
        QObject::connect(&embed, &YoutubeEmbedController::playState, [this](int s) { states.append(s); });
        QObject::connect(&embed, &YoutubeEmbedController::firstFrame, [this] { ++firstFrames; });
        // Tests set the route as a property of page, and the controller is given only item, so it
        // has to find the route through this parent.
        item.setParentItem(&page);
    }

    void givenMounted(const char *source = "https://youtu.be/dQw4w9WgXcQ", bool embeddable = true, double start = 0)
    {
        // Source, permission and start are set before the mount, so the first choice is made from
        // all three at once.
        embed.setSourceUrl(QString::fromUtf8(source));
        embed.setEmbeddable(embeddable);
        embed.setStartSeconds(start);
        embed.mount({ &frames, &launcher, &item });
    }
    /// The desktop player the screen makes for the current key, its page loaded.
    YoutubeDesktopController *givenDesktopReady()
    {
        view = std::make_unique<FakePlayerWebView>();
        desktop = std::make_unique<YoutubeDesktopController>();
        desktop->setVideoId(embed.videoId());
        desktop->setStartSeconds(embed.playerStart());
        desktop->mount({ { QUrl(QStringLiteral("http://127.0.0.1:8787")), QUrl(), true }, &launcher });
        desktop->start(view.get());
        view->finishLoading();
        // Adopted after its page has loaded, so a forwarded command shows up in view->scripts at
        // once instead of waiting inside the desktop player. The key is the current one; a player
        // offered with an older key is not taken.
        embed.adoptPlayer(desktop.get(), embed.playerKey());
        return desktop.get();
    }

    ManualFrameScheduler frames;
    test::FakeUrlLauncher launcher;
    QQuickItem page;
    QQuickItem item;
    YoutubeEmbedController embed;
    std::unique_ptr<FakePlayerWebView> view;
    std::unique_ptr<YoutubeDesktopController> desktop;
    QList<double> positions;
    QList<int> states;
    int firstFrames = 0;
};

TEST_F(YoutubeEmbedControllerTest, APlayableVideoGetsAPlayerAndAnythingElseTheFallback)
{
    const struct
    {
        const char *source;
        bool embeddable;
        const char *videoId; // empty: the fallback
    } cases[] = {
        { "https://www.youtube.com/watch?v=dQw4w9WgXcQ", true, "dQw4w9WgXcQ" },
        { "dQw4w9WgXcQ", true, "dQw4w9WgXcQ" },
        { "https://www.youtube.com/watch?v=dQw4w9WgXcQ", false, "" },
        { "http://www.youtube.com/watch?v=dQw4w9WgXcQ", true, "" },
        { "https://vimeo.com/123", true, "" },
        { "", true, "" },
    };
    for (const auto &c : cases) {
        YoutubeEmbedController chooser;
        chooser.setSourceUrl(QString::fromUtf8(c.source));
        chooser.setEmbeddable(c.embeddable);
        chooser.mount({ &frames, &launcher, &item });
        // An empty videoId marks a row that expects the fallback, and then the list of players
        // must be empty too.
        const bool playable = *c.videoId != '\0';
        EXPECT_EQ(chooser.fallback(), !playable) << c.source;
        EXPECT_EQ(chooser.videoId(), QString::fromUtf8(c.videoId)) << c.source;
        EXPECT_EQ(chooser.players().size(), playable ? 1 : 0) << c.source;
    }
}

TEST_F(YoutubeEmbedControllerTest, TheFirstChoiceIsReportedAfterTheFirstFrameAlongWithTheFirstFrameItself)
{
    givenMounted("not a video link");
    // The choice is already made by now, but its signals wait for the frame, so nothing may have
    // arrived before the pump.
    EXPECT_TRUE(states.isEmpty());
    EXPECT_EQ(firstFrames, 0);
    frames.pump();
    EXPECT_EQ(states, QList<int> { paused }) << "the fallback stands for a paused video";
    EXPECT_EQ(firstFrames, 1);
    frames.pump();
    EXPECT_EQ(firstFrames, 1) << "once";

    embed.setSourceUrl(QStringLiteral("https://youtu.be/dQw4w9WgXcQ"));
    frames.pump();
    EXPECT_EQ(states, QList<int>({ paused, unknown })) << "a new player's state is not known yet";
}

TEST_F(YoutubeEmbedControllerTest, OnlyTheLatestStateOfAFrameIsDelivered)
{
    givenMounted();
    frames.pump();
    states.clear();

    // Code 3 counts as unknown and code 1 as playing. Both fall into one frame, so only the second
    // is delivered.
    embed.reportStateCode(3);
    embed.reportStateCode(1);
    frames.pump();
    EXPECT_EQ(states, QList<int> { playing }) << "buffering then playing in one frame";

    embed.reportStateCode(1);
    frames.pump();
    EXPECT_EQ(states, QList<int> { playing }) << "an unchanged state is not told again";

    // Delivers unknown in a frame of its own, so that the playing state which follows differs from
    // the last one told and has to be sent.
    embed.reportStateCode(3);
    frames.pump();
    embed.reportStateCode(1);
    embed.reportStateCode(2);
    embed.reportStateCode(1);
    frames.pump();
    EXPECT_EQ(states, QList<int>({ playing, unknown, playing }))
        << "playing, paused and playing again within a frame: the latest, once";

    // Code 0 is reported as paused, so listeners need no separate state for a video that has
    // ended.
    embed.reportStateCode(0);
    frames.pump();
    EXPECT_EQ(states, QList<int>({ playing, unknown, playing, paused }));
}

TEST_F(YoutubeEmbedControllerTest, AStateIsDroppedWhenThePlayerIsGoneBeforeTheFrame)
{
    // Made with new so that it can be deleted between the mount and the frame, while the scheduler
    // and the controller live on.
    auto *gone = new QQuickItem;
    YoutubeEmbedController chooser;
    QList<int> heard;
    QObject::connect(&chooser, &YoutubeEmbedController::playState, [&](int s) { heard.append(s); });
    chooser.setSourceUrl(QStringLiteral("dQw4w9WgXcQ"));
    chooser.mount({ &frames, &launcher, gone });
    delete gone;
    frames.pump();
    EXPECT_TRUE(heard.isEmpty());
}

TEST_F(YoutubeEmbedControllerTest, PositionsPassOnlyOnceTheVideoReachedItsStart)
{
    givenMounted("https://youtu.be/dQw4w9WgXcQ", true, 10.7);
    EXPECT_EQ(embed.playerStart(), 10.7);
    for (const double reported : { 0.0, 9.0, 12.5, 9.5, 0.0 })
        embed.reportPosition(reported);
    EXPECT_EQ(positions, QList<double>({ 9.5, 0.0 }));
}

TEST_F(YoutubeEmbedControllerTest, ASeekLetsEveryPositionThroughAndReachesTheCurrentPlayer)
{
    givenMounted("https://youtu.be/dQw4w9WgXcQ", true, 10.7);
    givenDesktopReady();
    embed.seekTo(30);
    EXPECT_EQ(view->scripts, QStringList { youtubeSeekScript(30) });
    // 0.4 lies far below the start of 10.7 and would be held back without the seek; a jump asked
    // for by the user may lead anywhere.
    embed.reportPosition(0.4);
    EXPECT_EQ(positions, QList<double> { 0.4 });

    embed.pause();
    EXPECT_EQ(view->scripts.last(), youtubePauseScript());
}

TEST_F(YoutubeEmbedControllerTest, ARetryMakesANewPlayerAndTheOldOneTakesNoCommands)
{
    givenMounted("https://youtu.be/dQw4w9WgXcQ", true, 10.7);
    givenDesktopReady();
    const int firstKey = embed.playerKey();
    // The running player keeps the start it was made with; the new value is picked up by the retry
    // below.
    embed.setStartSeconds(20);

    QSignalSpy newRows(embed.playersModel(), &QAbstractItemModel::modelReset);
    embed.retry();
    EXPECT_NE(embed.playerKey(), firstKey);
    EXPECT_EQ(embed.players(), QList<int> { embed.playerKey() });
    EXPECT_EQ(newRows.size(), 1) << "the new player comes with a new delegate";
    EXPECT_EQ(embed.playerStart(), 20) << "the start is asked again";
    embed.seekTo(25);
    embed.seekTo(30);
    // Offers the replaced player once more under its old key. It must be refused, or the pause on
    // the next line would reach it and leave a script in its view.
    embed.adoptPlayer(desktop.get(), firstKey);
    embed.pause();
    EXPECT_TRUE(view->scripts.isEmpty()) << "commands wait for the new player";

    // Makes a player for the new key. Of the two jumps asked for while there was none, 25 was
    // replaced by 30, so a single seek is sent on adoption.
    givenDesktopReady();
    EXPECT_EQ(view->scripts, QStringList { youtubeSeekScript(30) }) << "the newest jump reaches the new player";
}

TEST_F(YoutubeEmbedControllerTest, ASeekBeforeThePlayerExistsIsAppliedWhenItArrives)
{
    givenMounted("https://youtu.be/dQw4w9WgXcQ", true, 10.7);
    // No player has been adopted yet, so the embed controller has to keep the target itself and
    // hand it over in adoptPlayer.
    embed.seekTo(30);

    givenDesktopReady();

    EXPECT_EQ(view->scripts, QStringList { youtubeSeekScript(30) });
    embed.pause();
    EXPECT_EQ(view->scripts.last(), youtubePauseScript());
}

TEST_F(YoutubeEmbedControllerTest, WithTheFallbackSeeksAndPausesGoNowhere)
{
    givenMounted("https://youtu.be/dQw4w9WgXcQ");
    givenDesktopReady();
    embed.setEmbeddable(false);
    ASSERT_TRUE(embed.fallback());
    // Even with the current key the player gets no commands, because the fallback has no player to
    // steer.
    embed.adoptPlayer(desktop.get(), embed.playerKey());
    embed.seekTo(30);
    embed.pause();
    EXPECT_TRUE(view->scripts.isEmpty());
}

TEST_F(YoutubeEmbedControllerTest, HidingThePlayerOrPushingAPageOverItsScreenPausesTheVideo)
{
    router::Router router(test::twoPageRouter(QStringLiteral("/detail/A")));
    // Set before the mount, so the route can already be found above item when the controller
    // starts to watch it.
    page.setProperty("route", QVariant::fromValue(router.top()));
    givenMounted();
    givenDesktopReady();

    embed.setShown(false);
    EXPECT_EQ(view->scripts, QStringList { youtubePauseScript() });
    embed.setShown(true);
    EXPECT_EQ(view->scripts.size(), 1) << "showing it again does not start it";

    const int dialog = router.beginDialog();
    router.endDialog(dialog);
    // Draining lets a pause that was only queued show itself before the count is checked.
    test::drainEvents();
    EXPECT_EQ(view->scripts.size(), 1) << "a dialog over the screen leaves it playing";

    router.pushPage(QStringLiteral("/dashboard"));
    test::drainEvents();
    // The second pause comes from the pushed page, as the player was shown again before it.
    EXPECT_EQ(view->scripts, QStringList({ youtubePauseScript(), youtubePauseScript() }));
}

TEST_F(YoutubeEmbedControllerTest, TheSourceOpensInTheBrowserOnlyAsAWebLinkOrTheVideosWatchPage)
{
    // A bare id is no link that a browser could open, so the watch page built from it is expected
    // instead.
    const QUrl watch(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ"));
    // Opening is wider than playing: the http link to another site gets no player but may still be
    // opened. Schemes other than http and https open nothing, even when the link ends in a valid
    // id as the smb one does.
    const struct
    {
        const char *source;
        std::optional<QUrl> opened;
    } cases[] = {
        { "https://youtu.be/dQw4w9WgXcQ?t=4", QUrl(QStringLiteral("https://youtu.be/dQw4w9WgXcQ?t=4")) },
        { "http://example.com/talk", QUrl(QStringLiteral("http://example.com/talk")) },
        { "dQw4w9WgXcQ", watch },
        { "file:///etc/passwd", std::nullopt },
        { "javascript:alert(1)", std::nullopt },
        { "com.tavoni.app://logout", std::nullopt },
        { "smb://share/dQw4w9WgXcQ", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto &c : cases) {
        // The launcher is shared by all rows, so its record is emptied before each one.
        launcher.opened.clear();
        YoutubeEmbedController chooser;
        chooser.setSourceUrl(QString::fromUtf8(c.source));
        // The launcher reaches the controller through mount, so openSource comes after it; no
        // frame is needed in between.
        chooser.mount({ &frames, &launcher, &item });
        chooser.openSource();
        EXPECT_EQ(launcher.opened, c.opened ? QList<QUrl> { *c.opened } : QList<QUrl> {}) << c.source;
    }
}

} // namespace
} // namespace tavoni
