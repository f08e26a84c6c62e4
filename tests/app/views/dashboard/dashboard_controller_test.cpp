/*
 * Checks the dashboard controller and its selection, gates and upkeep against neighbours that are
 * lambdas, each leaving its trace in a shared journal. makeScreen() wires them up; a test then
 * sets the answer fields, feeds lists, taps or frames, lets the posted work run and compares the
 * journal with the expected lines, so the order of calls is checked along with the calls. Time and
 * frames move only when a test moves them. Promises named as gates keep a neighbour's answer open,
 * which lets a test look at the controller in the middle of an operation. The router is a real
 * one, so pages on top can be checked directly.
 */
#include "app/views/dashboard/dashboard_controller.h"
#include "tests/doubles/manual_frame_scheduler.h"

#include "app/models/lecture_status_copy.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/async/next_turn.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QQuickItem>

#include <chrono>
#include <memory>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

template<class T> QCoro::Task<T> settled(async::Future<T> future)
{
    co_return co_await future;
}

// Turns a future into a task, the form in which the fake consent sync awaits its gate.
QCoro::Task<void> settledVoid(async::Future<void> future)
{
    co_await future;
}

router::RouterConfig routes()
{
    router::RouterConfig config;
    // The route name is the first segment of the pattern: "/detail/:lectureId" loses its leading
    // slash and is cut at the next one, which gives "detail".
    for (const char *pattern : { "/dashboard", "/recording", "/detail/:lectureId", "/other" })
        config.routes.append({ QString::fromUtf8(pattern), QString::fromUtf8(pattern).mid(1).section('/', 0, 0), {} });
    config.notFound = { QString(), QStringLiteral("notFound"), {} };
    config.initialLocation = QStringLiteral("/dashboard");
    config.homeLocation = QStringLiteral("/dashboard");
    return config;
}

/// The flows the screen hands work to, as a journal.
class JournalActions final : public DashboardActions
{
public:
    // Keeps a reference, so the journal has to outlive this object; the fixture declares the
    // journal first for that reason.
    explicit JournalActions(QStringList &journal)
        : m_journal(journal)
    {
    }
    QCoro::Task<void> uploadMediaFile(DashboardScope) override { return note(QStringLiteral("uploadMediaFile")); }
    QCoro::Task<void> addYoutubeLink(DashboardScope) override { return note(QStringLiteral("addYoutubeLink")); }
    QCoro::Task<void> uploadPdf(DashboardScope) override { return note(QStringLiteral("uploadPdf")); }
    QCoro::Task<void> openPendingRecording(Lecture l, DashboardScope) override
    {
        // The id goes into the entry so that a test sees which card was handed over, not just that
        // some card was.
        return note(QStringLiteral("openPendingRecording ") + l.id);
    }
    QCoro::Task<void> runFailureAction(Lecture l, DashboardScope) override
    {
        return note(QStringLiteral("runFailureAction ") + l.id);
    }
    QCoro::Task<void> deleteRecoveredRecording(Lecture l, DashboardScope) override
    {
        return note(QStringLiteral("deleteRecoveredRecording ") + l.id);
    }
    QCoro::Task<void> discardFailedUpload(Lecture l, DashboardScope) override
    {
        return note(QStringLiteral("discardFailedUpload ") + l.id);
    }
    QCoro::Task<void> cancelQueuedTask(Lecture l, DashboardScope) override
    {
        return note(QStringLiteral("cancelQueuedTask ") + l.id);
    }
    QCoro::Task<void> renameSelection(DashboardScope) override { return note(QStringLiteral("renameSelection")); }
    QCoro::Task<void> deleteSelection(DashboardScope) override { return note(QStringLiteral("deleteSelection")); }
    QCoro::Task<void> moveSelection(DashboardScope) override { return note(QStringLiteral("moveSelection")); }

private:
    // Takes the text by value because a coroutine keeps its own copy of such a parameter. A QCoro
    // task starts when it is called, so the entry is written even if nobody awaits the result.
    QCoro::Task<void> note(QString what)
    {
        m_journal << what;
        co_return;
    }
    QStringList &m_journal;
};

