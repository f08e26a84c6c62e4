/*
 * Loads the player's QML without a web engine and checks what the user gets instead: a fallback
 * with the link for a source that cannot play in the app, or the desktop player's own error with a
 * retry. It also checks where a slot places its player in a wide reading scope. The fixture swaps
 * the link launcher and the frame scheduler for doubles, so a click leaves a recorded address and
 * frame work waits for the test to pump it. Items are found by object name, and the expected texts
 * are the Korean ones on screen.
 */
#include "app/providers/playback/youtube_playback.h"
#include "app/shell/url_launcher.h"
#include "app/widgets/frame_scheduler.h"
#include "app/widgets/video/youtube_desktop_controller.h"
#include "platform/state/service.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/doubles/manual_frame_scheduler.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"
#include "tests/support/shell_fakes.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace tavoni {
namespace {

// The players on screen in a run without a web engine, as in a build without the web view.
class YoutubePlayerUiTest : public test::WidgetWindow
{
public:
    // The base class is built before launcher and frames, so the lambdas capture this and take the
    // addresses only when a provider is read. No provider may call into the doubles while the base
    // is still being built. Borrowing leaves both owned by the fixture.
    YoutubePlayerUiTest()
        : WidgetWindow(state::Overrides()
                           .with(urlLauncherProvider,
                               [this](state::Ref &) { return state::Service<UrlLauncher>::borrowing(&launcher); })
                           .with(frameSchedulerProvider,
                               [this](state::Ref &) { return state::Service<FrameScheduler>::borrowing(&frames); }))
    {
    }

protected:
    QQuickItem *showPlayer(const char *source)
    {
        // The source is pasted into a QML string as it stands, so it must not contain a quote or a
        // backslash.
        load(QByteArray(R"(
            YoutubeEmbedPlayer {
                objectName: "player"
                anchors.fill: parent
                sourceUrl: ")")
            + source + R"("
            })");
        return find("player");
    }
    QString textOf(const char *name) const
    {
        QQuickItem *item = find(name);
        // A missing item turns into a text that no label has, so the comparison fails with a
        // readable message instead of a null access.
        return item ? item->property("text").toString() : QStringLiteral("(missing)");
    }
    bool shown(const char *name) const
    {
        QQuickItem *item = find(name);
        // False means either that the item is missing or that it or one of its ancestors is
        // hidden. A test that has to tell these apart uses find() as well.
        return item && item->isVisible();
    }

    test::FakeUrlLauncher launcher;
    ManualFrameScheduler frames;
};

TEST_F(YoutubePlayerUiTest, AVideoThatCannotPlayHereOffersItsLinkInstead)
{
    QQuickItem *player = showPlayer("https://vimeo.com/123");
    ASSERT_TRUE(player);
    // The spy has to be in place before the frame is pumped, because the state is sent from that
    // frame. The signal is named by string since the item is known here only as a QQuickItem.
    QSignalSpy states(player, SIGNAL(playState(int)));
    frames.pump();
    EXPECT_EQ(states.count(), 1);
    EXPECT_EQ(states.value(0).value(0).toInt(), int(YoutubePlayState::paused));

    EXPECT_TRUE(shown("youtubeFallback"));
    EXPECT_EQ(find("youtubeFallbackIcon")->property("text").toString().isEmpty(), false);
    EXPECT_EQ(textOf("youtubeFallbackMessage"), QStringLiteral("이 영상은 앱 안에서 볼 수 없어요"));
    EXPECT_EQ(textOf("youtubeFallbackRetry"), QStringLiteral("다시 시도"));
    EXPECT_EQ(textOf("youtubeFallbackOpen"), QStringLiteral("유튜브에서 보기"));
    // The desktop player must not exist at all here, not even hidden.
    EXPECT_EQ(find("youtubeDesktopPlayer"), nullptr);

    click(find("youtubeFallbackOpen"));
    // With no video id to build an address from, the link is opened exactly as it was given.
    EXPECT_EQ(launcher.opened, QList<QUrl> { QUrl(QStringLiteral("https://vimeo.com/123")) });
}

TEST_F(YoutubePlayerUiTest, WithoutAWebEngineThePlayerSaysSoAndRetryMakesANewOne)
{
    showPlayer("https://youtu.be/dQw4w9WgXcQ");
    QQuickItem *first = find("youtubeDesktopPlayer");
    ASSERT_TRUE(first);
    EXPECT_FALSE(shown("youtubeFallback"));
    EXPECT_TRUE(shown("youtubeDesktopError"));
    EXPECT_FALSE(shown("youtubeDesktopLoading"));
    EXPECT_EQ(textOf("youtubeDesktopErrorMessage"), QStringLiteral("영상 재생 구성요소를 사용할 수 없어요."));
    EXPECT_EQ(textOf("youtubeDesktopRetry"), QStringLiteral("다시 시도"));
    EXPECT_EQ(textOf("youtubeDesktopOpen"), QStringLiteral("YouTube에서 보기"));

    click(find("youtubeDesktopOpen"));
    // Here the short link has been turned into the full watch address built from the id.
    EXPECT_EQ(launcher.opened, QList<QUrl> { QUrl(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ")) });

    // The pointer clears itself when the item is destroyed. Draining the events lets a deletion
    // that was put off take place before the check.
    QPointer<QQuickItem> old(first);
    click(find("youtubeDesktopRetry"));
    test::drainEvents();
    EXPECT_TRUE(old.isNull()) << "the failed player is gone";
    QQuickItem *second = find("youtubeDesktopPlayer");
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
}

TEST_F(YoutubePlayerUiTest, InAWideReadingScopeTheSlotCentresItsPlayerAtTheColumnsWidth)
{
    // Both slots have the same size, so the scope is the only thing that can explain a difference
    // between their players.
    ASSERT_TRUE(load(R"(
        WideReadingScope {
            anchors.fill: parent
            YoutubeSlot {
                objectName: "inside"
                width: 1000; height: 200
                Rectangle { objectName: "insidePlayer"; anchors.fill: parent }
            }
        }
        YoutubeSlot {
            objectName: "outside"
            y: 300; width: 1000; height: 200
            Rectangle { objectName: "outsidePlayer"; anchors.fill: parent }
        })",
        QSize(1000, 600)));
    QQuickItem *inside = find("insidePlayer");
    QQuickItem *outside = find("outsidePlayer");
    ASSERT_TRUE(inside && outside);
    EXPECT_EQ(inside->width(), 756);
    // The position is measured inside the slot: 1000 less 756 leaves 244, so the player begins at
    // 122, with the same space on its right.
    EXPECT_EQ(inside->mapToItem(find("inside"), QPointF(0, 0)).x(), (1000 - 756) / 2.0);
    EXPECT_EQ(outside->width(), 1000);
    EXPECT_EQ(outside->mapToItem(find("outside"), QPointF(0, 0)).x(), 0);
}

} // namespace
} // namespace tavoni
