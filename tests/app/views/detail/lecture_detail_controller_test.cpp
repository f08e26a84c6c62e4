/*
 * Runs the lecture detail screen's controller on a page of a real router and watches what it does
 * to its neighbours: audio, navigation, pager, side pane, review prompt, chat and tour. Lecture
 * lists, frames, time and the app's lifecycle move when a test moves them, so work put off to the
 * next frame or a later second can be checked before and after. A typical test opens a location,
 * shows a list, waits until the content is ready and then acts. Closing the screen has effects of
 * its own, so the fixture destroys it while its neighbours still exist.
 */
#include "app/models/sample_lecture_id.h"
#include "app/navigation/app_lifecycle.h"
#include "app/providers/audio/audio_notifier.h"
#include "app/providers/audio/audio_providers.h"
#include "app/providers/detail_entry/detail_task_lookup.h"
#include "app/providers/detail_entry/lecture_open_recorders.h"
#include "app/providers/layout/pane_notifiers.h"
#include "app/providers/navigation_state.h"
#include "app/providers/playback/youtube_playback.h"
#include "app/services/chat/chat_services.h"
#include "app/services/telemetry/review_prompt.h"
#include "app/views/detail/entry/detail_route_controller.h"
#include "app/views/detail/lecture_detail_controller.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "tests/app/providers/hand_lecture_list.h"
#include "tests/app/services/audio/fake_audio_player.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/doubles/manual_app_lifecycle.h"
#include "tests/doubles/manual_frame_scheduler.h"
#include "tests/support/event_loop.h"
#include "tests/support/recording_chat_services.h"

#include <gtest/gtest.h>

#include <QQmlContext>
#include <QSignalSpy>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

const QString lecture = QStringLiteral("L1");

// Every card has the same id as the location the tests open, so showing a new card updates the
// open lecture. The status and the source type are what the tests vary.
Lecture card(const char *status, const char *sourceType = "audio")
{
    Lecture made;
    made.id = lecture;
    made.title = QStringLiteral("세포 분열");
    made.status = QString::fromLatin1(status);
    made.sourceType = QString::fromLatin1(sourceType);
    made.createdAt = time::Instant::fromSeconds(1760000000);
    return made;
}

// Asks nobody. It notes the materials and calls confirm() at once, so a test can tell that the
// screen came to ask from whether its last check would have let the prompt appear.
class RecordingReviews final : public ReviewPromptService
{
public:
    QCoro::Task<void> maybeAsk(ReviewPromptMaterials materials, std::function<bool()> confirm) override
    {
        asked.append(materials);
        confirmed.append(confirm());
        co_return;
    }
    QList<ReviewPromptMaterials> asked;
    QList<bool> confirmed;
};

// The routes carry an empty page because the router is used here for its locations and page
// objects; the controller under test is loaded separately and is given router.top().
router::RouterConfig detailRoutes()
{
    router::RouterConfig config;
    const QUrl page(QStringLiteral("data:text/plain,"));
    config.routes = { { QStringLiteral("/dashboard"), QStringLiteral("dashboard"), page },
        { QStringLiteral("/detail/:lectureId"), QStringLiteral("detail"), page },
        { QStringLiteral("/recording"), QStringLiteral("recording"), page } };
    config.initialLocation = QStringLiteral("/dashboard");
    config.homeLocation = QStringLiteral("/dashboard");
    return config;
}

