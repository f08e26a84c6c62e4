/*
 * Checks decideRouteRedirect as a table: a phase and a location go in, and either a new location
 * or nothing, meaning stay, comes out. Nothing is navigated, so each row stands alone and does not
 * depend on the rows before it. A destination travels between /boot, /login and /consent as an
 * escaped redirect value, and the authenticated phase unpacks it or falls back to /dashboard.
 */
#include "app/navigation/route_redirect.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QMetaEnum>

namespace tavoni {
namespace {

struct Case
{
    AuthPhase phase;
    const char *at;
    // Compared as exact text, escapes included.
    std::optional<const char *> goesTo; // none: stays
};

const char *nameOf(AuthPhase phase)
{
    // valueToKey gives null for a value that has no key in the enum.
    return QMetaEnum::fromType<AuthPhase>().valueToKey(int(phase));
}

TEST(DecideRouteRedirect, SendsEachPhaseWhereItBelongsAndCarriesOnlySafeDestinations)
{
    using enum AuthPhase;
    const Case cases[] = {
        // Settling the session: the boot screen, remembering where the user was going.
        { booting, "/boot", std::nullopt },
        { booting, "/boot?redirect=%2Fsettings", std::nullopt },
        { booting, "/auth/callback", std::nullopt },
        { booting, "/detail/42?chat=7", "/boot?redirect=%2Fdetail%2F42%3Fchat%3D7" },
        { restoringSession, "/dashboard", "/boot?redirect=%2Fdashboard" },
        { restoringSession, "/boot?redirect=%2Fsettings", std::nullopt },

        // Nobody signed in: the login screen, the destination carried over from the boot screen.
        { unauthenticated, "/login", std::nullopt },
        { unauthenticated, "/login?redirect=%2Fsettings", std::nullopt },
        { unauthenticated, "/boot?redirect=%2Fdetail%2F42%3Fchat%3D7", "/login?redirect=%2Fdetail%2F42%3Fchat%3D7" },
        { unauthenticated, "/boot", "/login?redirect=%2Fboot" },
        { unauthenticated, "/boot?redirect=%2F%2Fevil.example",
            "/login?redirect=%2Fboot%3Fredirect%3D%252F%252Fevil.example" },
        { unauthenticated, "/dashboard?tab=chats", "/login?redirect=%2Fdashboard%3Ftab%3Dchats" },
        { unauthenticated, "/auth/callback", "/login?login_error=oauth" },
        { unauthenticated, "/auth/callback?code=abc", "/login?login_error=oauth" },
        { accountGone, "/auth/callback", "/login?login_error=oauth" },
        { accountGone, "/login", std::nullopt },
        { accountGone, "/settings", "/login?redirect=%2Fsettings" },
        { authenticating, "/auth/callback", std::nullopt },
        { authenticating, "/login", std::nullopt },
        { authenticating, "/dashboard", "/login?redirect=%2Fdashboard" },

        // Signed in: the carried destination, else the dashboard; other screens stay.
        { authenticated, "/login?redirect=%2Fdetail%2F42%3Fchat%3D7", "/detail/42?chat=7" },
        { authenticated, "/boot?redirect=%2Fsettings", "/settings" },
        { authenticated, "/consent?redirect=%2Fchats", "/chats" },
        { authenticated, "/login", "/dashboard" },
        { authenticated, "/auth/callback", "/dashboard" },
        { authenticated, "/login?redirect=%2F%2Fevil.example", "/dashboard" },
        { authenticated, "/login?redirect=%2F%5Cevil.example", "/dashboard" },
        { authenticated, "/login?redirect=https%3A%2F%2Fevil.example", "/dashboard" },
        { authenticated, "/login?redirect=", "/dashboard" },
        { authenticated, "/dashboard", std::nullopt },
        { authenticated, "/detail/42?chat=7", std::nullopt },
        { authenticated, "/nowhere", std::nullopt },

        // Consent owed: the consent screen with what the user was heading for; the legal texts stay readable.
        { needsConsent, "/consent", std::nullopt },
        { needsConsent, "/consent?redirect=%2Fsettings", std::nullopt },
        { needsConsent, "/legal/terms", std::nullopt },
        { needsConsent, "/dashboard", "/consent" },
        { needsConsent, "/dashboard?tab=chats", "/consent?redirect=%2Fdashboard%3Ftab%3Dchats" },
        { needsConsent, "/login?redirect=/settings", "/consent?redirect=%2Fsettings" },
        { needsConsent, "/login", "/consent" },
        { needsConsent, "/boot?redirect=%2F%2Fevil.example", "/consent" },
        { needsConsent, "/auth/callback", "/consent" },
        { needsConsent, "/settings", "/consent?redirect=%2Fsettings" },

        // Signing out never moves: the signing-out overlay covers whatever is there.
        { signingOut, "/dashboard", std::nullopt },
        { signingOut, "/login", std::nullopt },
        { signingOut, "/boot", std::nullopt },
        { signingOut, "/auth/callback", std::nullopt },
    };
    for (const Case &c : cases) {
        const router::Location uri = router::Location::parse(QString::fromUtf8(c.at));
        // The type is spelled out because QString and nullopt have no common type for the two
        // branches. A row without a target thus compares as an empty optional and not as an empty
        // string.
        const std::optional<QString> expected
            = c.goesTo ? std::optional<QString>(QString::fromUtf8(*c.goesTo)) : std::nullopt;
        // EXPECT and not ASSERT, so the rest of the table still runs after a failing row; the
        // phase name and location tell which row it was.
        EXPECT_EQ(decideRouteRedirect(uri.path(), c.phase, uri), expected) << nameOf(c.phase) << " at " << c.at;
    }
}

} // namespace
} // namespace tavoni
