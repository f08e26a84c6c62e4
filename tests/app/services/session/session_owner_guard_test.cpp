/*
 * Tests how SessionOwnerGuard decides whose session counts. On attach it accepts the client's
 * current session; later auth events replace that owner, clear it, or leave it alone. When a late
 * token refresh puts the wrong user into the client, the guard corrects the client by a sign-out
 * or a restore, but only once the event loop turns. Tests therefore emit an event, drain the loop
 * and then read the fake client's counters. admitsCurrentSession is the separate check for
 * requests, comparing a session's user with the accepted one.
 */
#include "app/services/session/session_owner_guard.h"

#include "app/services/session/sign_out_intent.h"
#include "platform/log/log.h"
#include "tests/app/services/session/session_test_support.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>

namespace {

using tavoni::SessionOwnerGuard;
using tavoni::SignOutIntent;
using tavoni::SignOutSource;
using tavoni::auth::AuthEventKind;
using tavoni::auth::Session;
using tavoni::test::makeSession;

std::optional<Session> sessionOf(const char *userId)
{
    if (!userId)
        return std::nullopt;
    // The token is derived from the id, so user-a gets user-a-token and sessions of two users
    // differ in more than the id.
    return makeSession(QString::fromLatin1(userId), QStringLiteral("%1-token").arg(QLatin1String(userId)));
}

std::optional<QString> acceptedUser(const SessionOwnerGuard &guard)
{
    const auto &accepted = guard.acceptedSession();
    return accepted ? std::optional(accepted->user.id) : std::nullopt;
}

class SessionOwnerGuardTest : public ::testing::Test
{
protected:
    SessionOwnerGuardTest()
    {
        tavoni::log::setSink([this](const QString &line) { logLines.append(line); });
    }
    // The sink captures this and writes to logLines, so it is removed before the members go. scope
    // is declared first and thus torn down after logLines, when a log line would have nowhere to
    // land.
    ~SessionOwnerGuardTest() override { tavoni::log::setSink({}); }

    /// The guard follows a client that holds `userId`'s session (none for nullptr).
    void givenAttachedWith(const char *userId)
    {
        // The session has to be set first, because attach accepts whatever the client holds at
        // that moment.
        scope.client.setSession(sessionOf(userId));
        scope.guard.attach(scope.client);
    }

    bool logged(const QString &start) const
    {
        // Compares the start only, so a test need not know the details that may follow in the
        // line.
        return std::any_of(logLines.cbegin(), logLines.cend(), [&](const QString &l) { return l.startsWith(start); });
    }

