/*
 * Drives the lecture detail screen in a test window, at phone and wide sizes, and checks what
 * swipes, clicks, keys and resizes do to it. Each test first fills in what the screen will start
 * from (the hooks run on navigation and overrides, the scripted player, the starting width) and
 * only then calls open(). After that it acts on the window and reads the outcome both from the
 * shared notifiers and from the drawn items. Notifier values that change within the call are
 * checked directly, while scrolling, layout and loading are waited for with spinUntil.
 */
#include "tests/app/views/detail/detail_screen_fixture.h"

#include "app/providers/audio/audio_providers.h"
#include "app/widgets/reading/wide_reading_scope.h"

#include <gtest/gtest.h>

#include <QTest>

namespace tavoni {
namespace {

using test::LectureDetailScreenTest;

TEST_F(LectureDetailScreenTest, OnAPhoneSwipesAndPillsMoveBetweenPagesAndTheNavigation)
{
    // Starting on the key points matters for the swipe below, which has to land on the page right
    // after it.
    before = [](NavigationNotifier &navigation) { navigation.selectRead(kSampleLectureId, ReadTab::keyPoints); };
    open(QSize(480, 800));
    ASSERT_TRUE(test::spinUntil([&] { return pagerOn(PhonePill::keyPoints); }));
    ui->saveScreenshot("detail-phone-key-points");

    // A swipe to the next page shows the notes: its pill and its tab.
    QQuickItem *pager = ui->find("phonePager");
    // The mouse events go to the window, so the pager's middle is turned into scene coordinates
    // first.
    const QPoint middle = pager->mapToScene(QPointF(pager->width() / 2, pager->height() / 2)).toPoint();
    QTest::mousePress(&ui->window, Qt::LeftButton, Qt::NoModifier, middle);
    // Thirty small moves of 10 pixels, then a release 300 pixels left of the press: well over half
    // of the 480 pixel page, and spread over time as a finger's drag would be.
    for (int moved = 0; moved < 300; moved += 10)
        QTest::mouseMove(&ui->window, middle - QPoint(moved, 0), 5);
    QTest::mouseRelease(&ui->window, Qt::LeftButton, Qt::NoModifier, middle - QPoint(300, 0), 5);
    ASSERT_TRUE(test::spinUntil([&] { return view().readTab == ReadTab::notes; }));
    EXPECT_EQ(detail->pager()->pill(), PhonePill::notes);
    // The tab and pill change before the pager has come to rest, so its position is waited for
    // separately.
    EXPECT_TRUE(test::spinUntil([&] { return pagerOn(PhonePill::notes); }));

    // The selected notes pill again asks the notes back to the top, once; another pill only switches.
    TabTopNotifier *tabTop = ui->container.read(tabTopProvider);
    // The count is compared with its value just before the click, so requests made earlier, while
    // opening or swiping, do not matter.
    const int nonce = tabTop->nonce();
    ui->click(pill(PhonePill::notes));
    EXPECT_EQ(tabTop->nonce(), nonce + 1);
    EXPECT_EQ(tabTop->tab(), TabTopTarget::notes);
    ui->click(pill(PhonePill::script));
    // Still one above the starting count: switching to the script page asked nothing to scroll to
    // the top.
    EXPECT_EQ(tabTop->nonce(), nonce + 1);
    EXPECT_EQ(view().readTab, ReadTab::script);
    EXPECT_TRUE(test::spinUntil([&] { return pagerOn(PhonePill::script); }));

    // The chat pill while the audio plays: the chat page, the audio paused.
    players.last()->emitPlaying(true);
    // Pauses are counted after playback has begun, so that exactly one more can be put down to the
    // chat pill.
    const qsizetype pauses = players.last()->calls().count(QStringLiteral("pause"));
    ui->click(pill(PhonePill::chat));
    EXPECT_TRUE(view().onStudy);
    EXPECT_EQ(view().studySub, StudySubTab::chat);
    EXPECT_EQ(players.last()->calls().count(QStringLiteral("pause")), pauses + 1);
    EXPECT_TRUE(test::spinUntil([&] { return pagerOn(PhonePill::chat); }));
}

TEST_F(LectureDetailScreenTest, APhoneLayoutMadeBeforeItHasItsWidthShowsTheHighlightedPillsPage)
{
    // The notes chosen earlier; the screen is made while nothing has given it a width yet, as a router page can be.
    before = [](NavigationNotifier &navigation) { navigation.selectRead(kSampleLectureId, ReadTab::notes); };
    madeWidth = 0;
    open(QSize(420, 800));
    ASSERT_EQ(detail->layout().shape, DetailShape::phone);
    ASSERT_EQ(detail->pager()->pill(), PhonePill::notes);

    // From here the screen follows the window, which the wait for the pager to become 420 wide
    // confirms.
    ui->find("root")->setProperty("screenWidth", -1);
    ASSERT_TRUE(test::spinUntil([&] { return ui->find("phonePager")->width() == 420; }));
    // At width 0 all page offsets are 0, so the pager has to move its content once the width
    // arrives. The notes come after the key points, so an offset left at 0 would show an earlier
    // page under the notes pill.
    EXPECT_TRUE(test::spinUntil([&] { return pagerOn(PhonePill::notes); }))
        << "contentX " << ui->find("phonePager")->property("contentX").toDouble();
    EXPECT_EQ(detail->pager()->pill(), PhonePill::notes);
    ui->saveScreenshot("detail-phone-made-narrow");
}

TEST_F(LectureDetailScreenTest, OnAPhoneALectureWithoutAudioShowsNoPlayerPill)
{
    open(QSize(420, 800));
    ASSERT_EQ(detail->layout().shape, DetailShape::phone);
    ASSERT_EQ(detail->audio()->status().phase, PlayerPhase::none) << "no audio to play";
    QQuickItem *pill = ui->find("playerPill");
    ASSERT_TRUE(pill);
    // The pill item exists even without audio and is only hidden, which is why it must be found
    // first.
    EXPECT_FALSE(pill->isVisible());
}

TEST_F(LectureDetailScreenTest, OnAPhoneALectureWhoseAudioIsReadyShowsThePlayerPill)
{
    using namespace std::chrono_literals;
    // The lecture's audio is a file on the device, which the player opens.
    moreOverrides = [](state::Overrides &overrides) {
        // The resolver answers any request with the same path and without suspending, so the audio
        // is found as soon as it is asked for.
        overrides.with(audioFileResolverProvider, [](state::Ref &) {
            return new state::Service<AudioFileResolver>(
                std::make_unique<AudioFileResolver>([](QString) -> QCoro::Task<std::optional<QString>> {
                    co_return QStringLiteral("/lectures/sample.m4a");
                }));
        });
    };
    // The script is registered before open() because the player is made while the screen opens,
    // and it must already know that opening succeeds with a length of 25 minutes.
    players.onEachMade(
        [](test::FakeAudioPlayer &player) { player.scriptOpen(test::FakeAudioPlayer::OpenAnswer::succeeds(25min)); });
    open(QSize(420, 800));
    ASSERT_EQ(detail->layout().shape, DetailShape::phone);
    ASSERT_TRUE(test::spinUntil([&] { return detail->audio()->status().phase == PlayerPhase::ready; }));
    QQuickItem *pill = ui->find("playerPill");
    ASSERT_TRUE(pill);
    // Visible alone is not enough: the width check waits until the pill has been laid out at a
    // usable size.
    EXPECT_TRUE(test::spinUntil([&] { return pill->isVisible() && pill->width() > 100; }));
    ui->saveScreenshot("detail-phone-player-pill");
}

TEST_F(LectureDetailScreenTest, TheRoutesPageShowsTheSampleLectureAtOnce)
{
    open(QSize(1280, 800), true);
    EXPECT_EQ(ui->find("detailRoute")->property("page").toInt(), int(DetailPage::lecture));
    EXPECT_TRUE(test::spinUntil([&] { return !ui->findAllVisible("wideChatTabBar").isEmpty(); }));
    // Read only after the tab bar is visible, when the placeholder must have given way to the
    // lecture.
    EXPECT_FALSE(ui->find("detailEntryPending")->isVisible());
    EXPECT_TRUE(test::spinUntil([&] { return recorded.size() == 2; })) << "the view and the access, once drawn";
}

TEST_F(LectureDetailScreenTest, CtrlBackslashFoldsThePaneOnlyOnAWideScreenInFront)
{
    open(QSize(1280, 800));
    ASSERT_EQ(detail->layout().shape, DetailShape::wideOpen);
    ASSERT_TRUE(test::spinUntil([&] { return !ui->findAllVisible("wideChatTabBar").isEmpty(); }));
    ui->saveScreenshot("detail-wide-glance");

    // The study side is shown first so that folding the pane has something to turn away from.
    navigation()->selectStudy(kSampleLectureId, StudySubTab::chat);
    ctrlBackslash();
    EXPECT_TRUE(pane()->userCollapsed());
    EXPECT_FALSE(view().onStudy) << "a shown study side turns to the reading side";
    ctrlBackslash();
    EXPECT_FALSE(pane()->userCollapsed());

    QObject *root = ui->find("root");
    // With the probe on, the root counts the key presses that reach it. The count going 1, 2, 3
    // below shows that the screen left each of those presses unused.
    root->setProperty("probeOn", true);
    const int cover = router.beginDialog();
    ctrlBackslash();
    // The pane is open before each of the three blocked presses, so a press wrongly acted on would
    // show up as a collapsed pane.
    EXPECT_FALSE(pane()->userCollapsed()) << "under a dialog";
    EXPECT_EQ(root->property("heard").toInt(), 1) << "the key passes on";
    // The value from beginDialog() is handed back here. Without it the screen would still count as
    // covered, and the later steps would pass for the wrong reason.
    router.endDialog(cover);

    router.pushPage(QStringLiteral("/recording"));
    ctrlBackslash();
    EXPECT_FALSE(pane()->userCollapsed()) << "under a pushed page";
    EXPECT_EQ(root->property("heard").toInt(), 2);
    router.pop();

    // The same screen is narrowed while open, and the key is pressed only once the layout has
    // become a phone's.
    ui->window.resize(480, 800);
    ASSERT_TRUE(test::spinUntil([&] { return detail->layout().shape == DetailShape::phone; }));
    ctrlBackslash();
    EXPECT_FALSE(pane()->userCollapsed()) << "a phone layout";
    EXPECT_EQ(root->property("heard").toInt(), 3);
}

TEST_F(LectureDetailScreenTest, APhoneShapedWindowCapsTheReadingColumnOnlyFrom600WideAndKeepsItsPages)
{
    open(QSize(480, 800));
    QQuickItem *glance = ui->find("phone_page_glance");
    ASSERT_TRUE(glance);
    const struct
    {
        int width;
        // The order makes the expected cap flip at every step after the first (480 no, 700 yes,
        // 599 no, 600 yes), so a value left over from the previous width cannot pass. The last two
        // pin the limit to exactly 600.
        bool capped;
    } cases[] = { { 480, false }, { 700, true }, { 599, false }, { 600, true } };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.width);
        ui->window.resize(each.width, 800);
        // Width and cap are tested in one condition because they need not settle in the same pass
        // of the event loop.
        EXPECT_TRUE(test::spinUntil([&] {
            return ui->find("phonePager")->width() == each.width
                && WideReadingScope::of(glance)->inside() == each.capped;
        }));
        EXPECT_EQ(detail->layout().shape, DetailShape::phone);
        // Comparing the item's address proves that it is the same page, which keeps whatever state
        // it holds.
        EXPECT_EQ(ui->find("phone_page_glance"), glance) << "the page moved with the pager, not made again";
    }
}

} // namespace
} // namespace tavoni
