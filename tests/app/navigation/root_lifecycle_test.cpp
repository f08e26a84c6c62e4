/*
 * Runs RootLifecycle on a hand-moved clock and app lifecycle and checks which neighbours it calls,
 * in what order and when. One FakeNeighbours stands behind the four services, so its single list
 * shows the order across them. A test prepares auth and jitter, calls givenRoot(), then moves the
 * lifecycle or the clock and reads the calls. Two paths lead to a wake, the periodic tick and a
 * resume, and both first ask whether the signed-in user has upload work.
 */
#include "app/navigation/root_lifecycle.h"
#include "platform/async/spawn.h"
#include "tests/doubles/manual_app_lifecycle.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/auth_states.h"
#include "tests/support/core_test_support.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using enum AppLifecycleState;
using std::chrono::microseconds;

/// Every neighbour of the root in one fake that writes down each call as it starts.
class FakeNeighbours final : public UploadWorkQuery,
                             public UploadCoordinatorHooks,
                             public UploadDiagnosticRecorder,
                             public ResumeSignInChecks
{
public:
    QCoro::Task<bool> hasActiveUploadWork(QString userId) override
    {
        // Noted before the possible throw, so a failing query still shows in the list.
        calls << QStringLiteral("hasActiveUploadWork ") + userId;
        if (queryFails)
            throw std::runtime_error("ledger unreadable");
        co_return hasWork;
    }
    QCoro::Task<void> wake(QString userId) override
    {
        calls << QStringLiteral("wake ") + userId;
        // Also taken before the throw: a wake that fails still leaves its time here.
        wakeTimes << elapsed();
        if (wakeFails)
            throw std::runtime_error("runner failed");
        co_return;
    }
    QCoro::Task<void> onAppForegrounded() override
    {
        calls << QStringLiteral("onAppForegrounded");
        co_return;
    }
    QCoro::Task<void> quiesce(std::optional<QString>) override { co_return; }
    QCoro::Task<void> reconcileServerAttempts(QString) override { co_return; }
    QCoro::Task<void> record(QString eventName, QString sourceKind, QString result) override
    {
        calls << QStringList { QStringLiteral("record"), eventName, sourceKind, result }.join(QLatin1Char(' '));
        co_return;
    }
    void checkAuthenticatingWatchdogOnResume() override { calls << QStringLiteral("watchdog"); }
    void recheckConsentIfUnconfirmed() override { calls << QStringLiteral("recheckConsent"); }

    std::function<microseconds()> elapsed;
    QStringList calls;
    QList<microseconds> wakeTimes;
    bool hasWork = true;
    bool queryFails = false;
    bool wakeFails = false;
};

class RootLifecycleTest : public ::testing::Test
{
protected:
    RootLifecycleTest()
    {
        neighbours.elapsed = [this] { return time.elapsed(); };
        // The failed-wake test needs this list to show that the errors were not passed on as
        // reports.
        async::setErrorSink([this](const QString &tag, const QString &message) { reported << tag + message; });
    }
    // The sink captures this fixture and must not outlive it.
    ~RootLifecycleTest() override { async::setErrorSink({}); }

    // Called by the test and not by the constructor, so the phase and the jitter can be set before
    // the waker starts.
    void givenRoot()
    {
        root = std::make_unique<RootLifecycle>(
            lifecycle, auth, RootLifecycle::Services { neighbours, neighbours, neighbours, neighbours });
    }
    /// Moves to `state` and lets what it started run.
    void move(AppLifecycleState state)
    {
        lifecycle.set(state);
        // Moves the clock by nothing: only work already due runs, and no periodic tick is brought
        // nearer.
        time.advance(microseconds(0));
    }

    async::ManualTime time;
    // A zero draw adds nothing to the period, so ticks fall exactly 30 s apart.
    test::FixedJitter jitter { 0.0 };
    ManualAppLifecycle lifecycle { inactive };
    AuthStateRelay auth { test::authState(AuthPhase::authenticated, QStringLiteral("u1")) };
    FakeNeighbours neighbours;
    QStringList reported;
    // Declared last and so destroyed first, while the lifecycle, auth and neighbours it was given
    // still exist.
    std::unique_ptr<RootLifecycle> root;
};

TEST_F(RootLifecycleTest, TheWakerRunsFromTheStartEveryPeriodWithAFreshJitterOfUpToHalf)
{
    test::FixedJitter draws({ 0.0, 0.999999, 0.5 });
    givenRoot();

    time.advance(29s);
    EXPECT_TRUE(neighbours.wakeTimes.isEmpty()) << "the first wake waits one whole period";
    time.advance(2min);

    // The extra wait is the draw times 15 s: 0 gives 30 s in all, 0.999999 gives 44.999985 s and
    // 0.5 gives 37.5 s. The clock stops at 149 s, and the exact list also rules out a fourth wake
    // by then.
    const QList<microseconds> expected { 30s, 30s + 44999985us, 30s + 44999985us + 37500ms };
    EXPECT_EQ(neighbours.wakeTimes, expected);
}

