/*
 * Checks what becomes of a request to play a video lecture from a given second, on phone and wide
 * layouts. ring() sends the request for the lecture, and the slot controller then holds it until
 * the video is shown or drops it. The outcome is read back through position(), the playback
 * position that the player page reports and the screen shares. The lecture card and overrides are
 * changed before open(), since the screen is built from them.
 */
#include "app/providers/playback/youtube_playback.h"
#include "app/views/detail/player/player_scroll_control.h"
#include "app/views/detail/video/youtube_slot_controller.h"
#include "app/widgets/video/youtube_player_settings.h"
#include "tests/app/views/detail/detail_screen_fixture.h"
#include "tests/fakebackend/fake_video_player_api.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

// A video lecture's screen on the real web engine, its player page loading the stand-in of the service's player
// script from the fake backend. Its results are the sample's.
class LectureDetailVideoTest : public test::LectureDetailScreenTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below use its server. The overrides are
        // only stored here and run later, so the address is captured by value and outlives this
        // method.
        LectureDetailScreenTest::SetUp();
        fakebackend::serveFakeVideoPlayerApi(server->backend);
        card.sourceType = QStringLiteral("youtube");
        card.sourceUrl = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
        const QString base = QString::fromStdString(server->backend.baseUrl());
        moreOverrides = [base](state::Overrides &overrides) {
            overrides.with(youtubePlayerSettingsProvider, [base](state::Ref &) {
                return new state::Service<YoutubePlayerSettings>(
                    std::make_unique<YoutubePlayerSettings>(YoutubePlayerSettings {
                        QUrl(base), QUrl(base + QString::fromUtf8(fakebackend::fakeVideoPlayerApiPath)), true }));
            });
        };
    }

    YoutubeSlotController *slot() { return detail->youtube(); }
    std::optional<double> position() { return ui->container.read(youtubePlaybackProvider)->positionOf(card.id); }
    void ring(double seconds) { ui->container.read(youtubeSeekBellProvider, card.id)->ring(seconds); }
    // The player's page is up and reports positions that reach the lecture's shared position.
    bool playerRuns()
    {
        // The player item may not exist yet while a caller is spinning, so null simply means not
        // running. Ready without a reported position is not enough either, as the tests measure
        // seeks by that position.
        QQuickItem *player = ui->find("youtubeDesktopPlayer");
        return player && player->property("controller").value<QObject *>()->property("ready").toBool()
            && position().has_value();
    }
    // The web view paints a moment after its page reports: a picture for a person, nothing the test relies on.
    void settleForScreenshot()
    {
        // The condition is never true, so the event loop runs for the full 700 ms. Runs that save
        // no pictures skip the wait.
        if (qEnvironmentVariableIsSet("TAVONI_SCREENSHOT_DIR"))
            test::spinUntil([] { return false; }, 700ms);
    }
    // Waits a while and says whether the video ever reached `seconds` meanwhile.
    bool reachesWithin(double seconds, std::chrono::milliseconds limit)
    {
        // Returns as soon as the position is reached; false means the whole limit has passed. A
        // position not yet reported counts as 0, so this only tells something for seconds above 0.
        return test::spinUntil([&] { return position().value_or(0) >= seconds; }, limit);
    }
};

