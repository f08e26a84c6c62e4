/*
 * Drives YoutubeDesktopController against a FakePlayerWebView, which records loads, scripts and
 * disposals while the test plays the page's part. The video id and start are set, mount hands over
 * settings and launcher, start loads the page, the loaded signal makes the player ready, and JSON
 * messages then bring positions, state codes and errors. A seek or pause is remembered and sent
 * when the page loads and again on the page's own ready message. After a failure the player keeps
 * its first error text and passes on no more positions.
 */
#include "app/widgets/video/youtube_desktop_controller.h"
#include "app/widgets/video/youtube_player_page.h"
#include "tests/app/widgets/video/fake_player_web_view.h"
#include "tests/support/qt_printers.h"
#include "tests/support/shell_fakes.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <limits>
#include <memory>

namespace tavoni {
namespace {

using test::FakePlayerWebView;

const QString engineMissing = QStringLiteral("영상 재생 구성요소를 사용할 수 없어요.");
const QString startFailed = QStringLiteral("영상 재생기를 시작하지 못했어요.");
const QString unreadable = QStringLiteral("영상의 재생 상태를 읽지 못했어요.");
const QString notHere = QStringLiteral("이 영상은 앱 안에서 재생할 수 없어요.");

QString seek(double seconds)
{
    return youtubeSeekScript(seconds);
}

class YoutubeDesktopControllerTest : public ::testing::Test
{
protected:
    YoutubePlayerSettings settings { QUrl(QStringLiteral("http://127.0.0.1:8787")),
        QUrl(QStringLiteral("http://127.0.0.1:8787/video-player/api.js")), true };

    /// A player of `videoId` at `start` that has asked the view for its page.
    void givenStarted(const QString &videoId = QStringLiteral("dQw4w9WgXcQ"), double start = 0)
    {
        // The id and start are set before start is called, because the page loaded there is built
        // from both.
        player->setVideoId(videoId);
        player->setStartSeconds(start);
        player->mount({ settings, &launcher });
        player->start(view.get());
    }
    void givenReady()
    {
        givenStarted();
        view->finishLoading();
        ASSERT_TRUE(player->ready());
        // Clears the record, so that tests starting from here see only the scripts their own steps
        // cause.
        view->scripts.clear();
    }