// The title equals the id, and `age` sets the creation time back from now: 61min makes a lecture
// that was created an hour and a minute ago.
Lecture lecture(const QString &id, const QString &status, std::chrono::minutes age = 0min)
{
    Lecture l;
    l.id = id;
    l.title = id;
    l.status = status;
    l.createdAt = time::clock().now() - age;
    return l;
}

class DashboardControllerTest : public ::testing::Test
{
protected:
    DashboardControllerTest() { screen = std::make_unique<QQuickItem>(); }

    /// The screen with every neighbour journalling into `journal`; answers come from the fields below.
    DashboardController &makeScreen()
    {
        // The lambdas read the fixture's fields when they are called, not here, so a test may
        // change an answer after the screen is made.
        DashboardScreenParts parts;
        parts.signedInUserId = [this] { return userId; };
        parts.recordingSnapshot = [this](QString user) -> QCoro::Task<std::optional<NativeRecordingSnapshot>> {
            // Noted before the failure is thrown, so a failing call still shows in the journal.
            // The sync below does the same.
            journal << QStringLiteral("snapshot ") + user;
            if (snapshotFails)
                throw std::runtime_error("recorder gone");
            co_return snapshot;
        };
        parts.hasActiveUploadWork = [this](QString user) -> QCoro::Task<bool> {
            journal << QStringLiteral("activeWork ") + user;
            // With a gate in place the answer waits for the promise and `activeWork` is ignored;
            // without one the field answers at once.
            if (activeWorkGate)
                co_return co_await activeWorkGate->future();
            co_return activeWork;
        };
        parts.syncLectures = [this](QString user) -> QCoro::Task<void> {
            journal << QStringLiteral("sync ") + user;
            if (syncFails)
                throw std::runtime_error("offline");
            co_return;
        };
        parts.refreshPending = [this] { return refreshPending; };
        parts.refreshLectures = [this]() -> QCoro::Task<void> {
            journal << QStringLiteral("refreshLectures");
            co_return;
        };
        parts.pullToRefresh = [this]() -> QCoro::Task<void> {
            journal << QStringLiteral("pullToRefresh");
            // The entry is already written when this waits, so a test can see that the pull has
            // started and decide itself when it ends.
            co_await pullGate.future();
        };
        parts.prefetchResult = [this](QString id) -> QCoro::Task<void> {
            journal << QStringLiteral("prefetch ") + id;
            co_await prefetchGate.future();
        };
        parts.syncConsent = [this]() -> QCoro::Task<void> {
            journal << QStringLiteral("syncConsent");
            // Stays open until a test resolves `consentGate`; a test that leaves it alone gets a
            // sync that never answers.
            co_await settledVoid(consentGate.future());
        };
        parts.recordAppOpen = [this] { journal << QStringLiteral("recordAppOpen"); };
        parts.hasPendingNavigation = [this] { return pendingNavigation; };
        parts.consumePendingNavigation = [this] { journal << QStringLiteral("consumePendingNavigation"); };
        parts.showUnseenNotices = [this](std::function<QCoro::Task<bool>()>) -> QCoro::Task<void> {
            journal << QStringLiteral("notices");
            co_return;
        };
        parts.tutorialShouldShow = [this]() -> QCoro::Task<bool> {
            journal << QStringLiteral("tutorialShouldShow");
            co_return tutorial;
        };
        parts.startTour
            = [this](IntroTourRequest request, std::function<QCoro::Task<bool>()>) -> QCoro::Task<IntroTourResult> {
            // Noting the number of exits shows which capabilities reached the tour: 4 when both
            // YouTube and PDF are enabled.
            journal << QStringLiteral("tour %1 exits").arg(request.exits.size());
            co_return tourResult;
        };
        parts.youtubeEnabled = [this] { return youtube; };
        parts.pdfEnabled = [this] { return pdf; };
        parts.topLocation = [this] { return router.locationText(); };
        parts.push = [this](QString location) {
            journal << QStringLiteral("push ") + location;
            // Really moves the router, so later questions about the top page see the pushed one.
            router.pushPage(location);
        };
        parts.setCurrentLecture = [this](QString id) { journal << QStringLiteral("current ") + id; };
        parts.showLectures = [this] { journal << QStringLiteral("showLectures"); };
        parts.closeOpenedChat = [this] { journal << QStringLiteral("closeOpenedChat"); };
        parts.clearSearch = [this] { journal << QStringLiteral("clearSearch"); };
        parts.tell = [this](QString message) { journal << QStringLiteral("tell ") + message; };
        parts.snack = [this](QString message) { journal << QStringLiteral("snack ") + message; };
        parts.actions = &actions;
        parts.frames = &frames;
        // `controller` is a plain pointer to the latest screen. A test that makes one screen per
        // row deletes the old controller before making the next, or two of them would write into
        // the same journal.
        controller = new DashboardController(std::move(parts), screen.get());
        // Gives the controller the page on top right now as its own. A test that navigates with
        // go() while keeping the controller has to set the route again.
        controller->setRoute(router.top());
        controller->setWide(true);
        return *controller;
    }

