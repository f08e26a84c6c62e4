/*
 * Settles which account counts as current when the owner guard and the client's session disagree,
 * and how long an account stamp stays valid. The guard's accepted owner comes first, a recorded
 * sign-out means nobody, and the client's own session is used only when the guard has neither.
 * Stamps are tied to the boundary generation, so they are tested across sign-ins and across an
 * opened boundary.
 */
#include "app/services/session/session_account_boundary.h"

#include "app/services/session/refresh_guard.h"
#include "tests/app/services/session/session_test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using tavoni::RefreshGuard;
using tavoni::auth::AuthEventKind;
using tavoni::test::makeSession;

std::optional<tavoni::auth::Session> sessionOf(const char *userId)
{
    // A null id stands for having no session, which lets the tables write nullptr.
    if (!userId)
        return std::nullopt;
    return makeSession(QString::fromLatin1(userId), QStringLiteral("token"));
}

TEST(SessionAccountBoundary, TheCurrentAccountIsTheGuardsOwnerBeforeTheClientsSession)
{
    struct Case
    {
        const char *name;
        bool clientInstalled;
        bool guardAttached;
        const char *accepted;
        bool signOutRecorded;
        const char *clientHolds;
        const char *expected;
    };
    const Case cases[] = {
        { "client not initialised yet", false, false, nullptr, false, "user-a", nullptr },
        { "no guard: the client's user", true, false, nullptr, false, "user-a", "user-a" },
        { "no guard, no session", true, false, nullptr, false, nullptr, nullptr },
        { "accepted B wins over a newer session of A", true, true, "user-b", false, "user-a", "user-b" },
        { "after a recorded sign-out nobody, whatever the client holds", true, true, nullptr, true, "user-a", nullptr },
        { "guard with no owner and no sign-out: the client's user", true, true, nullptr, false, "user-a", "user-a" },
    };
    for (const auto &c : cases) {
        tavoni::test::SessionFixtureScope scope;
        // Must precede attach, which takes the session held at that moment as the accepted one.
        // The later setSession changes what the client holds but not the guard's owner, so
        // accepted B and held A can exist together.
        scope.client.setSession(sessionOf(c.accepted));
        if (c.guardAttached)
            scope.guard.attach(scope.client);
        if (c.signOutRecorded)
            scope.guard.recordSignedOut();
        scope.client.setSession(sessionOf(c.clientHolds));
        // With the slot empty there is no current account, even though the client object still
        // holds user-a.
        if (!c.clientInstalled)
            scope.clientSlot.set(nullptr);

        const std::optional<QString> expected = c.expected ? std::optional(QString(c.expected)) : std::nullopt;
        EXPECT_EQ(scope.boundary.currentAccountId(), expected) << c.name;
        // Asks again through the static accessor, which reaches the boundary that the fixture
        // installed for the process.
        EXPECT_EQ(RefreshGuard::currentAccountId(), expected) << c.name << " (through the process boundary)";
    }
}

TEST(SessionAccountBoundary, StampsOutliveASignInButNotABoundaryEvenForTheSameUser)
{
    tavoni::test::SessionFixtureScope scope;
    scope.guard.attach(scope.client);
    const qint64 before = RefreshGuard::accountGeneration();

    // Taken while nobody is signed in, so its account id is empty. An empty id does not clash with
    // the user who signs in next.
    const tavoni::AccountStamp signedOut = RefreshGuard::captureAccount();
    scope.client.emitEvent(AuthEventKind::signedIn, sessionOf("user-a"));
    const tavoni::AccountStamp first = RefreshGuard::captureAccount();

    EXPECT_FALSE(signedOut.accountId);
    EXPECT_EQ(first.accountId, "user-a");
    EXPECT_TRUE(RefreshGuard::isCurrentAccount(signedOut)) << "no boundary between: a sign-in alone keeps it";

    RefreshGuard::openAccountBoundary();
    scope.guard.recordSignedOut();
    scope.client.emitEvent(AuthEventKind::signedIn, sessionOf("user-a"));

    // The counter is compared with its value at the start, so of two sign-ins, a recorded sign-out
    // and one opened boundary, only the boundary moved it.
    EXPECT_EQ(RefreshGuard::accountGeneration(), before + 1);
    EXPECT_FALSE(RefreshGuard::isCurrentAccount(signedOut));
    EXPECT_FALSE(RefreshGuard::isCurrentAccount(first)) << "the same user again is still after the boundary";
    EXPECT_TRUE(RefreshGuard::isCurrentAccount(RefreshGuard::captureAccount()));
}

} // namespace