    test::FakeUrlLauncher launcher;
    std::unique_ptr<FakePlayerWebView> view = std::make_unique<FakePlayerWebView>();
    // Declared after the view and therefore destroyed before it, since the player's destructor
    // still calls dispose on the view.
    std::unique_ptr<YoutubeDesktopController> player = std::make_unique<YoutubeDesktopController>();
};

TEST_F(YoutubeDesktopControllerTest, ItLoadsThePageOfItsVideoUnderThePageOrigin)
{
    givenStarted(QStringLiteral("dQw4w9WgXcQ"), 10.7);
    EXPECT_EQ(view->loads, 1);
    EXPECT_EQ(view->pageUrl, QUrl(QStringLiteral("http://127.0.0.1:8787/player.html")));
    // Compares with the complete document built for 10.7, so a start rounded to whole seconds on
    // the way would show up.
    EXPECT_EQ(view->html,
        buildDesktopYoutubeDocument(
            QStringLiteral("dQw4w9WgXcQ"), 10.7, settings.pageOrigin, settings.playerApiScript));
    EXPECT_TRUE(player->created());
    EXPECT_FALSE(player->ready()) << "a spinner until the page has loaded";

    player->start(view.get());
    EXPECT_EQ(view->loads, 1) << "a player starts once";
}

TEST_F(YoutubeDesktopControllerTest, ASeekBeforeTheReadyPageIsSentWhenItLoadsAndAgainWhenItsPlayerIsReady)
{
    givenStarted();
    player->seekTo(42);
    EXPECT_EQ(player->pendingSeek(), 42);
    EXPECT_TRUE(view->scripts.isEmpty());

    view->finishLoading();
    EXPECT_EQ(view->scripts, QStringList { seek(42) });
    // The loaded signal says that the page is there, while this message comes from the player
    // inside it. The seek goes out at both moments, as a script sent at the first may come too
    // early for the player.
    view->post(R"({"type":"ready"})");
    EXPECT_EQ(view->scripts, QStringList({ seek(42), seek(42) })) << "kept after it was sent";
}

TEST_F(YoutubeDesktopControllerTest, APauseWinsOverAnEarlierSeekAndASeekOverAnEarlierPause)
{
    givenStarted();
    player->seekTo(42);
    player->pause();
    // Seek and pause replace each other, so at most the newest command waits: the pause clears 42
    // here, and the seek to 7.5 below clears the pause.
    EXPECT_EQ(player->pendingSeek(), std::nullopt);
    EXPECT_TRUE(player->pauseRequested());
    view->finishLoading();
    EXPECT_EQ(view->scripts, QStringList { youtubePauseScript() });
    view->post(R"({"type":"ready"})");
    EXPECT_EQ(view->scripts, QStringList({ youtubePauseScript(), youtubePauseScript() }));

    view->scripts.clear();
    player->seekTo(7.5);
    EXPECT_FALSE(player->pauseRequested());
    view->post(R"({"type":"ready"})");
    // The first script was sent by seekTo itself, as the page had already loaded, and the second
    // by the repeated ready message.
    EXPECT_EQ(view->scripts, QStringList({ seek(7.5), seek(7.5) }));
}

TEST_F(YoutubeDesktopControllerTest, ASeekToANegativeOrNonFinitePositionIsIgnored)
{
    givenReady();
    player->seekTo(5);
    view->scripts.clear();
    for (const double seconds :
        { -3.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
        player->seekTo(seconds);
    EXPECT_TRUE(view->scripts.isEmpty());
    // The refused values leave the earlier target in place, so a later ready message would still
    // seek to 5.
    EXPECT_EQ(player->pendingSeek(), 5);
}

TEST_F(YoutubeDesktopControllerTest, PositionsAndStateCodesOfThePageArePassedOnInOrder)
{
    givenReady();
    QList<double> positions;
    QList<int> codes;
    QObject::connect(player.get(), &YoutubeDesktopController::position, [&](double s) { positions.append(s); });
    QObject::connect(player.get(), &YoutubeDesktopController::stateCode, [&](int c) { codes.append(c); });
    view->post(R"({"type":"time","seconds":1.25})");
    view->post(R"({"type":"state","code":3})");
    view->post(R"({"type":"time","seconds":-1})");
    view->post(R"({"type":"state","code":1})");
    view->post(R"({"type":"time","seconds":1.3})");
    // The negative time is dropped without stopping the ones after it, so 1.25 and 1.3 arrive and
    // -1 does not.
    EXPECT_EQ(positions, QList<double>({ 1.25, 1.3 }));
    EXPECT_EQ(codes, QList<int>({ 3, 1 }));
}

TEST_F(YoutubeDesktopControllerTest, PlayerErrorsThatForbidPlayingHereShowThePanelOthersLeaveThePage)
{
    for (const int code : { 100, 101, 150, 153 }) {
        // An error stays with its player, so each code needs a new view and controller.
        view = std::make_unique<FakePlayerWebView>();
        player = std::make_unique<YoutubeDesktopController>();
        givenReady();
        view->post(R"({"type":"error","code":2})");
        view->post(R"({"type":"error","code":5})");
        EXPECT_EQ(player->error(), QString()) << code;
        // The bytes live until the end of this full expression, which is long enough because post
        // decodes them before it returns.
        view->post(QStringLiteral(R"({"type":"error","code":%1})").arg(code).toUtf8().constData());
        EXPECT_EQ(player->error(), notHere) << code;
        EXPECT_FALSE(player->viewWanted()) << "the panel takes the web view's place";
    }
}

TEST_F(YoutubeDesktopControllerTest, AMessageThatCannotBeReadShowsThePanelForGood)
{
    givenReady();
    QSignalSpy positions(player.get(), &YoutubeDesktopController::position);
    view->post("{not json");
    EXPECT_EQ(player->error(), unreadable);
    // Code 150 would set the text in notHere if a later error could replace the first one.
    view->post(R"({"type":"error","code":150})");
    view->post(R"({"type":"time","seconds":3})");
    EXPECT_EQ(player->error(), unreadable) << "the first failure stays";
    EXPECT_EQ(positions.count(), 0) << "a failed player reports nothing more";
}

TEST_F(YoutubeDesktopControllerTest, StartingFailsWithTheReasonAndNoPage)
{
    // An id the page may not carry.
    givenStarted(QStringLiteral("not an id!"));
    EXPECT_EQ(player->error(), startFailed);
    EXPECT_EQ(view->loads, 0);

    // A page that did not load.
    view = std::make_unique<FakePlayerWebView>();
    player = std::make_unique<YoutubeDesktopController>();
    givenStarted();
    view->finishLoading(false);
    EXPECT_EQ(player->error(), startFailed);
    EXPECT_FALSE(player->ready());

    // No web view to show it in: none built, or the run has no engine.
    player = std::make_unique<YoutubeDesktopController>();
    player->setVideoId(QStringLiteral("dQw4w9WgXcQ"));
    player->mount({ settings, &launcher });
    player->start(nullptr);
    EXPECT_EQ(player->error(), engineMissing);
    // A view is handed over this time, so the failure comes from the setting alone, and the view
    // must not be used.
    settings.webView = false;
    view = std::make_unique<FakePlayerWebView>();
    player = std::make_unique<YoutubeDesktopController>();
    givenStarted();
    EXPECT_EQ(player->error(), engineMissing);
    EXPECT_EQ(view->loads, 0);
}

TEST_F(YoutubeDesktopControllerTest, ADisposedPlayerLetsItsViewGoAndHearsNothingMore)
{
    givenStarted();
    player->seekTo(9);
    QSignalSpy positions(player.get(), &YoutubeDesktopController::position);
    player->dispose();
    EXPECT_EQ(view->disposals, 1);

    // The view outlives the player's interest in it and goes on emitting. Neither the load nor the
    // unreadable message may change the state now, so even the error stays empty.
    view->finishLoading();
    view->post(R"({"type":"time","seconds":3})");
    view->post("{not json");
    player->pause();
    EXPECT_FALSE(player->ready());
    EXPECT_EQ(player->error(), QString());
    EXPECT_EQ(positions.count(), 0);
    EXPECT_TRUE(view->scripts.isEmpty());

    // The destructor disposes of the view as well, but must not do so again after an explicit
    // dispose.
    player.reset();
    EXPECT_EQ(view->disposals, 1) << "once";
}

TEST_F(YoutubeDesktopControllerTest, APlayerDestroyedWhileLoadingStillLetsItsViewGo)
{
    givenStarted();
    player.reset();
    EXPECT_EQ(view->disposals, 1);
    // The view reports its load after the controller is gone, so the destructor must have cut the
    // connection or this would call into a deleted object.
    view->finishLoading();
}

TEST_F(YoutubeDesktopControllerTest, TheWatchPageOpensInTheBrowser)
{
    givenReady();
    player->openWatchPage();
    EXPECT_EQ(launcher.opened, QList<QUrl> { QUrl(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ")) });
}

} // namespace
} // namespace tavoni