    void showList(QList<Lecture> all, int filteredCount = -1, QString search = {})
    {
        DashboardLists lists;
        lists.hasValue = true;
        lists.loading = false;
        // A negative count stands for "nothing filtered out". The size must be read before `all`
        // is moved from on the next line.
        lists.filteredCount = filteredCount < 0 ? int(all.size()) : filteredCount;
        lists.all = std::move(all);
        lists.searchText = std::move(search);
        controller->setLists(std::move(lists));
    }

    /// Lets the posted turns and the timers that are due run.
    void settle() { time.advance(0us); }

    QStringList takeJournal()
    {
        // Emptying the journal makes the next comparison cover just what happened since this call.
        QStringList taken = journal;
        journal.clear();
        return taken;
    }

    // Declared first, so the manual time is there before the other members are built and goes
    // after them.
    async::ManualTime time;
    router::Router router { routes() };
    ManualFrameScheduler frames;
    QStringList journal;
    JournalActions actions { journal };
    std::unique_ptr<QQuickItem> screen;
    DashboardController *controller = nullptr;

    std::optional<QString> userId = QStringLiteral("user-1");
    std::optional<NativeRecordingSnapshot> snapshot;
    bool snapshotFails = false;
    bool activeWork = false;
    // Empty means that the question is answered immediately from `activeWork`; emplace() holds it
    // open and reset() returns to the field.
    std::optional<async::Promise<bool>> activeWorkGate;
    bool syncFails = false;
    bool refreshPending = false;
    // A resolved promise stays resolved, so a test that needs another wait assigns a fresh one.
    async::Promise<void> prefetchGate;
    async::Promise<void> pullGate;
    async::Promise<void> consentGate;
    bool pendingNavigation = false;
    bool tutorial = false;
    IntroTourResult tourResult;
    bool youtube = true;
    bool pdf = true;
};

// The owner is the part that varies: the jump to the recording depends on whether it matches the
// signed-in user.
NativeRecordingSnapshot liveSnapshotOf(const QString &owner)
{
    NativeRecordingSnapshot live;
    live.sessionId = QStringLiteral("s1");
    live.ownerUserId = owner;
    live.state = QStringLiteral("recording");
    return live;
}

// Each row gets its own controller, because the controller remembers between ticks whether upload
// work was active.
TEST_F(DashboardControllerTest, ATickSyncsOnlyWhenSomethingIsInFlightOrUploadWorkChanged)
{
    struct Row
    {
        const char *name;
        QString status;
        bool hadActive;
        bool active;
        bool refreshPending;
        bool syncs;
    };
    const Row rows[] = {
        { "all settled", "completed", false, false, false, false },
        { "a lecture in flight", "processing", false, false, false, true },
        { "an importing card is in flight too", "importing", false, false, false, true },
        { "upload work running", "completed", false, true, false, true },
        { "upload work just ended", "completed", true, false, false, true },
        { "a refresh left pending", "completed", false, false, true, true },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        makeScreen();
        showList({ lecture(QStringLiteral("a"), row.status) });
        // A first tick with work running gives the controller something to remember. In the "just
        // ended" row the second tick finds no work, and the change from true to false has to cause
        // one more sync.
        if (row.hadActive) {
            activeWork = true;
            test::await(controller->upkeep()->listTick());
        }
        activeWork = row.active;
        refreshPending = row.refreshPending;
        // Drops what the list and the preparing tick have written, since the first tick's sync
        // would otherwise satisfy the check.
        journal.clear();
        test::await(controller->upkeep()->listTick());
        EXPECT_EQ(journal.contains(QStringLiteral("sync user-1")), row.syncs)
            << journal.join(QStringLiteral(", ")).toStdString();
        delete controller;
        // A completed lecture can leave a prefetch waiting on this gate. It is released once the
        // controller is gone, and the next row starts with a new gate.
        prefetchGate.setValue();
        prefetchGate = {};
    }
}

