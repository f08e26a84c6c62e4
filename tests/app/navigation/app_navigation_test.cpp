/*
 * Drives navigation with hand-set auth states and checks where the user ends up. An AuthStateRelay
 * holds the state; when its phase moves, AppNavigation's router judges its location again and may
 * redirect, so a test sets a phase and then reads the location. A location asked for too early
 * travels as the redirect query value through /boot, /login or /consent until the authenticated
 * phase releases it. The remaining tests check what sits beside the router: the navigator that
 * hands it out within one container, and the overlay flags derived from phase, due and suppressed.
 */
#include "app/navigation/app_navigation.h"
#include "app/navigation/phase_refresh.h"
#include "app/navigation/root_navigator.h"
#include "app/navigation/root_overlay_state.h"
#include "platform/log/log.h"
#include "platform/state/container.h"
#include "tests/support/auth_states.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

namespace tavoni {
namespace {

using enum AuthPhase;

TEST(PhaseChangeRefresh, RefreshesOnlyWhenThePhaseMoves)
{
    AuthStateRelay auth;
    int refreshes = 0;
    PhaseChangeRefresh refresh(auth, [&] { ++refreshes; });

    auth.set(booting, QStringLiteral("u1")); // same phase, another user id
    EXPECT_EQ(refreshes, 0);
    auth.set(unauthenticated);
    EXPECT_EQ(refreshes, 1);
    // A new name and refreshEpoch under the same phase must not refresh: the count stays at 1, and
    // the two phase moves after it bring it to 3.
    AuthState renamed = auth.current();
    renamed.userName = QStringLiteral("새 이름");
    renamed.refreshEpoch = 3;
    auth.set(renamed);
    EXPECT_EQ(refreshes, 1);
    auth.set(authenticated, QStringLiteral("u1"));
    auth.set(signingOut, QStringLiteral("u1"));
    EXPECT_EQ(refreshes, 3);
}

class AppNavigationTest : public ::testing::Test
{
protected:
    QString location() const { return navigation.router()->locationText(); }