// Made before the window's container, so what the run borrows outlives it.
struct Neighbours
{
    test::FakeAudioPlayers players;
    test::HandLectureList list;
    ManualFrameScheduler frames;
    ManualAppLifecycle lifecycle;
    RecordingReviews reviews;
    test::RecordingChatServices chats;
    // The ids whose audio file was asked for, in order. An empty list means that the screen has
    // not begun to load audio.
    QStringList audioResolved;
    // The lambda is a coroutine that uses its captured `this`, and the capture lives in the lambda
    // and not in the coroutine's frame. It is kept as a member and lent out by reference, so it is
    // still there if a call is suspended.
    AudioFileResolver resolve = [this](QString taskId) -> QCoro::Task<std::optional<QString>> {
        audioResolved.append(taskId);
        // A file kept on the device: the audio loads without the server.
        co_return QStringLiteral("/audio/") + taskId + QStringLiteral(".m4a");
    };
    router::Router router { detailRoutes() };
    QStringList viewed;
    QStringList accessed;
    LectureOpenRecorder recordView = [this](const QString &lectureId) { viewed.append(lectureId); };
    LectureOpenRecorder markAccess = [this](const QString &lectureId) { accessed.append(lectureId); };
};

// Most services are lent with borrowing(), so the container does not own them, and the lambdas
// hold `n` by reference. `n` must therefore stay in place and outlive the container.
state::Overrides detailOverrides(Neighbours &n)
{
    state::Overrides overrides;
    n.players.addWithAudioTo(overrides);
    n.list.addTo(overrides)
        .with(
            frameSchedulerProvider, [&n](state::Ref &) { return state::Service<FrameScheduler>::borrowing(&n.frames); })
        .with(appLifecycleProvider,
            [&n](state::Ref &) { return state::Service<AppLifecycleSource>::borrowing(&n.lifecycle); })
        .with(reviewPromptServiceProvider,
            [&n](state::Ref &) { return state::Service<ReviewPromptService>::borrowing(&n.reviews); })
        .with(chatServicesProvider, [&n](state::Ref &) { return state::Service<ChatServices>::borrowing(&n.chats); })
        .with(audioFileResolverProvider,
            [&n](state::Ref &) { return state::Service<AudioFileResolver>::borrowing(&n.resolve); })
        .with(detailPaneProvider,
            [](state::Ref &) {
                // Starts at 360 wide and not folded. Without preferences, folding in one test
                // leaves nothing behind for the next.
                return new DetailPaneNotifier({ 360, false }, nullptr);
            })
        .with(detailTaskLookupProvider,
            [&n](state::Ref &ref, const QString &id) { return makeDetailTaskLookup(ref, n.list.auth, id); })
        .with(lectureViewRecorderProvider,
            [&n](state::Ref &) { return state::Service<LectureOpenRecorder>::borrowing(&n.recordView); })
        .with(lectureAccessMarkerProvider,
            [&n](state::Ref &) { return state::Service<LectureOpenRecorder>::borrowing(&n.markAccess); });
    return overrides;
}

// The lecture screen's state on a page of a real router, over hand-made lecture lists, hand-drawn frames, a
// lifecycle and time moved by hand, and recording chat and review services.
class LectureDetailControllerTest : public Neighbours, public test::WidgetWindow
{
protected:
    // *this is passed as its Neighbours base, which is complete by now because it is listed before
    // WidgetWindow. With the bases the other way round the overrides would refer to members that
    // do not exist yet.
    LectureDetailControllerTest()
        : test::WidgetWindow(detailOverrides(*this))
    {
        // The fixture holds this listener for the whole test, so the audio stays in use apart from
        // the screen. pauses() needs a player as soon as the page is open, before any lecture is
        // shown.
        audio = container.listen(audioProvider);
    }
    // The screen pauses the audio and clears jumps when it is destroyed, so it must go before the
    // container and the neighbours it reaches for. Deleting a null pointer does nothing, which
    // covers tests that destroyed the screen themselves or never opened one.
    ~LectureDetailControllerTest() override { destroyScreen(); }