TEST_F(DashboardControllerTest, OneTickRunsAtATimeAndAFailingTickLetsTheNextRun)
{
    makeScreen();
    // A queued lecture counts as in flight, so each tick that runs goes on to a sync whatever the
    // upload work answers.
    showList({ lecture(QStringLiteral("a"), QStringLiteral("queued")) });
    takeJournal();
    activeWorkGate.emplace();
    // The task runs at once up to the gate, so the first tick is already in progress when the
    // second is asked for on the next line.
    QCoro::Task<void> first = controller->upkeep()->listTick();
    // Returns although the gate is still closed, which shows that a tick during another one is
    // dropped and not queued behind it.
    test::await(controller->upkeep()->listTick());
    EXPECT_EQ(takeJournal(), QStringList { QStringLiteral("activeWork user-1") }) << "the second tick is skipped";

    activeWorkGate->setValue(false);
    test::await(std::move(first));
    EXPECT_EQ(takeJournal(), QStringList { QStringLiteral("sync user-1") });

    activeWorkGate.reset();
    syncFails = true;
    // The error reaches the caller, yet the mark of a running tick must be cleared on this path
    // too, or the tick after it would be skipped.
    EXPECT_THROW(test::await(controller->upkeep()->listTick()), std::runtime_error);
    syncFails = false;
    test::await(controller->upkeep()->listTick());
    // Two full pairs: the failing tick noted its sync before it threw, and the tick after it ran
    // from the start.
    EXPECT_EQ(takeJournal(), (QStringList { "activeWork user-1", "sync user-1", "activeWork user-1", "sync user-1" }));
}

// The gates are passed in the order consent, pending navigation, live recording, notices, tour.
// Rows that set several flags at once prove the priority: with all three set, the journal ends at
// the navigation and the recorder is not even asked.
TEST_F(DashboardControllerTest, TheFirstFrameRunsTheGatesInOrderAndStopsEarly)
{
    struct Row
    {
        const char *name;
        bool pendingNavigation;
        bool liveRecording;
        bool tutorial;
        QStringList expected;
    };
    const Row rows[] = {
        { "nothing to show", false, false, false,
            { "syncConsent", "snapshot user-1", "notices", "tutorialShouldShow" } },
        { "a notification's navigation wins", true, true, true, { "syncConsent", "consumePendingNavigation" } },
        { "a live recording is shown", false, true, true, { "syncConsent", "snapshot user-1", "push /recording" } },
        { "the tour", false, false, true,
            { "syncConsent", "snapshot user-1", "notices", "tutorialShouldShow", "tour 4 exits" } },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The live recording row leaves "/recording" on top; going back keeps it from covering the
        // next row's screen.
        router.go(QStringLiteral("/dashboard"));
        pendingNavigation = row.pendingNavigation;
        snapshot = row.liveRecording ? std::optional(liveSnapshotOf(QStringLiteral("user-1"))) : std::nullopt;
        tutorial = row.tutorial;
        // Already resolved before the screen exists, so the consent sync passes without its time
        // limit playing a part.
        consentGate = {};
        consentGate.setValue();
        makeScreen();
        // The app opening is recorded while the screen is being set up, before a frame has been
        // drawn.
        EXPECT_EQ(takeJournal(), QStringList { QStringLiteral("recordAppOpen") });
        // The frame starts the gates, and settle() lets the steps between them run through to the
        // end.
        frames.pump();
        settle();
        EXPECT_EQ(takeJournal(), row.expected);
        delete controller;
    }
}

