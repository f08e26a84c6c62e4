#include "app/shell/url_launcher.h"
#include "app/widgets/video/player_web_view.h"
#include "app/widgets/video/youtube_desktop_controller.h"
#include "app/widgets/video/youtube_embed_controller.h"
#include "app/widgets/video/youtube_player_page.h"
#include "app/widgets/video/youtube_player_settings.h"
#include "platform/state/service.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/fakebackend/fake_video_player_api.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"
#include "tests/support/shell_fakes.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

const QByteArray videoLink = "https://youtu.be/dQw4w9WgXcQ";

// The players on the real web engine, with the stand-in of the service's player script from the fake backend.
class YoutubeWebPlayerTest : public test::WidgetWindow
{
public:
    YoutubeWebPlayerTest()
        : WidgetWindow(state::Overrides()
                           .with(urlLauncherProvider,
                               [this](state::Ref &) { return state::Service<UrlLauncher>::borrowing(&launcher); })
                           .with(youtubePlayerSettingsProvider, [this](state::Ref &) {
                               // The service gets a copy of the settings, made when the provider
                               // is read. A change after that, such as a late holdReady(), does
                               // not reach the player.
                               return new state::Service<YoutubePlayerSettings>(
                                   std::make_unique<YoutubePlayerSettings>(settings));
                           }))
    {
        // The routes are in place before the backend starts, and its address is read only
        // afterwards, when it is running. The page's origin and the script's address both come
        // from it, so everything the page loads stays on the local server.
        fakebackend::serveFakeVideoPlayerApi(backend);
        backend.start();
        settings.pageOrigin = QUrl(QString::fromStdString(backend.baseUrl()));
        settings.playerApiScript
            = QUrl(QString::fromStdString(backend.baseUrl() + fakebackend::fakeVideoPlayerApiPath));
        settings.webView = true;
    }

protected:
    // The page's player becomes ready only when the test says so.
    void holdReady() { settings.playerApiScript.setQuery(QStringLiteral("ready=manual")); }
    // Each call replaces the scene of the one before, so controllers and items fetched earlier
    // must not be used afterwards. Null means that the QML did not load.
    YoutubeEmbedController *showPlayer(double startSeconds = 0)
    {
        load("YoutubeEmbedPlayer { objectName: \"player\"; anchors.fill: parent; sourceUrl: \"" + videoLink
                + "\"; startSeconds: " + QByteArray::number(startSeconds) + " }",
            QSize(480, 270));
        QQuickItem *player = find("player");
        return player ? player->property("controller").value<YoutubeEmbedController *>() : nullptr;
    }
    // Looked up afresh at each use, because a retry replaces the desktop player and its
    // controller.
    YoutubeDesktopController *desktop() const
    {
        QQuickItem *item = find("youtubeDesktopPlayer");
        return item ? item->property("controller").value<YoutubeDesktopController *>() : nullptr;
    }
    PlayerWebView *webView() const
    {
        // The page sits behind a loader, so it exists only while the loader has an item. Once the
        // page is let go, this gives null.
        QQuickItem *loader = find("youtubePlayerPage");
        auto *page = loader ? loader->property("item").value<QObject *>() : nullptr;
        return page ? page->findChild<PlayerWebView *>() : nullptr;
    }
    QObject *engineView() const { return findInWindow("playerWebEngineView"); }
    // This speaks of the page, not of the video player inside it: with holdReady() it becomes true
    // while the player still waits for fakeVideoPlayer.ready().
    bool pageLoaded() const { return desktop() && desktop()->ready(); }
    // Runs `script` in the player page, as the app's own requests are.
    void runInPage(const QString &script)
    {
        // A failed ASSERT leaves only this helper. The calling test goes on and usually fails at
        // its next wait.
        ASSERT_TRUE(webView());
        webView()->runScript(script);
    }
    QString textOf(const char *name) const
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("(missing)");
    }

    fakebackend::FakeBackend backend;
    YoutubePlayerSettings settings;
    test::FakeUrlLauncher launcher;
};

// Takes the first argument of each recorded signal, in the order in which they were sent.
std::vector<double> valuesOf(const QSignalSpy &spy)
{
    std::vector<double> values;
    for (const QList<QVariant> &arguments : spy)
        values.push_back(arguments.value(0).toDouble());
    return values;
}