    // Declared before navigation, which is built from it and so must also be destroyed first.
    AuthStateRelay auth;
    AppNavigation navigation { auth };
};

TEST_F(AppNavigationTest, StartsAtTheBootScreenAndCarriesTheWantedLocationThroughSignIn)
{
    EXPECT_EQ(location(), QStringLiteral("/boot"));

    // The boot phase keeps the screen at /boot and packs path and query into one escaped value, so
    // the ? and = of chat=7 are not read as part of /boot's own query.
    navigation.router()->go(QStringLiteral("/detail/42?chat=7"));
    EXPECT_EQ(location(), QStringLiteral("/boot?redirect=%2Fdetail%2F42%3Fchat%3D7"));

    auth.set(unauthenticated);
    EXPECT_EQ(location(), QStringLiteral("/login?redirect=%2Fdetail%2F42%3Fchat%3D7"));

    auth.set(authenticated, QStringLiteral("u1"));
    EXPECT_EQ(location(), QStringLiteral("/detail/42?chat=7"));
    const router::RoutePage *detail = navigation.router()->top();
    EXPECT_EQ(detail->name(), QStringLiteral("detail"));
    EXPECT_EQ(detail->params().value(QStringLiteral("lectureId")), QVariant(QStringLiteral("42")));
    EXPECT_EQ(detail->query().value(QStringLiteral("chat")), QVariant(QStringLiteral("7")));
}

TEST(AppNavigationLog, NamesEachScreenThatComesOnTopAndNeverItsLocation)
{
    QStringList lines;
    // Installed before AppNavigation exists, so the line for the first screen is caught too.
    log::setSink([&](const QString &line) { lines << line; });
    {
        AuthStateRelay auth;
        AppNavigation navigation(auth);
        // Still the boot screen afterwards, only with a longer location, so no second boot line is
        // expected.
        navigation.router()->go(QStringLiteral("/detail/42?code=SECRET"));
        auth.set(unauthenticated);
        navigation.router()->refresh(); // the same screen again: no new line
        auth.set(authenticated, QStringLiteral("u1"));
    }
    // The sink refers to the local lines, so it is taken out before that list goes; the inner
    // scope has already ended the navigation.
    log::setSink({});
    EXPECT_EQ(lines,
        (QStringList { QStringLiteral("[nav] 보이는 화면: boot"), QStringLiteral("[nav] 보이는 화면: login"),
            QStringLiteral("[nav] 보이는 화면: detail") }));
}

TEST_F(AppNavigationTest, ARestoredSessionGoesStraightToTheCarriedLocation)
{
    auth.set(restoringSession);
    navigation.router()->go(QStringLiteral("/settings"));
    EXPECT_EQ(location(), QStringLiteral("/boot?redirect=%2Fsettings"));

    auth.set(authenticated, QStringLiteral("u1"));
    EXPECT_EQ(location(), QStringLiteral("/settings"));
}

TEST_F(AppNavigationTest, ConsentAndSignOutMoveOnlyAsTheirPhasesSay)
{
    auth.set(authenticated, QStringLiteral("u1"));
    EXPECT_EQ(location(), QStringLiteral("/dashboard"));
    navigation.router()->push(QStringLiteral("/settings"));

    // The redirect takes the top of the stack, /settings, as the destination; the dashboard
    // beneath it is dropped.
    auth.set(needsConsent, QStringLiteral("u1"));
    EXPECT_EQ(location(), QStringLiteral("/consent?redirect=%2Fsettings"));
    EXPECT_FALSE(navigation.router()->canPop()) << "a redirect replaces the whole stack";

    auth.set(authenticated, QStringLiteral("u1"));
    EXPECT_EQ(location(), QStringLiteral("/settings"));

    // Signing out leaves the location alone, which is why the login redirect after it can still
    // carry /settings.
    auth.set(signingOut, QStringLiteral("u1"));
    EXPECT_EQ(location(), QStringLiteral("/settings"));
    auth.set(unauthenticated);
    EXPECT_EQ(location(), QStringLiteral("/login?redirect=%2Fsettings"));
}

TEST_F(AppNavigationTest, UnknownLocationsShowTheNotFoundPageAndPopOrGoHomeLeadsToTheDashboard)
{
    auth.set(authenticated, QStringLiteral("u1"));
    navigation.router()->go(QStringLiteral("/no/such/screen"));
    EXPECT_EQ(navigation.router()->top()->name(), QStringLiteral("notFound"));

    navigation.router()->popOrGoHome();
    EXPECT_EQ(location(), QStringLiteral("/dashboard"));
}

TEST(RootNavigator, OffersTheRunsRouterOnlyWhileAViewShowsIt)
{
    AuthStateRelay auth;
    state::Container run;
    state::Container otherRun;
    RootNavigator &root = *run.read(rootNavigatorProvider);
    // Passing the root registers this router with it; the unique_ptr lets the test end the
    // navigation while root is still there to be asked.
    auto navigation = std::make_unique<AppNavigation>(auth, &root);
    EXPECT_EQ(root.router(), navigation->router());
    EXPECT_FALSE(root.isMounted());
    EXPECT_EQ(root.mountedRouter(), nullptr);
    EXPECT_EQ(otherRun.read(rootNavigatorProvider)->router(), nullptr) << "another run has a navigator of its own";

    // Being registered is not enough for mountedRouter(): it stays null until a view is attached.
    navigation->router()->attachView();
    EXPECT_TRUE(root.isMounted());
    EXPECT_EQ(root.mountedRouter(), navigation->router());
    navigation->router()->detachView();
    EXPECT_FALSE(root.isMounted());

    navigation.reset();
    EXPECT_EQ(root.router(), nullptr);
}

TEST(IntroMotionVisible, ShowsOnlyWhenDueUnsuppressedAndInAPhaseWithAUserScreen)
{
    // Reaches each phase only while signingOut keeps the highest enum value.
    for (int p = 0; p <= int(signingOut); ++p) {
        const auto phase = AuthPhase(p);
        const bool phaseShows = phase == unauthenticated || phase == needsConsent || phase == authenticated;
        EXPECT_EQ(introMotionVisible(true, phase, false), phaseShows) << p;
        EXPECT_FALSE(introMotionVisible(false, phase, false)) << p;
        EXPECT_FALSE(introMotionVisible(true, phase, true)) << p;
    }
}

TEST(RootOverlayState, TellsOnlyWhenADerivedOverlayFlagChanges)
{
    AuthStateRelay auth(test::authState(booting));
    RootOverlayState overlays(auth);
    QSignalSpy signingOutChanged(&overlays, &RootOverlayState::signingOutChanged);
    QSignalSpy introChanged(&overlays, &RootOverlayState::introVisibleChanged);

    overlays.setIntroDue(true);
    EXPECT_FALSE(overlays.introVisible()) << "never over the boot screen";
    auth.set(unauthenticated);
    EXPECT_TRUE(overlays.introVisible());
    auth.set(authenticated, QStringLiteral("u1"));
    EXPECT_EQ(introChanged.count(), 1) << "moving between two phases that both show it changes nothing";

    auth.set(signingOut, QStringLiteral("u1"));
    EXPECT_TRUE(overlays.signingOut());
    EXPECT_FALSE(overlays.introVisible());
    auth.set(unauthenticated);
    EXPECT_FALSE(overlays.signingOut());
    overlays.setIntroSuppressed(true);
    EXPECT_FALSE(overlays.introVisible());

    EXPECT_EQ(signingOutChanged.count(), 2);
    // Shown on unauthenticated, hidden on signingOut, shown on unauthenticated again, hidden by
    // suppression: four changes, while the step to authenticated adds none.
    EXPECT_EQ(introChanged.count(), 4);
}

} // namespace
} // namespace tavoni