    /// Opens `location` on the router and the screen's state on that page, `width` wide.
    void open(const QString &location, double width = 480, const QVariant &extra = QVariant())
    {
        // The page is pushed and published as testRoute before the QML is loaded, because the
        // controller's `route` is bound to that name as it is created.
        router.pushPage(location, extra);
        engine.rootContext()->setContextProperty(QStringLiteral("testRoute"), router.top());
        ASSERT_TRUE(load(QStringLiteral(R"(
            LectureDetailController {
                objectName: "detail"; route: testRoute; viewportWidth: %1; viewportHeight: 800
            }
        )")
                             .arg(width)
                             .toUtf8(),
            QSize(int(width), 800)));
        detail = qobject_cast<LectureDetailController *>(find("detail"));
        // A failed ASSERT here leaves this helper and not the test, which goes on with `detail`
        // still null.
        ASSERT_TRUE(detail);
    }
    void show(QList<Lecture> cards) { list.show(std::move(cards)); }
    void destroyScreen()
    {
        delete detail;
        detail = nullptr;
    }
    NavigationNotifier *navigation() { return container.read(navigationProvider); }
    LectureViewState view() { return navigation()->state().forLecture(lecture); }
    test::FakeAudioPlayer &player() { return *players.last(); }
    // A running total. Opening a page may already have paused, so tests take the count beforehand
    // and compare the difference.
    qsizetype pauses() { return player().calls().count(QStringLiteral("pause")); }

    state::Listener<AudioNotifier> audio;
    LectureDetailController *detail = nullptr;
};

TEST_F(LectureDetailControllerTest, TheRouteShowsTheLectureAndRecordsItsOpeningOnceAfterItWasDrawn)
{
    // Found in the first list: the server is not asked.
    show({ card("completed") });
    router.pushPage(QStringLiteral("/detail/L1"));
    engine.rootContext()->setContextProperty(QStringLiteral("testRoute"), router.top());
    ASSERT_TRUE(load("DetailRouteController { objectName: 'entry'; route: testRoute }"));
    auto *entry = qobject_cast<DetailRouteController *>(find("entry"));
    ASSERT_TRUE(entry);
    ASSERT_TRUE(test::spinUntil([&] { return entry->page() == DetailPage::lecture; }));
    EXPECT_TRUE(viewed.isEmpty()) << "not before the screen was drawn";
    // Runs the work that waits for a frame. Recording the opening is such work: the page being
    // ready is not enough.
    frames.pump();
    EXPECT_EQ(viewed, QStringList { lecture });
    EXPECT_EQ(accessed, QStringList { lecture });

    // The same card in a new list rebuilds the page, and the frame after it would record a second
    // opening if the page did not remember the first.
    show({ card("completed") });
    test::drainEvents();
    frames.pump();
    EXPECT_EQ(viewed.size(), 1) << "once per page, however often it is rebuilt";
}

TEST_F(LectureDetailControllerTest, ARouteIdThatLeavesItsSegmentIsNotFoundWithoutALookup)
{
    // The escapes decode to two dots, which as a path segment mean the parent. Such an id is
    // turned away at once, so the page is read without waiting, and no list has been shown that
    // could have answered.
    router.pushPage(QStringLiteral("/detail/%2E%2E"));
    engine.rootContext()->setContextProperty(QStringLiteral("testRoute"), router.top());
    ASSERT_TRUE(load("DetailRouteController { objectName: 'entry'; route: testRoute }"));
    auto *entry = qobject_cast<DetailRouteController *>(find("entry"));
    EXPECT_EQ(entry->lectureId(), QStringLiteral(".."));
    EXPECT_EQ(entry->page(), DetailPage::notFound);
    frames.pump();
    EXPECT_TRUE(viewed.isEmpty());
}

TEST_F(LectureDetailControllerTest, TheRoutesChatOpensOnTheChatPageAndItsTitlesJumpInTheNotes)
{
    // `chat` has no value and `subtopic` is a percent-encoded title. Both are honoured: the pager
    // starts on the chat page, and the jump then brings the reading side forward.
    open(QStringLiteral("/detail/L1?chat=&subtopic=%EA%B0%84%EA%B8%B0"));
    EXPECT_EQ(detail->pager()->initialPage(), int(PhonePill::chat))
        << "a chat present but empty still opens the chat page";
    // The chat and the jump are not looked at until the pending events have run, since the screen
    // does this work after it is made.
    test::drainEvents();
    EXPECT_EQ(chats.opened, (QList<QStringList> { { lecture, QString() } }));
    const std::optional<NoteJumpRequest> &jump = container.read(noteJumpProvider)->state();
    ASSERT_TRUE(jump);
    // The location names no major title, and it stays absent and does not become an empty string.
    EXPECT_FALSE(jump->majorTitle);
    EXPECT_EQ(jump->subtopicTitle, QStringLiteral("간기"));
    EXPECT_EQ(view().readTab, ReadTab::notes) << "the screen's note-jump listener selects the notes";
    EXPECT_FALSE(view().onStudy);
}