TEST_F(LectureDetailVideoTest, OnAPhonePlayFromHereUnfoldsAHalfHiddenSlotAndSeeksOnceItIsFullyShown)
{
    before = [this](NavigationNotifier &navigation) { navigation.selectRead(card.id, ReadTab::notes); };
    open(QSize(480, 800));
    ASSERT_TRUE(test::spinUntil([&] { return playerRuns(); }));
    // A 16:9 picture across the 480 pixel wide window: 480 × 9 / 16 = 270.
    EXPECT_EQ(slot()->slotHeight(), 270);
    settleForScreenshot();
    ui->saveScreenshot("detail-phone-video");

    // A finger on the notes pushes the slot of a paused video about half away and stays there.
    ASSERT_TRUE(test::spinUntil(
        [&] { return ui->container.read(youtubePlayStateProvider)->stateOf(card.id) == YoutubePlayState::paused; }));
    const QPoint start(240, 650);
    QPoint at = start;
    QTest::mousePress(&ui->window, Qt::LeftButton, Qt::NoModifier, at);
    // Drags up 5 pixels at a time until at most 140 of the 270 pixels show. The 400 pixel limit,
    // 80 moves, ends the loop if the slot never shrinks, and the checks below then fail. Events
    // are drained after each move so that the loop reads an up-to-date height.
    while (slot()->visibleHeight() > 140 && start.y() - at.y() < 400) {
        at -= QPoint(0, 5);
        QTest::mouseMove(&ui->window, at, 10);
        test::drainEvents();
    }
    ASSERT_LE(slot()->visibleHeight(), 140);
    // The lower bound makes sure the slot is only partly hidden, not folded away, which would be a
    // different case.
    ASSERT_GE(slot()->visibleHeight(), 100);

    // The finger is still down here and is lifted only at the end, so the slot has to unfold
    // during a drag that has not finished.
    ring(42);
    ASSERT_TRUE(test::spinUntil([&] { return slot()->pendingSeek() == 42; })) << "the slot unfolds first";
    EXPECT_LT(position().value_or(0), 42);
    ASSERT_TRUE(test::spinUntil([&] { return slot()->fullyShown(); }));
    EXPECT_TRUE(reachesWithin(42, 5s)) << "then the video goes there";
    // A seek that was carried out must also be cleared, or it could be made a second time.
    EXPECT_EQ(slot()->pendingSeek(), std::nullopt);
    QTest::mouseRelease(&ui->window, Qt::LeftButton, Qt::NoModifier, at);
}

TEST_F(LectureDetailVideoTest, OnThePhonesChatPagePlayFromHereIsDropped)
{
    before = [this](NavigationNotifier &navigation) { navigation.selectStudy(card.id, StudySubTab::chat); };
    open(QSize(480, 800));
    ASSERT_TRUE(test::spinUntil([&] { return pagerOn(PhonePill::chat); }));
    // The request is sent only once the slot counts as folded for the study side; earlier it could
    // still be treated as on a shown page.
    ASSERT_TRUE(test::spinUntil([&] { return slot()->foldReason() == YoutubeFoldReason::studyTab; }));

    ring(42);
    // Proving that nothing happens takes the full second, since there is no event to wait for.
    EXPECT_FALSE(reachesWithin(42, 1s));
    EXPECT_EQ(slot()->pendingSeek(), std::nullopt) << "dropped, not kept for later";
}

TEST_F(LectureDetailVideoTest, OnAWideScreenPlayFromHereOpensACollapsedPaneThenSeeks)
{
    // Collapsing the pane before the screen is made lets it start in the collapsed layout, which
    // the check after open() confirms.
    before = [this](NavigationNotifier &) { pane()->setUserCollapsed(true); };
    open(QSize(1280, 800));
    ASSERT_EQ(detail->layout().shape, DetailShape::wideCollapsed);

    ring(30);
    EXPECT_TRUE(test::spinUntil([&] { return detail->layout().shape == DetailShape::wideOpen; }));
    EXPECT_FALSE(pane()->userCollapsed());
    // The limit has to cover the pane opening and the web player starting as well as the seek
    // itself, hence more than the 5 seconds used on the phone.
    EXPECT_TRUE(reachesWithin(30, 10s)) << "once the pane has opened and its player runs";
    settleForScreenshot();
    ui->saveScreenshot("detail-wide-video");
}

TEST_F(LectureDetailVideoTest, AVideoThatMayNotBeEmbeddedShowsTheFallbackPanel)
{
    // Only this flag changes; the card keeps its YouTube address, so the flag alone must lead to
    // the panel.
    card.sourceEmbeddable = false;
    open(QSize(480, 800));
    ASSERT_TRUE(test::spinUntil([&] {
        QQuickItem *fallback = ui->find("youtubeFallback");
        return fallback && fallback->isVisible();
    }));
    // The web player must not be made at all here; a hidden one would still be found.
    EXPECT_EQ(ui->find("youtubeDesktopPlayer"), nullptr);
    ui->saveScreenshot("detail-phone-video-fallback");
}

} // namespace
} // namespace tavoni