TEST_F(DashboardControllerTest, ASlowConsentSyncIsLeftAfterThreeSeconds)
{
    // `consentGate` is left unresolved, so just the time limit can move the gates on.
    makeScreen();
    takeJournal();
    frames.pump();
    settle();
    EXPECT_EQ(takeJournal(), QStringList { QStringLiteral("syncConsent") });
    // One millisecond short of the limit nothing happens; the next one makes it 3000 and the
    // remaining gates run, although the consent sync has still not answered.
    time.advance(2999ms);
    EXPECT_TRUE(journal.isEmpty());
    time.advance(1ms);
    EXPECT_EQ(takeJournal(), (QStringList { "snapshot user-1", "notices", "tutorialShouldShow" }));
}

// Four things decide: the recording's owner, whether another page is on top, whether the caller
// insists on being in front, and whether the recorder answers at all.
TEST_F(DashboardControllerTest, TheJumpToALiveRecordingChecksOwnerAndFront)
{
    struct Row
    {
        const char *name;
        std::optional<QString> owner;
        bool covered;
        // True refuses to open while another page covers the dashboard, as at the first frame;
        // false opens the recording over that page.
        bool requireFrontmost;
        bool fails;
        bool opened;
    };
    const Row rows[] = {
        { "own live recording", QStringLiteral("user-1"), false, true, false, true },
        { "another account's recording", QStringLiteral("user-2"), false, true, false, false },
        { "no recording", std::nullopt, false, true, false, false },
        { "another page on top, asked at the first frame", QStringLiteral("user-1"), true, true, false, false },
        { "another page on top, asked by the host", QStringLiteral("user-1"), true, false, false, true },
        { "the recorder fails", QStringLiteral("user-1"), false, true, true, false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        router.go(QStringLiteral("/dashboard"));
        makeScreen();
        if (row.covered)
            router.pushPage(QStringLiteral("/other"));
        snapshot = row.owner ? std::optional(liveSnapshotOf(*row.owner)) : std::nullopt;
        // A recorder that throws has to give a plain false: the exception must not come out of the
        // await below.
        snapshotFails = row.fails;
        EXPECT_EQ(test::await(controller->gates()->openRecordingIfLive(row.requireFrontmost)), row.opened);
        // The returned answer and the page on top are checked against the same value, so a true
        // without a visible recording fails as well.
        EXPECT_EQ(router.locationText() == QStringLiteral("/recording"), row.opened);
        snapshotFails = false;
        delete controller;
    }

    // A last case outside the table: with the recording page already on top the answer is still
    // true, but no second copy of the page may be pushed.
    router.go(QStringLiteral("/dashboard"));
    makeScreen();
    router.pushPage(QStringLiteral("/recording"));
    snapshot = liveSnapshotOf(QStringLiteral("user-1"));
    takeJournal();
    EXPECT_TRUE(test::await(controller->gates()->openRecordingIfLive(false)));
    EXPECT_FALSE(journal.contains(QStringLiteral("push /recording"))) << "the recording screen is shown already";
}

TEST_F(DashboardControllerTest, WaitingForTheFrontWaitsWhileAPageOrADialogCoversTheScreen)
{
    makeScreen();
    // With nothing on top the wait ends immediately.
    EXPECT_TRUE(test::await(controller->gates()->untilFrontmost()));

    router.pushPage(QStringLiteral("/other"));
    bool done = false;
    bool result = false;
    // Kept in a named variable because the coroutine reaches its captures through the lambda
    // object, which must live as long as both waits.
    auto wait = [&]() -> QCoro::Task<void> {
        result = co_await controller->gates()->untilFrontmost();
        done = true;
    };
    QCoro::Task<void> waiting = wait();
    settle();
    EXPECT_FALSE(done);
    {
        // Covers the screen until the end of this block. The page is popped while the dialog is
        // still there, so the wait has to look at both and not end with the first one.
        router::DialogCover dialog = router.coverWithDialog();
        router.pop();
        settle();
        EXPECT_FALSE(done) << "a dialog still covers the screen";
    }
    settle();
    EXPECT_TRUE(done);
    EXPECT_TRUE(result);

    router.pushPage(QStringLiteral("/other"));
    done = false;
    // A second wait, this time cut off by deleting the controller. It must end with false and not
    // stay suspended; `result` was true before, so the false can come only from this wait.
    QCoro::Task<void> orphaned = wait();
    delete controller;
    settle();
    EXPECT_TRUE(done);
    EXPECT_FALSE(result) << "a screen that went away is not in front";
}

TEST_F(DashboardControllerTest, ATapDoesWhatTheCardAsks)
{
    Lecture pending = lecture(QStringLiteral("pending"), QStringLiteral("pending_recording"));
    // The test sets the flag along with the status, as the helper fills in the status alone.
    pending.isPendingRecording = true;
    // Two hours old, yet it gets the ordinary copy: the age that makes a queued card count as
    // stuck does not apply to an importing one.
    Lecture importing = lecture(QStringLiteral("importing"), QStringLiteral("importing"), 120min);
    const QString waitingCopy = LectureStatusCopy::forStatus(QStringLiteral("queued")).message;
    struct Row
    {
        Lecture card;
        QStringList expected;
    };
    // The id "a/b c" is kept raw for the current lecture but encoded in the path, where its slash
    // would otherwise split the segment: "a%2Fb%20c". The queued cards at 59 and 61 minutes stand
    // on both sides of the point where the stuck message takes over.
    const Row rows[] = {
        { lecture(QStringLiteral("a/b c"), QStringLiteral("completed")),
            { "current a/b c", "push /detail/a%2Fb%20c" } },
        { pending, { "openPendingRecording pending" } },
        { lecture(QStringLiteral("f"), QStringLiteral("failed")), { "runFailureAction f" } },
        { lecture(QStringLiteral("q61"), QStringLiteral("queued"), 61min),
            { QStringLiteral("tell ") + DashboardController::stuckMessage } },
        { lecture(QStringLiteral("q59"), QStringLiteral("queued"), 59min), { QStringLiteral("tell ") + waitingCopy } },
        { importing, { QStringLiteral("tell ") + LectureStatusCopy::forStatus(QStringLiteral("importing")).message } },
    };
    makeScreen();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.card.id.toStdString());
        // An earlier row may have pushed a detail page. The dashboard is put back on top and
        // handed to the controller as its route.
        router.go(QStringLiteral("/dashboard"));
        controller->setRoute(router.top());
        showList({ row.card });
        takeJournal();
        controller->tapLecture(row.card.id);
        settle();
        EXPECT_EQ(takeJournal(), row.expected);
    }
}