TEST_F(YoutubeWebPlayerTest, RequestsMadeBeforeThePlayerIsReadyAreMadeWhenItIsAndALaterPauseWins)
{
    holdReady();
    // In the second case the pause cancels the waiting seek as well: the player ends in state 2
    // and no position reaches 30.
    const struct
    {
        const char *name;
        bool pauseAfterwards;
        int stateCode;
        bool atTheSeek;
    } cases[] = { { "a seek", false, 1, true }, { "a seek, then a pause", true, 2, false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        YoutubeEmbedController *embed = showPlayer();
        ASSERT_TRUE(embed && desktop());
        QSignalSpy positions(embed, &YoutubeEmbedController::position);
        QSignalSpy codes(desktop(), &YoutubeDesktopController::stateCode);
        embed->seekTo(30);
        if (c.pauseAfterwards)
            embed->pause();
        ASSERT_TRUE(test::spinUntil([&] { return pageLoaded(); }));
        // The condition is never true, so this simply runs the event loop for 200 ms. That no
        // report arrives cannot be waited for in any other way.
        test::spinUntil([] { return false; }, 200ms);
        EXPECT_TRUE(positions.isEmpty()) << "the page's player is not ready yet";

        runInPage(QStringLiteral("fakeVideoPlayer.ready();"));
        ASSERT_TRUE(test::spinUntil([&] { return positions.count() >= 5; }));
        // Exactly one state may arrive. A player that first started and then paused would report
        // two.
        EXPECT_EQ(codes.count(), 1);
        EXPECT_EQ(codes.value(0).value(0).toInt(), c.stateCode);
        const std::vector<double> seen = valuesOf(positions);
        // Checking both ends covers all positions: in the first case the smallest is at least 30,
        // so all are, and in the second the largest is below 30, so none is.
        EXPECT_EQ(*std::min_element(seen.begin(), seen.end()) >= 30, c.atTheSeek);
        EXPECT_EQ(*std::max_element(seen.begin(), seen.end()) >= 30, c.atTheSeek);
    }
}

TEST_F(YoutubeWebPlayerTest, UntilTheVideoReachedItsStartOnlyPositionsNearItPass)
{
    holdReady();
    YoutubeEmbedController *embed = showPlayer(10.7);
    ASSERT_TRUE(embed);
    QSignalSpy positions(embed, &YoutubeEmbedController::position);
    ASSERT_TRUE(test::spinUntil([&] { return pageLoaded(); }));
    // This spy sits in front of the gate and the other behind it. Reports counted here prove that
    // the page is talking, so an empty list behind the gate means they were held back and not that
    // none came.
    QSignalSpy reported(desktop(), &YoutubeDesktopController::position);

    runInPage(QStringLiteral("fakeVideoPlayer.setTime(0); fakeVideoPlayer.ready();"));
    ASSERT_TRUE(test::spinUntil([&] { return reported.count() >= 3; }));
    runInPage(QStringLiteral("fakeVideoPlayer.setTime(9);"));
    // A report sent before the time changed may still be on its way, so the test waits for three
    // more to be sure that 9 has been reported too.
    const int before = int(reported.count());
    ASSERT_TRUE(test::spinUntil([&] { return reported.count() >= before + 3; }));
    EXPECT_TRUE(positions.isEmpty()) << "0 and 9 are short of the start";

    // For a start of 10.7 the gate opens from 9.2 on, so 9.5 passes where 9 did not.
    runInPage(QStringLiteral("fakeVideoPlayer.setTime(9.5);"));
    ASSERT_TRUE(test::spinUntil([&] { return !positions.isEmpty(); }));
    // The first position to come through is the one that opened the gate. The zeros and nines held
    // back earlier are dropped, not delivered late.
    EXPECT_GE(valuesOf(positions).front(), 9.5);
    runInPage(QStringLiteral("fakeVideoPlayer.setTime(2);"));
    // The time may move on between reports, so anything below 3 is taken as the jump back to 2.
    // Reading the last value is fine because the list is known not to be empty.
    ASSERT_TRUE(test::spinUntil([&] { return valuesOf(positions).back() < 3; })) << "the gate stays open";
}

// One way to make the player fail: the script that causes it in the page and the text the user
// must then see.
struct PlayerFault
{
    const char *name;
    const char *script;
    const char *message;
};

TEST_F(YoutubeWebPlayerTest, APlayerThatFailsShowsWhyAndRetryMakesANewOne)
{
    const PlayerFault faults[] = {
        { "error 150", "fakeVideoPlayer.fail(150);", "이 영상은 앱 안에서 재생할 수 없어요." },
        // A page that says something the app cannot read.
        { "bad message", "window.postMessage({ tavoniPlayer: '{x' }, '*');", "영상의 재생 상태를 읽지 못했어요." },
    };
    for (const PlayerFault &fault : faults) {
        SCOPED_TRACE(fault.name);
        YoutubeEmbedController *embed = showPlayer();
        ASSERT_TRUE(embed);
        QSignalSpy positions(embed, &YoutubeEmbedController::position);
        // A position proves that the player is really running, so the error that follows comes
        // from the script and not from a failed start.
        ASSERT_TRUE(test::spinUntil([&] { return !positions.isEmpty(); }));
        QPointer<QQuickItem> first(find("youtubeDesktopPlayer"));

        runInPage(QString::fromUtf8(fault.script));
        ASSERT_TRUE(test::spinUntil([&] { return find("youtubeDesktopError")->isVisible(); }));
        EXPECT_EQ(textOf("youtubeDesktopErrorMessage"), QString::fromUtf8(fault.message));
        // The view goes some turns of the event loop after the error shows, so this is waited for
        // instead of checked at once.
        EXPECT_TRUE(test::spinUntil([&] { return !engineView(); })) << "the failed page's view is let go";

        click(find("youtubeDesktopRetry"));
        // The old player has to be gone first. Only then can the next wait be met by nothing but
        // the new one.
        ASSERT_TRUE(test::spinUntil([&] { return first.isNull(); }));
        ASSERT_TRUE(test::spinUntil([&] { return pageLoaded(); })) << "a new player with a new page";
        EXPECT_FALSE(find("youtubeDesktopError")->isVisible());
    }
}

// A data: address gives the frame an origin of its own. Its script runs while the frame loads, and
// the page posts only from onload, so the frame's message is sent first. Once the page's state has
// arrived, the frame's error has had its chance.
TEST_F(YoutubeWebPlayerTest, AFrameInsideThePageCannotSpeakForThePlayer)
{
    YoutubeEmbedController *embed = showPlayer();
    ASSERT_TRUE(embed);
    QSignalSpy positions(embed, &YoutubeEmbedController::position);
    ASSERT_TRUE(test::spinUntil([&] { return !positions.isEmpty(); }));
    QSignalSpy codes(desktop(), &YoutubeDesktopController::stateCode);

    // A frame of another origin posts an error to the page as the page itself would, and over the channel's
    // transport where it can see one; once it has, the page posts a state of its own.
    runInPage(QStringLiteral(R"(
        function speakFromFrame() {
          var text = JSON.stringify({ type: "error", code: 150 });
          parent.postMessage({ tavoniPlayer: text }, "*");
          if (window.qt && window.qt.webChannelTransport)
            window.qt.webChannelTransport.send(
              JSON.stringify({ type: 6, object: "bridge", method: "post", args: [text], id: 1 }));
        }
        var frame = document.createElement("iframe");
        frame.onload = function () {
          window.postMessage({ tavoniPlayer: JSON.stringify({ type: "state", code: 3 }) }, "*");
        };
        frame.src = "data:text/html," + encodeURIComponent("<script>(" + speakFromFrame + ")();</script>");
        document.body.appendChild(frame);
    )"));

    // The frame's error, had it passed, would end the page before the page's own message.
    const auto pageSpoke = [&] {
        // The player may report states of its own around this time, so code 3 is looked for
        // anywhere in the list and not just at its end.
        return std::any_of(codes.begin(), codes.end(), [](const QList<QVariant> &a) { return a.value(0) == 3; });
    };
    // Either result ends the wait, so an error that did get through is seen at once instead of
    // after the full time.
    test::spinUntil([&] { return pageSpoke() || !desktop()->error().isEmpty(); });
    // Leaves time for an error that took the slower of the two ways out of the frame.
    test::spinUntil([] { return false; }, 300ms);
    EXPECT_EQ(desktop()->error(), QString()) << "the frame's message does not reach the player";
    EXPECT_TRUE(pageSpoke()) << "the page's own does";
}

TEST_F(YoutubeWebPlayerTest, ThePageCanNeitherLeaveNorOpenAWindow)
{
    YoutubeEmbedController *embed = showPlayer();
    ASSERT_TRUE(embed);
    QSignalSpy positions(embed, &YoutubeEmbedController::position);
    ASSERT_TRUE(test::spinUntil([&] { return !positions.isEmpty(); }));
    const qsizetype windows = QGuiApplication::topLevelWindows().size();
    // Both addresses point to the test's own backend, so an attempt to load them would show up
    // among its recorded requests.
    const QString elsewhere = QString::fromStdString(backend.baseUrl()) + QStringLiteral("/elsewhere");
    const QString popup = QString::fromStdString(backend.baseUrl()) + QStringLiteral("/popup");

    runInPage(QStringLiteral("window.open('%1'); location.href = '%2';").arg(popup, elsewhere));
    test::spinUntil([] { return false; }, 500ms);
    // Counted only after the pause, so the three further positions come from a page that has
    // outlived both attempts.
    const int before = int(positions.count());
    ASSERT_TRUE(test::spinUntil([&] { return positions.count() >= before + 3; })) << "the page still plays";

    EXPECT_TRUE(backend.requestsTo("GET", "/elsewhere").empty());
    EXPECT_TRUE(backend.requestsTo("GET", "/popup").empty());
    EXPECT_EQ(QGuiApplication::topLevelWindows().size(), windows);
    // The address is still the page's own and not a data: address, although its document was
    // handed over by the app.
    EXPECT_EQ(engineView()->property("url").toUrl(), youtubePlayerPageUrl(settings.pageOrigin));
    EXPECT_EQ(desktop()->error(), QString());
}

} // namespace
} // namespace tavoni