TEST_F(LectureDetailControllerTest, AProcessingLectureLoadsNoAudioAndAsksNoReviewUntilItIsCompleted)
{
    open(QStringLiteral("/detail/L1"));
    show({ card("processing") });
    ASSERT_TRUE(test::spinUntil([&] { return detail->content() == DetailContent::ready; }));
    // Twice the five seconds of the review delay, so a timer started for a lecture still in
    // progress would have run out.
    list.time.advance(10s);
    test::drainEvents();
    EXPECT_TRUE(audioResolved.isEmpty());
    EXPECT_TRUE(reviews.asked.isEmpty());

    show({ card("completed") });
    ASSERT_TRUE(test::spinUntil([&] { return audioResolved == QStringList { lecture }; }));
    // The wait counts from the moment the lecture was found completed: 4.9 seconds are too few,
    // and 0.2 more make 5.1. The ten seconds spent processing do not count towards it.
    list.time.advance(4900ms);
    EXPECT_TRUE(reviews.asked.isEmpty()) << "five seconds after it was found completed";
    list.time.advance(200ms);
    ASSERT_TRUE(test::spinUntil([&] { return reviews.asked.size() == 1; }));
    // The lecture itself qualifies, yet confirm() says no, so the two answers come from different
    // conditions.
    EXPECT_TRUE(reviews.asked[0].lectureQualifies);
    EXPECT_FALSE(reviews.confirmed[0]) << "one finished lecture is not enough";

    show({ card("completed") });
    list.time.advance(10s);
    test::drainEvents();
    EXPECT_EQ(reviews.asked.size(), 1) << "one prompt per screen";
}

TEST_F(LectureDetailControllerTest, LeavingTheForegroundEndsTheReviewPromptForThisScreen)
{
    open(QStringLiteral("/detail/L1"));
    show({ card("completed") });
    ASSERT_TRUE(test::spinUntil([&] { return detail->content() == DetailContent::ready; }));
    // Three of the five seconds have passed, so the wait is still running when the app goes
    // inactive.
    list.time.advance(3s);
    lifecycle.set(AppLifecycleState::inactive);
    lifecycle.set(AppLifecycleState::resumed);
    list.time.advance(10s);
    // Neither coming back nor a new list starts the wait again, though each is followed by more
    // than enough time.
    show({ card("completed") });
    list.time.advance(10s);
    test::drainEvents();
    EXPECT_TRUE(reviews.asked.isEmpty());
}

TEST_F(LectureDetailControllerTest, AVideoLecturePausesTheAudioOnceAndRegistersItsPositionAfterTheFrame)
{
    open(QStringLiteral("/detail/L1"));
    // Taken after opening, so the difference below is the pause caused by the video lecture and by
    // nothing earlier.
    const qsizetype before = pauses();
    show({ card("completed", "youtube") });
    ASSERT_TRUE(test::spinUntil([&] { return detail->content() == DetailContent::ready; }));
    EXPECT_EQ(pauses(), before + 1);
    // Registration waits for the frame, while the pause happens at once. Before it there is no
    // position at all, which differs from the 0.0 registered afterwards.
    EXPECT_FALSE(container.read(youtubePlaybackProvider)->positionOf(lecture));
    frames.pump();
    EXPECT_EQ(container.read(youtubePlaybackProvider)->positionOf(lecture), 0.0);

    show({ card("completed", "youtube") });
    test::drainEvents();
    EXPECT_EQ(pauses(), before + 1) << "once per screen";
    EXPECT_TRUE(audioResolved.isEmpty()) << "a video lecture loads no audio";
}

