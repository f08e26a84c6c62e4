// The start-up with the sign-in parts the app runs with, over a credential store that never answers.

#include "app/data/local_data_wipe_service.h"
#include "app/navigation/auth_state_source.h"
#include "app/navigation/route_redirect.h"
#include "app/providers/auth_startup.h"
#include "app/services/api/api_client.h"
#include "app/services/api/api_service.h"
#include "app/services/app_link_source.h"
#include "app/services/auth/secure_local_storage.h"
#include "app/services/session/session_owner_guard.h"
#include "app/shell/force_update_gate.h"
#include "app/startup/app_startup.h"
#include "app/startup/auth_client_setup.h"
#include "platform/log/log.h"
#include "platform/state/container.h"
#include "tests/app/startup/startup_fakes.h"
#include "tests/doubles/manual_app_lifecycle.h"
#include "tests/doubles/manual_timers.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/doubles/memory_secret_store.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

// The real client setup and sign-in run here against a store that can be stalled, while recording
// fakes take the place of the other services and the screens. Members are built in the order they
// are declared and later initialisers take references to earlier ones, so keep a member above
// whatever is built from it. The clock comes first and is therefore also the last to be destroyed.
class StalledKeychainStartupTest : public ::testing::Test
{
protected:
    StalledKeychainStartupTest()
    {
        log::setSink([this](const QString &line) { logLines << line; });
        // Set in the body and not in the initialiser of `screens`, because `startup` is declared
        // further down and its observer can be asked for only once it is built.
        screens.observerRegistered = [this] { return startup.lifecycleObserver() != nullptr; };
    }
    ~StalledKeychainStartupTest() override
    {
        // The order matters: held requests are let go and the event loop is drained while the
        // members they resume into still exist. The log sink writes into `logLines`, so it stays
        // until the drain is over and is removed before that list is destroyed.
        store.releaseStalled();
        test::drainEvents();
        log::setSink({});
    }

    /// Moves the test clock a second at a time until `seconds` passed, letting every answer arrive on the way.
    void pass(int seconds)
    {
        // Small steps are needed because the second look-up starts its time-out only after the
        // first has given up. One jump of 20 seconds would end the first wait and leave the second
        // just begun; stepping lets the first end at 10 and the second at 20.
        for (int i = 0; i < seconds; ++i) {
            time.advance(1s);
            test::drainEvents();
        }
    }

    async::ManualTime time;
    QStringList logLines;
    securestore::MemorySecretStore store;
    prefs::MemoryPreferences preferences;
    auth::AuthClientSlot clientSlot;
    AuthClientSetup clientSetup { preferences, clientSlot,
        { QUrl(QStringLiteral("http://127.0.0.1:9/auth/v1")), QStringLiteral("key"), &store } };
    AppLinkSource links;
    LocalDataWipeService localData;
    SessionOwnerGuard ownerGuard;
    AuthStartup signIn { [this] { return clientSetup.initialize(); }, clientSlot, links,
        { .preferences = &preferences, .localData = &localData, .ownerGuard = &ownerGuard } };
    test::RecordingServices services;
    // Screens write into the same list as the services, so one journal holds the order of both.
    test::RecordingScreens screens { services.calls };
    ManualAppLifecycle lifecycle { AppLifecycleState::resumed };
    AuthStateRelay relay;
    AppStartup startup { {
        .readAppVersion = [] {},
        .openDatabase = []() -> QCoro::Task<void> { co_return; },
        .uploadLedger = services,
        .pendingUserFiles = services,
        .sampleLecture = services,
        .sweeps = services,
        .signIn = signIn,
        .offlineQueue = services,
        .preferences = preferences,
        .initialWindowWidth = [] { return std::optional<double>(); },
        .notifications = services,
        .lifecycle = lifecycle,
        .auth = relay,
        .lifecycleServices = { services, services, services, services, services },
        .screens = screens,
        .addServices =
            [this](state::Overrides &overrides) {
                // Both factories run when the container builds the provider, not when the override
                // is added. `borrowing` leaves the sign-in services owned by `signIn`, which must
                // outlive the container's use of them.
                overrides
                    .with(authServicesProvider,
                        [this](state::Ref &) { return state::Service<AuthServices>::borrowing(&signIn.services()); })
                    .with(apiServiceProvider, [this](state::Ref &ref) {
                        return new ApiService(ApiClient::make({ QUrl(QStringLiteral("http://127.0.0.1:9")),
                            *ref.watch(forceUpdateGateProvider), clientSlot, &ownerGuard }));
                    });
            },
    } };
};

TEST_F(StalledKeychainStartupTest, ReachesTheLoginRouteWithTheKeychainNoticeOnceTheTimeOutPasses)
{
    // Stalled before the run begins, so that the first look-up already hangs. The task is kept and
    // not awaited at once: only this test moves the clock, so waiting here would never end.
    store.setStalled(true);
    QCoro::Task<StartupOutcome> running = startup.run();
    test::drainEvents();

    // The stored session is looked for twice (the move of an older build's copy, then the session itself), each
    // given up after ten seconds.
    pass(19);
    EXPECT_FALSE(services.calls.contains(QStringLiteral("showRoot"))) << "the boot screen waits for the store";

    // The twentieth second completes the second wait. Checking at 19 and again at 20 pins the
    // total to two time-outs, neither fewer nor more.
    pass(1);
    ASSERT_TRUE(services.calls.contains(QStringLiteral("showRoot"))) << "still on the boot screen";
    ASSERT_EQ(test::await(std::move(running)), StartupOutcome::running);
    // The fake root screen binds nothing, so the test connects the sign-in state to the relay
    // itself. This needs the run's container, hence its place after the run has ended.
    AuthNotifier *notifier = signIn.bind(*startup.container(), relay);
    ASSERT_TRUE(notifier);
    EXPECT_EQ(relay.current().phase, AuthPhase::unauthenticated);
    const std::optional<QString> route = decideRouteRedirect(
        QStringLiteral("/boot"), relay.current().phase, router::Location::parse(QStringLiteral("/boot")));
    ASSERT_TRUE(route);
    EXPECT_TRUE(route->startsWith(QStringLiteral("/login"))) << route->toStdString();

    // The notice was raised before anything could show it; it is held until the snack bars can.
    QStringList shown;
    // The check follows without draining the event loop, so the held notice has to be handed over
    // during this call. Comparing the whole list also shows that two time-outs give one notice,
    // not two.
    clientSetup.presentNoticesWith([&](const QString &message) { shown << message; });
    EXPECT_EQ(shown, QStringList { SecureLocalStorage::saveFailedMessage });
}

} // namespace
} // namespace tavoni