TEST_F(DashboardControllerTest, SelectionFollowsTapsLongPressesAndTheWholeList)
{
    makeScreen();
    const QList<Lecture> all { lecture(QStringLiteral("a"), QStringLiteral("completed")),
        lecture(QStringLiteral("b"), QStringLiteral("completed")),
        lecture(QStringLiteral("c"), QStringLiteral("completed")) };
    showList(all);
    // The first long press starts the selection with "b"; the second comes while the mode is on
    // and is ignored.
    controller->selection()->longPressLecture(QStringLiteral("b"));
    controller->selection()->longPressLecture(QStringLiteral("c"));
    EXPECT_EQ(controller->selection()->ids(), QStringList { QStringLiteral("b") })
        << "a long press in the mode does nothing";
    // In the mode a tap toggles: "c" and "a" are added behind "b", and the later tap on "c" takes
    // it out without disturbing the order of the rest.
    controller->tapLecture(QStringLiteral("c"));
    controller->tapLecture(QStringLiteral("a"));
    EXPECT_EQ(controller->selection()->ids(), (QStringList { "b", "c", "a" })) << "in the order of selecting";
    controller->tapLecture(QStringLiteral("c"));
    EXPECT_EQ(controller->selection()->ids(), (QStringList { "b", "a" }));
    EXPECT_TRUE(takeJournal().filter(QStringLiteral("push")).isEmpty()) << "taps in the mode open nothing";

    int selectionMoves = 0;
    // Connected after the taps, so the count starts at 0 for the list changes below.
    QObject::connect(controller->selection(), &DashboardSelection::changed, [&] { ++selectionMoves; });
    // The search lets one lecture through, but the full list still holds three. The selection is
    // held against the full list, so it keeps both ids and sends no signal.
    showList(all, 1, QStringLiteral("a"));
    EXPECT_EQ(controller->selection()->ids(), (QStringList { "b", "a" })) << "filtered out is still selected";
    EXPECT_EQ(selectionMoves, 0);
    // Now "b" is missing from the full list itself, so it leaves the selection, with one signal
    // for the change.
    showList({ all[0], all[2] });
    EXPECT_EQ(controller->selection()->ids(), QStringList { QStringLiteral("a") }) << "gone from the list is not";
    EXPECT_EQ(selectionMoves, 1) << "the header's count hears of it";

    // Leaving the lecture list ends the selection mode and empties it.
    controller->setPane({ DashboardPane::trash, {} });
    EXPECT_FALSE(controller->selection()->active());
    EXPECT_TRUE(controller->selection()->ids().isEmpty());
}