TEST_F(LectureDetailControllerTest, ClosingPausesTheAudioAndDropsThisLecturesJumps)
{
    open(QStringLiteral("/detail/L1"));
    show({ card("completed") });
    ASSERT_TRUE(test::spinUntil([&] { return detail->content() == DetailContent::ready; }));
    // One jump belongs to the open lecture and the other to L2. Closing must look at whose jump it
    // is, because clearing both would lose a jump meant for another screen.
    container.read(sectionJumpProvider)->request(lecture, SectionJumpTab::notes, 10, 10, 1, 1);
    container.read(noteJumpProvider)->jumpTo(QStringLiteral("L2"), QStringLiteral("다른 강의"), std::nullopt);
    const qsizetype before = pauses();
    destroyScreen();
    EXPECT_EQ(pauses(), before + 1);
    EXPECT_FALSE(container.read(sectionJumpProvider)->state());
    EXPECT_TRUE(container.read(noteJumpProvider)->state()) << "another lecture's jump stays";
}

TEST_F(LectureDetailControllerTest, ThePagerAndTheNavigationFollowEachOtherWithoutFeedingBack)
{
    open(QStringLiteral("/detail/L1"));
    show({ card("completed") });
    ASSERT_TRUE(test::spinUntil([&] { return detail->content() == DetailContent::ready; }));
    QSignalSpy requested(detail->pager(), &DetailPager::pageRequested);
    QSignalSpy pillMoves(detail->pager(), &DetailPager::pillChanged);
    // No view is attached to the pager here, so the test itself reports the position, the page
    // reached and the end of an animation.
    detail->pager()->setPosition(0);

    // A swipe to the notes page selects the notes.
    detail->pager()->reported(int(PhonePill::notes));
    EXPECT_EQ(view().readTab, ReadTab::notes);
    EXPECT_EQ(detail->pager()->pill(), PhonePill::notes);
    EXPECT_EQ(pillMoves.size(), 1) << "the pill bar hears of it";

    // The navigation moving elsewhere glides the pager there; pages passed on the way change nothing.
    detail->pager()->setPosition(2);
    navigation()->selectRead(lecture, ReadTab::glance);
    ASSERT_EQ(requested.size(), 2) << "the swipe's own change found the pager already there";
    EXPECT_EQ(requested.last(), (QList<QVariant> { int(PhonePill::glance), true }));
    // A glide from the notes to the glance passes the key points. Taking that page for a swipe
    // would select it and pull the navigation away from where it was sent.
    detail->pager()->reported(int(PhonePill::keyPoints));
    EXPECT_EQ(view().readTab, ReadTab::glance) << "ignored while the screen moves the pager";
    // From here on reported pages count as swipes again, so a view must announce the end of each
    // move it was asked for.
    detail->pager()->animationEnded();
    detail->pager()->setPosition(0);

    // The chat pill while audio plays: the chat page, the audio paused; a reading pill does not play it again.
    player().emitPlaying(true);
    const qsizetype before = pauses();
    navigation()->selectStudy(lecture, StudySubTab::chat);
    detail->pager()->pillPressed(int(PhonePill::chat));
    // The navigation change and the press both lead to the chat, yet they make a single pause.
    EXPECT_EQ(pauses(), before + 1);
    EXPECT_EQ(requested.last(), (QList<QVariant> { int(PhonePill::chat), true }));
    detail->pager()->pillPressed(int(PhonePill::notes));
    EXPECT_FALSE(player().calls().contains(QStringLiteral("play")));
}