TEST_F(RootLifecycleTest, WakesOnlyASignedInUserWithUploadWork)
{
    using enum AuthPhase;
    struct Case
    {
        AuthPhase phase;
        // Missing and empty both count as no user, so neither leads to a query even in a signed-in
        // phase.
        std::optional<QString> userId;
        bool hasWork;
        QStringList calls;
    };
    const QString u1 = QStringLiteral("u1");
    const QStringList queriedAndWoken { "hasActiveUploadWork u1", "wake u1" };
    const Case cases[] = {
        { authenticated, u1, true, queriedAndWoken },
        { needsConsent, u1, true, queriedAndWoken },
        { authenticated, u1, false, { "hasActiveUploadWork u1" } },
        { authenticated, std::nullopt, true, {} },
        { needsConsent, QString(), true, {} },
        { booting, u1, true, {} },
        { restoringSession, u1, true, {} },
        { unauthenticated, std::nullopt, true, {} },
        { authenticating, u1, true, {} },
        { accountGone, u1, true, {} },
        { signingOut, u1, true, {} },
    };
    givenRoot();
    for (const Case &c : cases) {
        auth.set(c.phase, c.userId);
        neighbours.hasWork = c.hasWork;
        neighbours.calls.clear();
        // One period with zero jitter, so one tick falls in each case. The calls were cleared just
        // before, which leaves that tick alone in the list.
        time.advance(30s);
        EXPECT_EQ(neighbours.calls, c.calls) << "tick, phase " << int(c.phase);
    }
}

TEST_F(RootLifecycleTest, AResumeRunsItsStepsInOrderWithAnImmediateWake)
{
    givenRoot();
    move(resumed);

    // This is the order of starting; the fakes finish without suspending, so it does not show
    // whether a step waits for the one before.
    const QStringList expected { "record app_lifecycle app resumed", "onAppForegrounded", "hasActiveUploadWork u1",
        "wake u1", "watchdog", "recheckConsent" };
    EXPECT_EQ(neighbours.calls, expected);
}

TEST_F(RootLifecycleTest, AResumeWhileSignedOutArmsTheWakerButWakesNothing)
{
    auth.set(AuthPhase::unauthenticated);
    givenRoot();
    move(paused);
    // The pause has cancelled the timer, so the one found after the resume is newly armed.
    ASSERT_EQ(time.timers.pendingCount(), 0);

    move(resumed);
    EXPECT_EQ(time.timers.pendingCount(), 1);
    EXPECT_FALSE(neighbours.calls.contains(QStringLiteral("hasActiveUploadWork u1")));
    EXPECT_TRUE(neighbours.calls.contains(QStringLiteral("watchdog")));
}

TEST_F(RootLifecycleTest, OnlyAPauseOrDetachStopsTheWakerAndOnlyTheyAndResumeAreRecorded)
{
    givenRoot();
    move(hidden);
    move(inactive);
    move(hidden);
    time.advance(30s);
    EXPECT_EQ(neighbours.wakeTimes.size(), 1) << "hidden to the tray, the waker keeps going";
    EXPECT_FALSE(neighbours.calls.join(',').contains(QStringLiteral("record")));

    move(paused);
    const qsizetype wakesBeforePause = neighbours.wakeTimes.size();
    time.advance(10min);
    EXPECT_EQ(neighbours.wakeTimes.size(), wakesBeforePause);

    move(resumed);
    time.advance(30s);
    EXPECT_EQ(neighbours.wakeTimes.size(), wakesBeforePause + 2) << "one at once on resume, one a period later";

    move(detached);
    time.advance(10min);
    EXPECT_EQ(neighbours.wakeTimes.size(), wakesBeforePause + 2);

    QStringList recorded;
    for (const QString &call : std::as_const(neighbours.calls)) {
        if (call.startsWith(QStringLiteral("record")))
            recorded << call;
    }
    EXPECT_EQ(recorded,
        (QStringList { "record app_lifecycle app paused", "record app_lifecycle app resumed",
            "record app_lifecycle app detached" }));
}

TEST_F(RootLifecycleTest, AFailedWakeIsSwallowedAndTheNextTickTriesAgain)
{
    givenRoot();
    neighbours.queryFails = true;
    time.advance(30s);
    neighbours.queryFails = false;
    neighbours.wakeFails = true;
    time.advance(30s);
    neighbours.wakeFails = false;
    time.advance(30s);

    // At 30 s the query throws, so no wake starts; at 60 s the wake starts and fails; at 90 s it
    // goes through.
    EXPECT_EQ(neighbours.wakeTimes, (QList<microseconds> { 60s, 90s }));
    EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
}

TEST_F(RootLifecycleTest, TheWakerEndsWithTheRoot)
{
    givenRoot();
    root.reset();
    EXPECT_EQ(time.timers.pendingCount(), 0);
    // The lifecycle outlives the root here; a resume must no longer reach the neighbours.
    move(resumed);
    EXPECT_TRUE(neighbours.calls.isEmpty());
}

} // namespace
} // namespace tavoni