TEST_F(DashboardControllerTest, TheBackActionClosesTheTopmostThingFirst)
{
    makeScreen();
    showList({ lecture(QStringLiteral("a"), QStringLiteral("completed")) });
    controller->setDrawerOpen(true);
    controller->setMenuOpen(true);
    controller->selection()->longPressLecture(QStringLiteral("a"));
    int menuCloses = 0;
    // The controller merely asks for the menu to close. The handler reports it closed, as the view
    // would, so that the next back action can move on to the selection.
    QObject::connect(controller, &DashboardController::closeMenuRequested, [&] {
        ++menuCloses;
        controller->setMenuOpen(false);
    });
    // The route blocks its own pop while something is open, so that a back action reaches
    // requestBack() first; the block is lifted once the last thing is closed.
    EXPECT_TRUE(router.top()->blocksPop());

    controller->requestBack();
    EXPECT_FALSE(controller->drawerOpen());
    EXPECT_EQ(menuCloses, 0) << "the drawer goes first";
    controller->requestBack();
    EXPECT_EQ(menuCloses, 1);
    EXPECT_TRUE(controller->selection()->active());
    controller->requestBack();
    EXPECT_FALSE(controller->selection()->active());
    EXPECT_FALSE(router.top()->blocksPop());

    // With a chat open, back closes the chat before it leaves the pane. The fake closeOpenedChat
    // changes nothing but the journal, so the test sets the pane without a chat itself before the
    // second back.
    controller->setPane({ DashboardPane::allChats, QStringLiteral("chat-1") });
    takeJournal();
    controller->requestBack();
    controller->setPane({ DashboardPane::allChats, {} });
    controller->requestBack();
    EXPECT_EQ(takeJournal(), (QStringList { "closeOpenedChat", "showLectures" }));
}

TEST_F(DashboardControllerTest, AFinishedResultIsPrefetchedOncePerLectureAtATime)
{
    makeScreen();
    Lecture pdf = lecture(QStringLiteral("pdf"), QStringLiteral("completed"));
    pdf.sourceType = QStringLiteral("pdf");
    Lecture stored = lecture(QStringLiteral("stored"), QStringLiteral("completed"));
    stored.resultDownloaded = true;
    // Just "a" qualifies: the second comes from a PDF, the third has its result already, and the
    // fourth is not finished.
    const QList<Lecture> all { lecture(QStringLiteral("a"), QStringLiteral("completed")), pdf, stored,
        lecture(QStringLiteral("q"), QStringLiteral("queued")) };
    takeJournal();
    showList(all);
    // The same list again while the first prefetch waits on its gate; "a" must not be fetched
    // twice at the same time.
    showList(all);
    settle();
    EXPECT_EQ(takeJournal(), QStringList { QStringLiteral("prefetch a") });

    prefetchGate.setValue();
    settle();
    prefetchGate = {};
    // The prefetch has ended, but "a" is still not marked as downloaded, so the same list starts a
    // new attempt.
    showList(all);
    settle();
    EXPECT_EQ(takeJournal(), QStringList { QStringLiteral("prefetch a") }) << "released for a later attempt";
}