TEST_F(LectureDetailControllerTest, ThePastChatsOpenOnTheChatReloadTheListAndCloseForTheQuiz)
{
    open(QStringLiteral("/detail/L1"));
    show({ card("completed") });
    ASSERT_TRUE(test::spinUntil([&] { return detail->content() == DetailContent::ready; }));
    // Starting from the quiz shows that opening the panel itself turns the study side to the chat.
    navigation()->selectStudy(lecture, StudySubTab::quiz);
    detail->sidePane()->toggleChatPanel();
    EXPECT_TRUE(detail->sidePane()->pastChatsOpen());
    EXPECT_TRUE(detail->sidePane()->chatPanelBuilt());
    EXPECT_EQ(view().studySub, StudySubTab::chat);
    EXPECT_EQ(chats.reloaded, QStringList { lecture });

    navigation()->selectStudy(lecture, StudySubTab::quiz);
    // Both the selection and the pill press are made by hand, as the pill bar would do for one
    // tap. The panel closes but stays built, so opening it again need not make the list anew.
    detail->pager()->pillPressed(int(PhonePill::quiz));
    EXPECT_FALSE(detail->sidePane()->pastChatsOpen());
    EXPECT_TRUE(detail->sidePane()->chatPanelBuilt()) << "the list stays made once opened";
}

// While a quiz is being solved the screen blocks the pop and handles it itself by going back to
// the quiz list. That lifts the block, so it never holds more than one back step for the same
// quiz.
TEST_F(LectureDetailControllerTest, TheBackKeyLeavesASolvedQuizForTheListFirst)
{
    open(QStringLiteral("/detail/L1"));
    show({ card("completed") });
    ASSERT_TRUE(test::spinUntil([&] { return detail->content() == DetailContent::ready; }));
    navigation()->selectStudy(lecture, StudySubTab::quiz);
    navigation()->setQuizState(lecture, QuizViewState::solving);
    EXPECT_TRUE(detail->blocksPop());
    detail->popBlocked();
    EXPECT_EQ(view().quizState, QuizViewState::list);
    EXPECT_FALSE(detail->blocksPop()) << "the next back leaves";
}

// The return value tells whether the key was used. It is false under a dialog and on a phone
// layout, so the key event can go on to others.
TEST_F(LectureDetailControllerTest, ThePaneShortcutActsOnlyOnAWideScreenInFront)
{
    open(QStringLiteral("/detail/L1"), 1280);
    show({ card("completed") });
    ASSERT_TRUE(test::spinUntil([&] { return detail->content() == DetailContent::ready; }));
    DetailPaneNotifier *pane = container.read(detailPaneProvider);
    navigation()->selectStudy(lecture, StudySubTab::chat);
    // Lets work waiting for a frame finish first, so that the spy below counts the shortcut's own
    // changes.
    frames.pump();
    ASSERT_EQ(detail->layout().shape, DetailShape::wideOpen);

    QSignalSpy paneMoves(detail->sidePane(), &DetailSidePane::changed);
    EXPECT_TRUE(detail->sidePane()->shortcut());
    EXPECT_TRUE(pane->userCollapsed());
    EXPECT_FALSE(detail->sidePane()->open());
    EXPECT_EQ(paneMoves.size(), 1) << "the header's fold button hears of it";
    EXPECT_EQ(detail->layout().shape, DetailShape::wideCollapsed);
    // Folding hides the pane with the study side in it, so the selection moves back to the reading
    // side. Otherwise the state would name a side that is not on screen.
    EXPECT_FALSE(view().onStudy) << "a shown study side turns to the reading side first";
    // The second use unfolds the pane again, so the shortcut also works while the layout is
    // collapsed.
    EXPECT_TRUE(detail->sidePane()->shortcut());
    EXPECT_FALSE(pane->userCollapsed());

    // The returned value identifies this dialog and has to be given back to endDialog(), after
    // which the page is in front again.
    const int cover = router.beginDialog();
    EXPECT_FALSE(detail->sidePane()->shortcut()) << "under a dialog the key passes on";
    router.endDialog(cover);

    // 480 is far below the width a wide layout needs, and the layout follows as soon as the width
    // is set.
    detail->setViewportWidth(480);
    EXPECT_EQ(detail->layout().shape, DetailShape::phone);
    EXPECT_FALSE(detail->sidePane()->shortcut()) << "nothing to fold on a phone layout";
}