    tavoni::test::SessionFixtureScope scope;
    QStringList logLines;
};

TEST_F(SessionOwnerGuardTest, AdmitsASessionUnlessItBelongsToAnotherUserThanTheAcceptedOne)
{
    struct Case
    {
        const char *name;
        const char *accepted;
        const char *requestSession;
        bool admitted;
    };
    const Case cases[] = {
        { "no session: requests go out without a bearer token", "user-a", nullptr, true },
        { "nothing accepted", nullptr, "user-b", true },
        { "the accepted user with new tokens", "user-a", "user-a", true },
        { "another user", "user-a", "user-b", false },
    };
    for (const auto &c : cases) {
        // The rows share one fixture and attach again each time. The second row needs this to
        // forget user-a from the first, or user-b would be refused.
        givenAttachedWith(c.accepted);
        EXPECT_EQ(scope.guard.admitsCurrentSession(sessionOf(c.requestSession)), c.admitted) << c.name;
    }
}

TEST(SessionOwnerGuard, JudgesEachTokenRefreshAgainstTheAcceptedSession)
{
    struct Case
    {
        const char *name;
        const char *accepted;
        bool signedOut;
        const char *refreshed;
        // The user whose session the client holds when the guard judges the refresh; it can differ
        // from the refreshed user.
        const char *clientHolds;
        const char *acceptedAfter;
        int signOuts;
        int restores;
    };
    // The guard steps in only if the client really holds the unwanted session. A refresh of user-a
    // over accepted user-b costs one restore when the client holds user-a, and none when it holds
    // user-c. After a sign-out the same test decides between one sign-out and none.
    const Case cases[] = {
        { "late refresh of the account that left", nullptr, true, "user-a", "user-a", nullptr, 1, 0 },
        { "late refresh after sign-out, client already on another user", nullptr, true, "user-a", "user-b", nullptr, 0,
            0 },
        { "nothing accepted, no sign-out: the refresh is accepted", nullptr, false, "user-a", "user-a", "user-a", 0,
            0 },
        { "refresh of the accepted user", "user-a", false, "user-a", "user-a", "user-a", 0, 0 },
        { "late refresh of A over accepted B", "user-b", false, "user-a", "user-a", "user-b", 0, 1 },
        { "refresh of A while the client holds C", "user-b", false, "user-a", "user-c", "user-b", 0, 0 },
    };
    for (const auto &c : cases) {
        tavoni::test::SessionFixtureScope local;
        local.client.setSession(sessionOf(c.accepted));
        // Subscribed before the guard attaches so that it hears the event first and puts the row's
        // session into the client before the guard looks.
        tavoni::auth::AuthEventSubscription ahead = local.client.subscribe(
            [&local, holds = sessionOf(c.clientHolds)](const auto &) { local.client.setSession(holds); });
        local.guard.attach(local.client);
        if (c.signedOut)
            local.guard.recordSignedOut();

        local.client.emitEvent(AuthEventKind::tokenRefreshed, makeSession(c.refreshed, "refreshed-token"));
        // Ended before the drain, because the guard's deferred correction runs there and any event
        // it raised would make this listener overwrite the client's session again.
        ahead.reset();
        tavoni::test::drainEvents();

        EXPECT_EQ(acceptedUser(local.guard), c.acceptedAfter ? std::optional(QString(c.acceptedAfter)) : std::nullopt)
            << c.name;
        EXPECT_EQ(local.client.signOutCalls(), c.signOuts) << c.name;
        EXPECT_EQ(local.client.restoredSessions().size(), c.restores) << c.name;
    }
}

TEST_F(SessionOwnerGuardTest, AStaleSessionAfterSignOutIsSignedOutWithItsReasonRecorded)
{
    givenAttachedWith("user-a");
    scope.guard.recordSignedOut();

    scope.client.emitEvent(AuthEventKind::tokenRefreshed, sessionOf("user-a"));
    EXPECT_EQ(scope.client.signOutCalls(), 0) << "nothing calls back into the client inside its own event delivery";
    // Lets the sign-out that the guard put off during delivery run now.
    tavoni::test::drainEvents();

    EXPECT_EQ(scope.client.signOutCalls(), 1);
    EXPECT_FALSE(scope.client.currentSession());
    // The recorded reason matters: a direct signedOut event without one is left alone by the
    // guard, as the table of other events shows.
    EXPECT_EQ(SignOutIntent::recentSourceOrUnknown(), SignOutSource::staleSessionDiscarded);
    EXPECT_FALSE(scope.guard.acceptedSession());
    EXPECT_TRUE(scope.guard.hasSignedOut()) << "only a new sign-in re-establishes an owner";
    EXPECT_TRUE(logged("[auth] 로그아웃 뒤 도착한 앞 계정 토큰 갱신"));
}

TEST_F(SessionOwnerGuardTest, RequestsAreRefusedUntilTheAcceptedSessionIsBackInTheClient)
{
    givenAttachedWith("user-b");

    scope.client.emitEvent(AuthEventKind::tokenRefreshed, sessionOf("user-a"));
    // In this gap the client already holds user-a while user-b is still the accepted owner, so a
    // request sent now would carry the wrong account.
    EXPECT_FALSE(scope.guard.admitsCurrentSession(scope.client.currentSession()));
    tavoni::test::drainEvents();

    ASSERT_TRUE(scope.client.currentSession());
    EXPECT_EQ(scope.client.currentSession()->user.id, "user-b");
    // One restore, fed with the complete JSON of the accepted session and not with that of the
    // refreshed one.
    EXPECT_EQ(scope.client.restoredSessions(), QList<QByteArray> { sessionOf("user-b")->json });
    EXPECT_TRUE(scope.guard.admitsCurrentSession(scope.client.currentSession()));
    EXPECT_TRUE(logged("[auth] 앞 계정의 늦은 토큰 갱신이 지금 계정을 덮음"));
}

TEST_F(SessionOwnerGuardTest, AFailedRestoreIsLoggedAndNothingEscapes)
{
    Session unreadable = *sessionOf("user-b");
    // Only the JSON is spoilt; the user id stays user-b. Attach can still accept the session, and
    // the fault shows when the guard tries to restore from it.
    unreadable.json = "{}";
    scope.client.setSession(unreadable);
    scope.guard.attach(scope.client);

    scope.client.emitEvent(AuthEventKind::tokenRefreshed, sessionOf("user-a"));
    tavoni::test::drainEvents();

    EXPECT_TRUE(logged("[auth] 받아들인 세션 되돌리기 실패: "));
    EXPECT_EQ(acceptedUser(scope.guard), "user-b");
    // The failed restore leaves user-a in the client and user-b as owner, so requests stay refused
    // instead of going out under the wrong account.
    EXPECT_FALSE(scope.guard.admitsCurrentSession(scope.client.currentSession()));
}

TEST(SessionOwnerGuard, OtherEventsAcceptSignOutOrLeaveTheOwnerAlone)
{
    struct Case
    {
        const char *name;
        AuthEventKind kind;
        const char *session;
        // Relayed events follow looser rules: a refresh of another user replaces the owner, where
        // a direct one would be undone, and a sign-out counts without a recorded reason.
        bool relayed;
        bool reasonRecorded;
        const char *acceptedAfter;
        bool signedOutAfter;
    };
    // Every row starts with user-b accepted, so user-b afterwards means the event was ignored,
    // user-a means it was accepted, and nullptr means the owner was cleared.
    const Case cases[] = {
        { "initial session", AuthEventKind::initialSession, "user-a", false, false, "user-a", false },
        { "signed in", AuthEventKind::signedIn, "user-a", false, false, "user-a", false },
        { "password recovery", AuthEventKind::passwordRecovery, "user-a", false, false, "user-a", false },
        { "user updated", AuthEventKind::userUpdated, "user-a", false, false, "user-a", false },
        { "MFA challenge verified", AuthEventKind::mfaChallengeVerified, "user-a", false, false, "user-a", false },
        { "signed in without a session", AuthEventKind::signedIn, nullptr, false, false, "user-b", false },
        { "user deleted changes nothing", AuthEventKind::userDeleted, "user-a", false, false, "user-b", false },
        { "signed out with a recorded reason", AuthEventKind::signedOut, nullptr, false, true, nullptr, true },
        { "signed out without a reason is the notifier's call", AuthEventKind::signedOut, nullptr, false, false,
            "user-b", false },
        { "relayed refresh of another user is accepted as it is", AuthEventKind::tokenRefreshed, "user-a", true, false,
            "user-a", false },
        { "relayed sign-out needs no reason", AuthEventKind::signedOut, nullptr, true, false, nullptr, true },
        { "relayed event without a session", AuthEventKind::userDeleted, nullptr, true, false, "user-b", false },
    };
    for (const auto &c : cases) {
        // This client passes events on without touching its own session, which stays user-b. A
        // changed owner can therefore only come from the event. It is declared before the guard so
        // that it outlives the guard's subscription.
        tavoni::test::RelayingAuthClient client;
        client.session = sessionOf("user-b");
        SessionOwnerGuard guard;
        guard.attach(client);
        // The reason has to be in place before delivery, since the guard looks for it while
        // handling the signedOut event.
        if (c.reasonRecorded)
            SignOutIntent::mark(SignOutSource::explicitLogout);

        client.deliver({ c.kind, sessionOf(c.session), c.relayed });

        EXPECT_EQ(acceptedUser(guard), c.acceptedAfter ? std::optional(QString(c.acceptedAfter)) : std::nullopt)
            << c.name;
        EXPECT_EQ(guard.hasSignedOut(), c.signedOutAfter) << c.name;
        // The intent is shared by the whole process and no fixture clears it here. Left behind,
        // explicitLogout would make the next row, a sign-out without a reason, count as a real
        // one.
        SignOutIntent::clear();
    }
}

TEST_F(SessionOwnerGuardTest, TheGuardHasJudgedAnEventBeforeLaterListenersSeeIt)
{
    givenAttachedWith(nullptr);
    std::optional<QString> seenByNotifier;
    // Subscribed after the guard attached, so it is called later in the same delivery. Reading the
    // owner inside the callback shows that the guard was already done; a check after emitEvent
    // could not.
    const tavoni::auth::AuthEventSubscription notifier
        = scope.client.subscribe([&](const auto &) { seenByNotifier = acceptedUser(scope.guard); });

    scope.client.emitEvent(AuthEventKind::signedIn, sessionOf("user-a"));

    EXPECT_EQ(seenByNotifier, "user-a");
}

TEST_F(SessionOwnerGuardTest, ADetachedGuardAcceptsNothingAndAdmitsEverySession)
{
    givenAttachedWith("user-a");
    // Detaching both forgets user-a and stops listening, so the sign-in below leaves no owner, and
    // without an owner there is nobody to refuse user-b for.
    scope.guard.detach();

    scope.client.emitEvent(AuthEventKind::signedIn, sessionOf("user-b"));

    EXPECT_FALSE(scope.guard.acceptedSession());
    EXPECT_FALSE(scope.guard.hasSignedOut());
    EXPECT_TRUE(scope.guard.admitsCurrentSession(sessionOf("user-b")));
}

TEST_F(SessionOwnerGuardTest, TwoGuardsEachFollowOnlyTheirOwnClient)
{
    givenAttachedWith("user-a");
    tavoni::test::FakeAuthClient otherClient;
    otherClient.setSession(sessionOf("user-b"));
    // Declared after otherClient, so it is destroyed first and lets go of a client that still
    // exists.
    SessionOwnerGuard other;
    other.attach(otherClient);

    // Reaches the first guard only. The events that follow are interleaved between the two clients
    // so that any state shared by the guards would show up in the wrong one.
    scope.guard.recordSignedOut();
    otherClient.emitEvent(AuthEventKind::signedIn, sessionOf("user-c"));
    scope.client.emitEvent(AuthEventKind::tokenRefreshed, sessionOf("user-a"));
    tavoni::test::drainEvents();

    EXPECT_FALSE(scope.guard.acceptedSession());
    EXPECT_TRUE(scope.guard.hasSignedOut());
    EXPECT_EQ(scope.client.signOutCalls(), 1) << "the stale session of the signed-out run is discarded";
    EXPECT_EQ(acceptedUser(other), "user-c");
    EXPECT_FALSE(other.hasSignedOut());
    EXPECT_EQ(otherClient.signOutCalls(), 0);
    // The same session gets opposite answers: this guard owns user-c and refuses user-a, while the
    // first guard has no owner since its sign-out and admits it.
    EXPECT_FALSE(other.admitsCurrentSession(sessionOf("user-a")));
    EXPECT_TRUE(scope.guard.admitsCurrentSession(sessionOf("user-a")));

    scope.guard.detach();
    EXPECT_TRUE(other.isAttached());
}

} // namespace
