/*
 * Runs the whole start-up against recording fakes and checks the order of its steps, what each
 * failure does, and how the running app answers lifecycle changes. Services, screens and the
 * fixture's own callbacks write their names into one shared call list, and a step fails when its
 * name is in the failing set. Some failures are only logged and the start-up goes on; others end
 * on the boot failure screen without a container or observer. Detached work reports through the
 * event loop, so tests drain events before they compare calls or log lines.
 */
#include "app/core/app_version.h"
#include "app/core/list_parse.h"
#include "app/providers/layout/layout_state.h"
#include "app/services/list_parse_diagnostic_service.h"
#include "app/shell/snack_bar_host.h"
#include "app/startup/app_startup.h"
#include "app/startup/error_hooks.h"
#include "app/theme/reading_notifiers.h"
#include "app/theme/reading_stores.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/state/container.h"
#include "tests/app/startup/startup_fakes.h"
#include "tests/doubles/manual_app_lifecycle.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"

#include "tests/support/qt_printers.h"
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace tavoni {
namespace {

using test::RecordingScreens;
using test::RecordingServices;

/// One start-up with recording fakes, a captured log and the zone handler in place.
class AppStartupTest : public ::testing::Test
{
protected:
    AppStartupTest()
    {
        // The sink is in place before the zone handler is installed and before any step runs, so
        // the tests see the log from its first line.
        log::setSink([this](const QString &line) { logLines << line; });
        installZoneErrorHandler();
        // Asked when the screens need it, not now: the observer does not exist until the start-up
        // has run far enough.
        screens.observerRegistered = [this] { return startup.lifecycleObserver() != nullptr; };
    }
    ~AppStartupTest() override
    {
        // Both sinks outlive a single test, and the log sink captures this fixture, so they are
        // emptied before the members go.
        async::setErrorSink({});
        log::setSink({});
    }

    StartupOutcome run()
    {
        // The await ends with the start-up itself. The drain then lets the sweeps, which nobody
        // awaits, finish and report their errors before the test looks.
        StartupOutcome outcome = test::await(startup.run());
        test::drainEvents();
        return outcome;
    }

    QStringList logLines;
    RecordingServices services;
    // A reference and not a copy: the fakes and the callbacks below add to the same list, which is
    // what makes the order across them comparable.
    QStringList &calls = services.calls;
    RecordingScreens screens { services.calls };
    prefs::MemoryPreferences preferences;
    // Read when the start-up asks for it, so a test may change it at any time before run().
    std::optional<double> windowWidth = 1200;
    ManualAppLifecycle lifecycle { AppLifecycleState::resumed };
    AuthStateRelay auth;
    // Declared after the fakes it refers to, so it is destroyed before them. The callback that
    // uses addServices, declared below, runs during run(), when that member already exists.
    AppStartup startup { {
        .readAppVersion =
            [this] {
                // The name is written down before the step can fail, so a failing step still
                // appears among the calls. The database step does the same.
                calls << QStringLiteral("readAppVersion");
                if (services.failing.contains(QStringLiteral("readAppVersion")))
                    AppVersion::initialize([]() -> PackageInfo { throw std::runtime_error("no package info"); });
                else
                    AppVersion::initialize([] {
                        return PackageInfo { QStringLiteral("1.2.3"), QStringLiteral("45") };
                    });
            },
        .openDatabase = [this]() -> QCoro::Task<void> { return databaseStep(); },
        .uploadLedger = services,
        .pendingUserFiles = services,
        .sampleLecture = services,
        .sweeps = services,
        .signIn = services,
        .offlineQueue = services,
        .preferences = preferences,
        .initialWindowWidth =
            [this] {
                calls << QStringLiteral("initialWindowWidth");
                return windowWidth;
            },
        .notifications = services,
        .lifecycle = lifecycle,
        .auth = auth,
        .lifecycleServices = { services, services, services, services, services },
        .screens = screens,
        .addServices =
            [this](state::Overrides &overrides) {
                // An empty function would throw when called, so it is skipped unless a test has
                // set one.
                if (addServices)
                    addServices(overrides);
            },
    } };
    /// What the composition root adds to the run's container, nothing unless a test sets it.
    std::function<void(state::Overrides &)> addServices;

private:
    // The throw happens inside a coroutine, so it travels in the task and comes out where the task
    // is awaited, not at the call.
    QCoro::Task<void> databaseStep()
    {
        calls << QStringLiteral("openDatabase");
        if (services.failing.contains(QStringLiteral("openDatabase")))
            throw std::runtime_error("default.sqlite3: unable to open database file (SQLite 14)");
        // This statement is what makes the function a coroutine; without it the body would be an
        // ordinary function that returns no task.
        co_return;
    }
};

// The complete order of a start-up without failures. Other tests take their expected calls from
// the front of this list, so a new step has to be put at its true position.
const QStringList everyStep {
    QStringLiteral("readAppVersion"),
    QStringLiteral("openDatabase"),
    QStringLiteral("reconcileStartup"),
    QStringLiteral("retryPendingUserFiles"),
    QStringLiteral("ensureInstalled"),
    QStringLiteral("storageSaverSweep"),
    QStringLiteral("sweepOldRecordings"),
    QStringLiteral("initializeClient"),
    QStringLiteral("startLinkListener"),
    QStringLiteral("setOnForeignEntriesDropped"),
    QStringLiteral("initialWindowWidth"),
    QStringLiteral("notifications"),
    QStringLiteral("showRoot"),
};

TEST_F(AppStartupTest, RunsEveryStepInOrderAndEndsOnTheRootViewWithTheObserverAlreadyListening)
{
    EXPECT_EQ(run(), StartupOutcome::running);
    EXPECT_EQ(calls, everyStep);
    // A start-up without failures writes no log line at all.
    EXPECT_TRUE(logLines.isEmpty()) << logLines.join(u'\n').toStdString();
    EXPECT_NE(startup.container(), nullptr);
    EXPECT_EQ(AppVersion::version(), QStringLiteral("1.2.3"));
}

// A step to fail and the single log line that must result from it.
struct BestEffortCase
{
    const char *failingStep;
    const char *logLine;
};

TEST_F(AppStartupTest, AFailingBestEffortStepIsLoggedAndTheStartUpGoesOn)
{
    const BestEffortCase cases[] = {
        { "readAppVersion", "[main] 앱 버전 정보 초기화 실패(무시): no package info" },
        { "reconcileStartup", "[main] 로컬 작업 복구 보류: reconcileStartup failed" },
        { "retryPendingUserFiles", "[main] 보류 파일 정리 실패(파일 목록 유지): retryPendingUserFiles failed" },
        { "ensureInstalled", "[main] 샘플 강의 설치 실패(무시): ensureInstalled failed" },
        // Nobody awaits the sweeps: what they throw reaches the zone handler.
        { "storageSaverSweep", "[ZoneError] [main] storageSaverSweep failed" },
        { "sweepOldRecordings", "[ZoneError] [main] sweepOldRecordings failed" },
        // Only the failure's type is logged, never its message.
        { "notifications", "[main] 데스크톱 알림 초기화 실패: std::runtime_error" },
    };
    // Each case gets its own services, screens and start-up, so calls and failures of one case
    // cannot show up in the next.
    for (const BestEffortCase &c : cases) {
        SCOPED_TRACE(c.failingStep);
        RecordingServices services;
        services.failing = { QString::fromLatin1(c.failingStep) };
        QStringList lines;
        // Replaces the fixture's sink, so the lines of this case are collected apart from the
        // others.
        log::setSink([&](const QString &line) { lines << line; });
        RecordingScreens screens { services.calls };
        // The screens must exist before the start-up that refers to them, yet their callback asks
        // that start-up for its observer. The pointer closes the circle and is set before run().
        AppStartup *current = nullptr;
        screens.observerRegistered = [&] { return current->lifecycleObserver() != nullptr; };
        AppStartup startup { {
            .readAppVersion =
                [&] {
                    services.calls << QStringLiteral("readAppVersion");
                    if (services.failing.contains(QStringLiteral("readAppVersion")))
                        AppVersion::initialize([]() -> PackageInfo { throw std::runtime_error("no package info"); });
                },
            .openDatabase = []() -> QCoro::Task<void> { co_return; },
            .uploadLedger = services,
            .pendingUserFiles = services,
            .sampleLecture = services,
            .sweeps = services,
            .signIn = services,
            .offlineQueue = services,
            .preferences = preferences,
            .initialWindowWidth =
                [&] {
                    services.calls << QStringLiteral("initialWindowWidth");
                    // No window width is known here, and the start-up must still get through.
                    return std::optional<double>();
                },
            .notifications = services,
            .lifecycle = lifecycle,
            .auth = auth,
            .lifecycleServices = { services, services, services, services, services },
            .screens = screens,
        } };
        current = &startup;
        // Only the calls made by run() are to be compared.
        services.calls.clear();

        EXPECT_EQ(test::await(startup.run()), StartupOutcome::running);
        // Without the drain the two sweep cases could be compared before their errors reach the
        // log.
        test::drainEvents();
        QStringList expected = everyStep;
        // The database callback of this start-up records nothing, so 12 of the 13 names remain.
        // The failing step stays in the list, because it was called, and every step after it must
        // have run too.
        expected.removeOne(QStringLiteral("openDatabase"));
        EXPECT_EQ(services.calls, expected);
        // Compares the whole list, so a second log line for the same failure would fail the case.
        EXPECT_EQ(lines, QStringList { QString::fromUtf8(c.logLine) });
    }
}

TEST_F(AppStartupTest, AVersionLookupThatFailsLeavesEveryVersionValueNoneSoNoHeaderGoesOut)
{
    services.failing = { QStringLiteral("readAppVersion") };
    EXPECT_EQ(run(), StartupOutcome::running);
    // The version and build number come from the package read that threw, but the platform must be
    // empty as well, so that the headers are left out together and not sent in part.
    EXPECT_EQ(AppVersion::version(), std::nullopt);
    EXPECT_EQ(AppVersion::buildNumber(), std::nullopt);
    EXPECT_EQ(AppVersion::platform(), std::nullopt);
    EXPECT_TRUE(AppVersion::headers().isEmpty());
}

TEST_F(AppStartupTest, ADatabaseThatCannotOpenShowsTheBootFailureBeforeAnythingElseStarts)
{
    services.failing = { QStringLiteral("openDatabase") };

    EXPECT_EQ(run(), StartupOutcome::failed);

    // Nothing from the local repairs onwards may run without a database; the boot failure follows
    // the failed step directly.
    EXPECT_EQ(calls,
        (QStringList {
            QStringLiteral("readAppVersion"), QStringLiteral("openDatabase"), QStringLiteral("showBootFailure") }));
    EXPECT_EQ(logLines,
        QStringList {
            QStringLiteral("[main] 로컬 DB 초기화 실패: default.sqlite3: unable to open database file (SQLite 14)") });
    EXPECT_EQ(startup.lifecycleObserver(), nullptr);
    EXPECT_EQ(startup.container(), nullptr);

    // No observer: a resume reaches nobody.
    lifecycle.set(AppLifecycleState::hidden);
    lifecycle.set(AppLifecycleState::resumed);
    test::drainEvents();
    EXPECT_FALSE(calls.contains(QStringLiteral("syncLectures(none,force)")));
}

TEST_F(AppStartupTest, ASignInClientThatCannotStartShowsTheBootFailureAfterTheLocalRepairsRan)
{
    // Both steps share one outcome and one log text. The same start-up object runs twice, so a
    // failed run must leave it able to run again from the first step.
    for (const QString &failing : { QStringLiteral("initializeClient"), QStringLiteral("startLinkListener") }) {
        SCOPED_TRACE(failing.toStdString());
        calls.clear();
        logLines.clear();
        services.failing = { failing };

        AppStartup *startupUnderTest = &startup;
        EXPECT_EQ(test::await(startupUnderTest->run()), StartupOutcome::failed);
        test::drainEvents();

        // For initializeClient the index is 7, so end is 8: the first eight names are expected,
        // and then showBootFailure. For startLinkListener it is nine names.
        const qsizetype end = everyStep.indexOf(failing) + 1;
        EXPECT_EQ(calls, everyStep.mid(0, end) << QStringLiteral("showBootFailure"));
        EXPECT_EQ(logLines,
            QStringList {
                QStringLiteral("[main] 인증 클라이언트 초기화 실패: ") + failing + QStringLiteral(" failed") });
        EXPECT_EQ(startup.lifecycleObserver(), nullptr);
    }
}

TEST_F(AppStartupTest, AServiceInstalledTwiceStopsTheStartUpOnTheBootFailureNamingIt)
{
    // A duplicate can clash with the services the start-up adds itself or with those made from the
    // preferences. Both must be noticed, whichever side installs first, and the log must name the
    // provider.
    const struct
    {
        const char *name;
        std::function<void(state::Overrides &)> add;
        const char *provider;
    } cases[] = {
        { "the composition and the start-up's own set",
            [](state::Overrides &overrides) {
                overrides.install(listParseLedgerProvider, [](state::Ref &) { return new ListParseLedger(); });
            },
            "listParseLedger" },
        { "the composition and the preferences installed after it",
            [](state::Overrides &overrides) {
                overrides.install(readingScaleProvider, [](state::Ref &ref) {
                    return new ReadingScaleNotifier(ref, *ref.watch(readingScaleStoreProvider), nullptr);
                });
            },
            "readingScale" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        logLines.clear();
        // Set before run(), because the start-up asks for the additional services while it puts
        // the container together.
        addServices = c.add;

        EXPECT_EQ(run(), StartupOutcome::failed);

        // initialWindowWidth is at index 10, so eleven names come before the boot failure.
        // Notifications and the root view are not reached.
        EXPECT_EQ(calls,
            everyStep.mid(0, everyStep.indexOf(QStringLiteral("initialWindowWidth")) + 1)
                << QStringLiteral("showBootFailure"));
        EXPECT_EQ(logLines,
            QStringList { QStringLiteral("[main] 서비스 구성 실패: the provider \"%1\" is installed twice in one "
                                         "composition")
                              .arg(QString::fromUtf8(c.provider)) });
        // The container that could not be completed must not be left for callers to use.
        EXPECT_EQ(startup.container(), nullptr);
        EXPECT_EQ(startup.lifecycleObserver(), nullptr);
    }
}

TEST_F(AppStartupTest, TheContainerHoldsThePaneWidthAndPlayerDockLoadedFromThePreferences)
{
    // An older build stored the split as a fraction of the window.
    preferences.setDouble(QStringLiteral("detail_split_left_fraction"), 0.25);
    preferences.setString(QStringLiteral("player_dock"), QStringLiteral("left"));
    // The window width turns the stored fraction into pixels: 0.25 of 1600 is 400.
    windowWidth = 1600;

    ASSERT_EQ(run(), StartupOutcome::running);

    state::Container &container = *startup.container();
    EXPECT_EQ(container.read(detailPaneInitialProvider)->state(), (DetailPaneState { 400, false }));
    EXPECT_EQ(container.read(playerDockInitialProvider)->dock(), PlayerDock::left);
    // The converted width is also written back under the pixel key, so it is there for the next
    // start.
    EXPECT_EQ(preferences.getDouble(QStringLiteral("detail_pane_width_px")), 400);
}

TEST_F(AppStartupTest, AListOfTheRunThatLosesItemsIsRecordedForDiagnostics)
{
    ASSERT_EQ(run(), StartupOutcome::running);

    // The ledger has to come from the run's own container, since that is the one whose reports end
    // up in the preferences.
    ListParseLedger &ledger = *startup.container()->read(listParseLedgerProvider);
    const ParsedList<int> read = parseItems(
        ledger, QVariantList { 1, QStringLiteral("two"), 3 },
        [](const QVariant &item) {
            // The text "two" is not an Int, so its conversion throws. The parser drops that item,
            // counts it and goes on to 3.
            if (item.typeId() != QMetaType::Int)
                throw std::runtime_error("not a number");
            return item.toInt();
        },
        ListParseSite::folders);
    EXPECT_EQ(read.dropped, 1);
    // The entry is looked up only after the pending events have run.
    test::drainEvents();

    // A missing key reads as an empty list, so the size check below fails instead of the access to
    // a value that is not there.
    const QStringList stored
        = preferences.getStringList(ListParseDiagnosticService::preferenceKey).value_or(QStringList());
    ASSERT_EQ(stored.size(), 1);
    // The total counts the items given, the dropped one included: 1 of 3.
    EXPECT_TRUE(stored.first().contains(QStringLiteral(R"("site":"folders","scope":null,"dropped":1,"total":3)")))
        << stored.first().toStdString();
}

TEST_F(AppStartupTest, TheObserverAnswersPauseAndResumeAndNothingElse)
{
    ASSERT_EQ(run(), StartupOutcome::running);

    // The change from one state to the other, the chat and user at that moment, and the exact
    // calls it must cause. An empty list means that the change reaches no service.
    struct Case
    {
        AppLifecycleState from;
        AppLifecycleState to;
        bool chatExists;
        std::optional<QString> userId;
        QStringList expected;
    };
    const Case cases[] = {
        { AppLifecycleState::resumed, AppLifecycleState::paused, false, std::nullopt,
            { QStringLiteral("audioPause"), QStringLiteral("playEventFlush"), QStringLiteral("storageSaverSweep") } },
        // Signed out, the lecture list still syncs; the chat state is never made by a resume.
        { AppLifecycleState::hidden, AppLifecycleState::resumed, false, std::nullopt,
            { QStringLiteral("syncLectures(none,force)") } },
        { AppLifecycleState::hidden, AppLifecycleState::resumed, true, QStringLiteral("u1"),
            { QStringLiteral("syncLectures(u1,force)"), QStringLiteral("chatResumed") } },
        { AppLifecycleState::resumed, AppLifecycleState::inactive, true, QStringLiteral("u1"), {} },
        { AppLifecycleState::resumed, AppLifecycleState::hidden, true, QStringLiteral("u1"), {} },
        { AppLifecycleState::resumed, AppLifecycleState::detached, true, QStringLiteral("u1"), {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(lifecycleStateName(c.to).toStdString());
        lifecycle.set(c.from);
        // Getting into the starting state can cause calls itself. For the last case it goes from
        // hidden to resumed, which syncs the lectures. They are drained here and cleared below, so
        // only the change under test is compared.
        test::drainEvents();
        services.chatExists = c.chatExists;
        // The phase is the same in every case; the missing user ID is what turns the sync into one
        // for "none".
        auth.set(AuthPhase::authenticated, c.userId);
        calls.clear();

        lifecycle.set(c.to);
        test::drainEvents();
        EXPECT_EQ(calls, c.expected);
    }
}

TEST_F(AppStartupTest, AFailingServiceOnResumeOrPauseKeepsTheOthersRunning)
{
    ASSERT_EQ(run(), StartupOutcome::running);
    // The name of the sync includes its arguments, so this fails only the sync without a user,
    // which is the one this test causes.
    services.failing = { QStringLiteral("syncLectures(none,force)"), QStringLiteral("audioPause") };
    // With a chat present, the resume has a second service to call after the failing sync.
    services.chatExists = true;
    logLines.clear();
    calls.clear();

    // Both changes are made before the events are drained, and the calls of the pause must still
    // come before those of the resume.
    lifecycle.set(AppLifecycleState::paused);
    lifecycle.set(AppLifecycleState::resumed);
    test::drainEvents();

    // The failing calls are in the list as well, each followed by the services after it: one error
    // does not end the round.
    EXPECT_EQ(calls,
        (QStringList { QStringLiteral("audioPause"), QStringLiteral("playEventFlush"),
            QStringLiteral("storageSaverSweep"), QStringLiteral("syncLectures(none,force)"),
            QStringLiteral("chatResumed") }));
    // The errors arrive at the zone handler and not at whoever changed the lifecycle state.
    EXPECT_TRUE(logLines.contains(QStringLiteral("[ZoneError] [main] audioPause failed")));
    EXPECT_TRUE(logLines.contains(QStringLiteral("[ZoneError] [main] syncLectures(none,force) failed")));
}

TEST_F(AppStartupTest, TheOfflineQueueHookShowsNothingWhileNoRouterIsOnScreen)
{
    ASSERT_EQ(run(), StartupOutcome::running);
    // Stops the test here if the start-up has set no hook, since the hook is called below.
    ASSERT_TRUE(services.dropHook);
    SnackBarHost &snackBars = *startup.container()->read(snackBarHostProvider);
    // The fake screens put no router up, so the hook has no place to show a bar and must return
    // quietly.
    services.dropHook(3);
    EXPECT_FALSE(snackBars.visible());
}

} // namespace
} // namespace tavoni