// Asking for the study side undoes the user's fold, because the chat has no other place on a wide
// screen. The pane's state is written in the next frame and not while the navigation is still
// announcing its change.
TEST_F(LectureDetailControllerTest, ACollapsedPaneReopensAfterTheFrameWhenTheStudySideIsAskedFor)
{
    open(QStringLiteral("/detail/L1"), 1280);
    show({ card("completed") });
    ASSERT_TRUE(test::spinUntil([&] { return detail->content() == DetailContent::ready; }));
    DetailPaneNotifier *pane = container.read(detailPaneProvider);
    detail->sidePane()->setCollapsed(true);
    ASSERT_EQ(detail->layout().shape, DetailShape::wideCollapsed);

    navigation()->selectStudy(lecture, StudySubTab::chat);
    EXPECT_TRUE(pane->userCollapsed()) << "not during the change";
    frames.pump();
    EXPECT_FALSE(pane->userCollapsed());
    EXPECT_EQ(detail->layout().shape, DetailShape::wideOpen);
}

TEST_F(LectureDetailControllerTest, TurningIntoAPhoneBringsThePagerBackOnTheQuizAndPausesAfterTheFrame)
{
    open(QStringLiteral("/detail/L1"), 1280);
    show({ card("completed") });
    ASSERT_TRUE(test::spinUntil([&] { return detail->content() == DetailContent::ready; }));
    navigation()->selectStudy(lecture, StudySubTab::quiz);
    frames.pump();
    QSignalSpy requested(detail->pager(), &DetailPager::pageRequested);
    const qsizetype before = pauses();
    // The pager was not in use while the screen was wide and has to be told its page. The request
    // follows at once, while the pause waits for the frame.
    detail->setViewportWidth(480);
    ASSERT_EQ(requested.size(), 1);
    // The false marks a move without a glide, unlike the true that accompanies selections in the
    // pager test.
    EXPECT_EQ(requested[0], (QList<QVariant> { int(PhonePill::quiz), false }));
    EXPECT_EQ(pauses(), before);
    frames.pump();
    EXPECT_EQ(pauses(), before + 1);
}

TEST_F(LectureDetailControllerTest, TheTourRunsOnlyOnTheSampleLectureAndFloatsOnAWideScreen)
{
    // The request travels as the page's extra value, so it belongs to this one opening and not to
    // the lecture.
    const IntroTourRequest tour { { IntroTourExit::record }, 0 };
    open(QStringLiteral("/detail/%1").arg(kSampleLectureId), 1280, QVariant::fromValue(tour));
    EXPECT_TRUE(detail->tour()->on());
    EXPECT_TRUE(detail->tour()->floats());
    EXPECT_EQ(detail->tour()->placement(), IntroTourPlacement::floating);
    EXPECT_EQ(detail->tour()->reserve(), 0) << "not measured yet";
    detail->tour()->setCardHeight(150);
    // The space kept free is the card's height plus fixed gaps: 20 + 150 + 8 = 178. It is 0 before
    // the card is measured and again once the tour is closed, so no empty strip stays behind.
    EXPECT_EQ(detail->tour()->reserve(), 20 + 150 + 8);
    detail->tour()->close();
    EXPECT_FALSE(detail->tour()->on());
    EXPECT_EQ(detail->tour()->reserve(), 0);
}

TEST_F(LectureDetailControllerTest, ATourRequestForAnotherLectureShowsNoTour)
{
    // The width would let a card float, so it is the lecture's id, which is not the sample's, that
    // keeps the tour off.
    open(QStringLiteral("/detail/L1"), 1280, QVariant::fromValue(IntroTourRequest {}));
    EXPECT_FALSE(detail->tour()->on());
    EXPECT_FALSE(detail->tour()->floats());
}

} // namespace
} // namespace tavoni