TEST_F(DashboardControllerTest, AnUploadThatEndsRefreshesTheListOnce)
{
    makeScreen();
    // Entering "done" is what counts. The first "done" refreshes, its repetition does not, and
    // after the empty phase the last one refreshes again, which makes 2.
    for (const char *phase : { "uploading", "done", "done", "", "done" })
        controller->upkeep()->setUploadPhase(QString::fromUtf8(phase));
    settle();
    EXPECT_EQ(takeJournal().filter(QStringLiteral("refreshLectures")).size(), 2);
}

TEST_F(DashboardControllerTest, ThePhoneFormReturnsToTheListAndClearsTheSearch)
{
    makeScreen();
    // Shows one result for a search text, so there is a search to clear when the form changes.
    showList({ lecture(QStringLiteral("a"), QStringLiteral("completed")) }, 1, QStringLiteral("anat"));
    controller->setPane({ DashboardPane::trash, {} });
    takeJournal();
    // The pane index changes within this call, while the calls to the neighbours are posted for a
    // later turn and run in settle().
    controller->setWide(false);
    EXPECT_EQ(controller->paneIndex(), int(DashboardPane::lectures)) << "the phone form shows the list at once";
    EXPECT_TRUE(journal.isEmpty()) << "never inside the change";
    settle();
    EXPECT_EQ(takeJournal(), (QStringList { "showLectures", "clearSearch" }));
}

TEST_F(DashboardControllerTest, TheContentAndTheTourFollowTheListAndTheCapabilities)
{
    makeScreen();
    EXPECT_EQ(controller->content(), DashboardController::Content::Loading);
    DashboardLists failed;
    failed.loading = false;
    failed.failed = true;
    controller->setLists(failed);
    EXPECT_EQ(controller->content(), DashboardController::Content::Failed);
    // One lecture exists, none passes the filter and there is a search text: no results. Without
    // any lectures the next list gives Empty instead.
    showList({ lecture(QStringLiteral("a"), QStringLiteral("completed")) }, 0, QStringLiteral("zz"));
    EXPECT_EQ(controller->content(), DashboardController::Content::NoSearchResults);
    showList({}, 0);
    EXPECT_EQ(controller->content(), DashboardController::Content::Empty);
    showList({ lecture(QStringLiteral("a"), QStringLiteral("completed")) });
    EXPECT_EQ(controller->content(), DashboardController::Content::List);
    EXPECT_TRUE(controller->showHintBanner());

    // Read when the tour request is built, so it takes effect on the existing controller and
    // leaves three of the four exits.
    pdf = false;
    const QList<IntroTourExit> withoutPdf { IntroTourExit::youtube, IntroTourExit::file, IntroTourExit::record };
    EXPECT_EQ(controller->gates()->tourRequest().exits, withoutPdf);

    // The tour ends with the file exit chosen, which must lead to the same upload flow as the
    // button for it.
    tourResult = { true, IntroTourExit::file };
    test::await(controller->gates()->runTour());
    settle();
    EXPECT_TRUE(journal.contains(QStringLiteral("uploadMediaFile")));
    takeJournal();
    // A result without a chosen exit. Just the last entry is compared below, so what the replay
    // writes before its message is left open.
    tourResult = {};
    controller->gates()->replayTutorial();
    settle();
    EXPECT_EQ(takeJournal().last(), QStringLiteral("snack ") + DashboardGates::samplePreparingMessage);
}

TEST_F(DashboardControllerTest, APullRefreshesOnceAtATimeAndShowsWhileItRuns)
{
    makeScreen();
    takeJournal();
    int shown = 0;
    QObject::connect(controller->upkeep(), &DashboardListUpkeep::refreshingChanged, [&] { ++shown; });
    controller->upkeep()->refresh();
    // Asked while the first pull waits on `pullGate`: it must neither start another one nor signal
    // a change, which keeps `shown` at 2, once for the start and once for the end.
    controller->upkeep()->refresh();
    settle();
    EXPECT_TRUE(controller->upkeep()->refreshing());
    EXPECT_EQ(takeJournal(), QStringList { QStringLiteral("pullToRefresh") });
    pullGate.setValue();
    settle();
    EXPECT_FALSE(controller->upkeep()->refreshing());
    EXPECT_EQ(shown, 2) << "the list's spinner comes and goes";
}

} // namespace
} // namespace tavoni
