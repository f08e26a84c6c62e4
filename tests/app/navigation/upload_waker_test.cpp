#include "app/navigation/root_lifecycle.h"
#include "app/navigation/upload_waker.h"
#include "platform/async/future.h"
#include "platform/async/spawn.h"
#include "tests/doubles/manual_app_lifecycle.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/auth_states.h"
#include "tests/support/core_test_support.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using enum AppLifecycleState;
using std::chrono::microseconds;

/// The ledger's question, answered at once.
class AtOnceWorkQuery final : public UploadWorkQuery
{
public:
    QCoro::Task<bool> hasActiveUploadWork(QString userId) override
    {
        asked << userId;
        co_return hasWork;
    }

    bool hasWork = true;
    QStringList asked;
};

/// A coordinator whose wake suspends, as the real one does on its runner, until the test ends it on a later turn.
class SuspendingCoordinator final : public UploadCoordinatorHooks
{
public:
    QCoro::Task<void> wake(QString userId) override
    {
        woken << userId;
        async::Promise<void> done;
        running.push_back(done);
        return serve(done.future(), std::make_shared<FrameMarker>(framesFreed));
    }
    QCoro::Task<void> onAppForegrounded() override { co_return; }
    QCoro::Task<void> quiesce(std::optional<QString>) override { co_return; }
    QCoro::Task<void> reconcileServerAttempts(QString) override { co_return; }

    /// Ends every running wake, with `failure` when given; the wakes resume on the next turn.
    void finishRunning(std::exception_ptr failure = {})
    {
        for (async::Promise<void> &run : running) {
            if (failure)
                run.setException(failure);
            else
                run.setValue();
        }
        running.clear();
    }

    QStringList woken;
    std::vector<async::Promise<void>> running;
    /// Wakes that came back from their run.
    int ended = 0;
    /// Wakes whose frame is gone: only once the waker resumed past its await and let go of the wake's task.
    int framesFreed = 0;

private:
    struct FrameMarker
    {
        explicit FrameMarker(int &freed)
            : freed(freed)
        {
        }
        ~FrameMarker() { ++freed; }
        int &freed;
    };

    QCoro::Task<void> serve(async::Future<void> served, [[maybe_unused]] std::shared_ptr<FrameMarker> frameMarker)
    {
        co_await served;
        ++ended;
    }
};

class QuietNeighbours final : public UploadDiagnosticRecorder, public ResumeSignInChecks
{
public:
    QCoro::Task<void> record(QString, QString, QString) override { co_return; }
    void checkAuthenticatingWatchdogOnResume() override { }
    void recheckConsentIfUnconfirmed() override { }
};

/// The real waker inside its one owner, the root's lifecycle, which ticks it and wakes it on every return to the
/// foreground.
class UploadWakerTest : public ::testing::Test
{
protected:
    UploadWakerTest()
    {
        async::setErrorSink([this](const QString &tag, const QString &message) { reported << tag + message; });
        root = std::make_unique<RootLifecycle>(
            lifecycle, auth, RootLifecycle::Services { jobs, coordinator, quiet, quiet });
    }
    ~UploadWakerTest() override
    {
        root.reset();
        async::setErrorSink({});
    }

    /// One whole period, in which exactly one tick falls.
    void tick() { time.advance(30s); }
    /// Away and back, and what the return started run.
    void returnToTheForeground()
    {
        lifecycle.set(paused);
        lifecycle.set(resumed);
        time.advance(0us);
    }
    /// Ends the running wakes and runs the turns on which they, and the waker above them, resume.
    void finishWakes(std::exception_ptr failure = {})
    {
        coordinator.finishRunning(failure);
        time.advance(0us);
    }

    async::ManualTime time;
    test::FixedJitter jitter { 0.0 };
    ManualAppLifecycle lifecycle { inactive };
    AuthStateRelay auth { test::authState(AuthPhase::authenticated, QStringLiteral("u1")) };
    AtOnceWorkQuery jobs;
    SuspendingCoordinator coordinator;
    QuietNeighbours quiet;
    QStringList reported;
    std::unique_ptr<RootLifecycle> root;
};

TEST_F(UploadWakerTest, WithWorkEveryTickAndEveryReturnWakeOnceAndTheAppLivesThroughTheEndOfEachWake)
{
    const QStringList oneWake { QStringLiteral("u1") };
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        coordinator.woken.clear();
        tick();
        EXPECT_EQ(coordinator.woken, oneWake) << "tick";
        EXPECT_EQ(coordinator.running.size(), 1u) << "the wake waits for its run";
        finishWakes();
        EXPECT_EQ(coordinator.ended, 2 * round - 1);
        EXPECT_EQ(coordinator.framesFreed, 2 * round - 1) << "the waker went on past the wake it awaited";

        coordinator.woken.clear();
        returnToTheForeground();
        EXPECT_EQ(coordinator.woken, oneWake) << "return to the foreground";
        finishWakes();
        EXPECT_EQ(coordinator.ended, 2 * round);
        EXPECT_EQ(coordinator.framesFreed, 2 * round);
    }
    EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
}

TEST_F(UploadWakerTest, WithoutWorkOrWhileSignedOutNothingIsWoken)
{
    const struct
    {
        const char *name;
        bool hasWork;
        AuthState state;
        QStringList asked;
    } cases[] = {
        { "no upload work", false, test::authState(AuthPhase::authenticated, QStringLiteral("u1")), { "u1", "u1" } },
        { "signed out", true, test::authState(AuthPhase::unauthenticated), {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        jobs.hasWork = c.hasWork;
        jobs.asked.clear();
        auth.set(c.state);

        tick();
        returnToTheForeground();
        finishWakes();

        EXPECT_EQ(jobs.asked, c.asked);
        EXPECT_TRUE(coordinator.woken.isEmpty()) << coordinator.woken.join(',').toStdString();
    }
}

TEST_F(UploadWakerTest, AfterAFailedWakeTheNextTickAsksAgain)
{
    tick();
    finishWakes(std::make_exception_ptr(std::runtime_error("the runner failed")));
    EXPECT_EQ(coordinator.framesFreed, 1);

    tick();
    EXPECT_EQ(jobs.asked, (QStringList { "u1", "u1" }));
    EXPECT_EQ(coordinator.woken, (QStringList { "u1", "u1" }));
    finishWakes();
    EXPECT_EQ(coordinator.ended, 1);
    EXPECT_TRUE(reported.isEmpty()) << "a failed wake is left to the next tick: " << reported.join('\n').toStdString();
}

} // namespace
} // namespace tavoni
