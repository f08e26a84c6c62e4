/*
 * Pins down when refresh tickets go stale. A ticket for one key fails after that key's reset, a
 * ticket over all keys fails just for keys reset since it was taken, and an account boundary ends
 * both kinds. The tests capture tickets first, then reset or open a boundary, and then ask the
 * guard again.
 */
#include "app/services/session/keyed_refresh_guard.h"
#include "tests/doubles/manual_account_boundary.h"

#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

namespace {

using tavoni::KeyedRefreshGuard;
using tavoni::ManualAccountBoundary;
using tavoni::test::ScopedAccountBoundary;

TEST(KeyedRefreshGuard, AResetStalesOnlyThatKeysTickets)
{
    ScopedAccountBoundary scope;
    KeyedRefreshGuard guard;
    const auto a = guard.capture("lecture-a");
    const auto b = guard.capture("lecture-b");
    const auto all = guard.captureAll();

    guard.reset("lecture-a");

    EXPECT_FALSE(guard.isCurrentTicket("lecture-a", a));
    EXPECT_TRUE(guard.isCurrentTicket("lecture-b", b));
    // One all-keys ticket gives two answers here, stale for lecture-a and good for lecture-b,
    // because it is judged per key.
    EXPECT_FALSE(guard.isUnchangedSince("lecture-a", all));
    EXPECT_TRUE(guard.isUnchangedSince("lecture-b", all));
    EXPECT_TRUE(guard.isCurrentTicket("lecture-a", guard.capture("lecture-a")));
}

TEST(KeyedRefreshGuard, AnAllKeysTicketTakenAfterAResetHoldsUntilThatKeysNextReset)
{
    ScopedAccountBoundary scope;
    KeyedRefreshGuard guard;
    guard.reset("lecture-a");
    // Taken after the first reset of lecture-a, so that reset does not count against it.
    const auto all = guard.captureAll();

    guard.reset("lecture-b");
    EXPECT_TRUE(guard.isUnchangedSince("lecture-a", all)) << "another key's reset leaves lecture-a unchanged";
    EXPECT_FALSE(guard.isUnchangedSince("lecture-b", all));

    guard.reset("lecture-a");
    EXPECT_FALSE(guard.isUnchangedSince("lecture-a", all));
}

TEST(KeyedRefreshGuard, EveryTicketGoesStaleAtAnAccountBoundary)
{
    ScopedAccountBoundary scope;
    scope.boundary.setAccountId("user-a");
    KeyedRefreshGuard guard;
    const auto one = guard.capture("lecture-a");
    const auto all = guard.captureAll();

    scope.boundary.openBoundary();

    EXPECT_FALSE(guard.isCurrentTicket("lecture-a", one));
    // lecture-b was never reset, so only the boundary can make this ticket fail.
    EXPECT_FALSE(guard.isUnchangedSince("lecture-b", all));
}

} // namespace
