/*
 * Builds the notifier with or without a stored session and follows the phases it goes through
 * until a restore ends. A restore starts in restoringSession, settles the device for the stored
 * user, then asks the server for the session status, and only then chooses where to go. The
 * fixture's client, settler, preferences and backend are scripted before build(), since the
 * notifier reads the stored session while it is built. Tests that loop over rows end each one with
 * nextRow() before the next notifier is built.
 */
#include "app/providers/sign_in_messages.h"
#include "tests/support/auth_fixture.h"

#include <chrono>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using enum AuthPhase;
using fakebackend::Reply;

class AuthRestoreTest : public test::AuthFixture
{
protected:
    /// A session stored by an earlier run, held by the client when the notifier is built.
    void givenStoredSession(const QString &userId = QStringLiteral("u1"))
    {
        // Has to run before build(): the notifier's very first state already carries this user.
        client.events().setSession(test::makeSession(userId, userId + "-token"));
    }
};

TEST_F(AuthRestoreTest, StartsSignedOutWithoutAStoredSession)
{
    AuthNotifier &notifier = build();

    EXPECT_EQ(notifier.state().phase, unauthenticated);
    EXPECT_TRUE(notifier.state().pendingConsents.isEmpty());
    EXPECT_EQ(notifier.state().refreshEpoch, 0);
    // Gives posted work its turns, so that a question or a settling started late would still be
    // caught by the two checks below.
    settle();
    EXPECT_TRUE(backend.requestsTo("GET", "/api/v1/user/session").empty());
    EXPECT_TRUE(settler.settledFor.isEmpty());
}

TEST_F(AuthRestoreTest, AStoredSessionIsRestoringWithItsUserUntilTheServerLetsItIn)
{
    givenStoredSession();
    AuthNotifier &notifier = build();

    // Before anything was asked: the stored user is known, the name falls back to the e-mail.
    EXPECT_EQ(notifier.state().phase, restoringSession);
    EXPECT_EQ(notifier.state().userId, QStringLiteral("u1"));
    EXPECT_EQ(notifier.state().userName, QStringLiteral("u1@example.com"));
    // Settling waits for a later turn of the event loop, so build() returns before the device was
    // touched.
    EXPECT_TRUE(settler.settledFor.isEmpty());

    // No local consent record: needsConsent first, then the consent check finds nothing pending.
    ASSERT_TRUE(waitFor([&] { return phase() == authenticated; }));
    EXPECT_EQ(settler.settledFor, QStringList { "u1" });
    // The test stored no record itself, so this true was written on the way from needsConsent to
    // authenticated.
    EXPECT_EQ(preferences.getBool(consentResolvedKey), true);
    EXPECT_EQ(backend.requestsTo("GET", "/api/v1/user/session").size(), 1u);
}

TEST_F(AuthRestoreTest, WithoutAnAnswerAtStartTheLocalConsentRecordChoosesThePhase)
{
    struct Row
    {
        const char *name;
        bool serverSilent; // no answer within the limit; otherwise the server fails at once
        std::optional<bool> consentResolved;
        AuthPhase expected;
    };
    const Row rows[] = {
        { "offline, consent resolved", false, true, authenticated },
        { "offline, nothing recorded", false, std::nullopt, needsConsent },
        { "server silent, consent resolved", true, true, authenticated },
        { "server silent, consent pending", true, false, needsConsent },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The second row writes no record and needs the key to be absent; the true of the first
        // row would otherwise let it in as authenticated.
        preferences.remove(consentResolvedKey);
        if (row.consentResolved)
            preferences.setBool(consentResolvedKey, *row.consentResolved);
        if (row.serverSilent) {
            Reply silent = Reply::json(200, R"({"account_status":"active"})");
            silent.delay = 5s;
            backend.on("GET", "/api/v1/user/session", silent);
        } else {
            answerSessionStatus(R"({"error":"UNAVAILABLE"})", 503);
        }
        // With the consent question failing as well, needsConsent stays put. If it were answered
        // with nothing pending, the phase would move on to authenticated, as in the test above.
        failReconsents();
        // Drops the requests of earlier rows, so that the wait for exactly one status request
        // below means the request of this row.
        backend.clearLog();
        givenStoredSession();
        build();

        if (row.serverSilent) {
            // Time moves only once the question is out; 20 s then takes the restore past its limit
            // for an answer.
            ASSERT_TRUE(waitFor([&] { return backend.requestsTo("GET", "/api/v1/user/session").size() == 1; }));
            time.advance(20s);
        }
        ASSERT_TRUE(waitFor([&] { return phase() != restoringSession; }));
        EXPECT_EQ(phase(), row.expected);
        EXPECT_EQ(state().userId, QStringLiteral("u1"));
        nextRow();
    }
}

TEST_F(AuthRestoreTest, AnAccountTheServerNoLongerKnowsIsSignedOut)
{
    answerSessionStatus(R"({"account_status":"not_found"})");
    givenStoredSession();
    recordPhases(build());

    ASSERT_TRUE(waitFor([&] { return phase() == unauthenticated; }));
    // Recording starts after build(), when restoringSession is already the state, so the list
    // opens with accountGone. The phase passes through signingOut and does not jump straight to
    // the login screen.
    EXPECT_EQ(phases, (QList<AuthPhase> { accountGone, signingOut, unauthenticated }));
    EXPECT_EQ(client.events().signOutCalls(), 1);
    EXPECT_FALSE(client.currentSession());
    EXPECT_FALSE(state().userId);
}

TEST_F(AuthRestoreTest, AScheduledDeletionIsReadFromTheServer)
{
    struct Row
    {
        std::string body;
        std::optional<time::Instant> expected;
    };
    // The first time is 1893456000 for the start of 2030, plus 86400 for one day and 11045 for
    // 03:04:05, which makes 1893553445. A time that cannot be parsed counts as none and does not
    // stop the restore.
    const Row rows[] = {
        { R"({"account_status":"deletion_pending","deletion_scheduled_at":"2030-01-02T03:04:05Z"})",
            time::Instant::fromSeconds(1893553445) },
        { R"({"account_status":"deletion_pending","deletion_scheduled_at":"next week"})", std::nullopt },
        { R"({"account_status":"active"})", std::nullopt },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.body);
        answerSessionStatus(row.body);
        preferences.setBool(consentResolvedKey, true);
        givenStoredSession();
        build();
        ASSERT_TRUE(waitFor([&] { return phase() == authenticated; }));
        EXPECT_EQ(state().deletionScheduledAt, row.expected);
        nextRow();
    }
}

TEST_F(AuthRestoreTest, ARestoreThatCannotSettleTheDeviceEndsOnTheLoginScreen)
{
    struct Row
    {
        const char *name;
        bool settlingFails;
    };
    for (const Row &row : { Row { "settling fails", true }, Row { "records of another account stay", false } }) {
        SCOPED_TRACE(row.name);
        settler.fails = row.settlingFails;
        // Matters for the second row only: in the first the settler throws before it returns its
        // answer.
        settler.answer.recordsClean = false;
        givenStoredSession();
        // Compared as a difference, so the check does not depend on how many sign-outs earlier
        // rows left in the count.
        const int signOutsBefore = client.events().signOutCalls();
        build();

        ASSERT_TRUE(waitFor([&] { return phase() != restoringSession; }));
        EXPECT_EQ(phase(), unauthenticated);
        EXPECT_EQ(state().errorMessage, deviceNotClearedMessage);
        EXPECT_EQ(client.events().signOutCalls(), signOutsBefore + 1);
        EXPECT_FALSE(client.currentSession());
        // The device is settled before the server is asked, so a failed settling leaves no status
        // request behind.
        EXPECT_TRUE(backend.requestsTo("GET", "/api/v1/user/session").empty());
        nextRow();
    }
}

TEST_F(AuthRestoreTest, ADeviceThatChangedHandsOutANewRefreshEpoch)
{
    settler.answer.switched = true;
    preferences.setBool(consentResolvedKey, true);
    givenStoredSession();
    build();

    ASSERT_TRUE(waitFor([&] { return phase() == authenticated; }));
    // The epoch starts at 0 and goes up by one when settling reports a switch.
    EXPECT_EQ(state().refreshEpoch, 1);
}

TEST_F(AuthRestoreTest, ATransitionTheTableDoesNotListIsPerformedAndLogged)
{
    // Lets the restore end in authenticated, the phase from which the table does not list
    // authenticating.
    preferences.setBool(consentResolvedKey, true);
    givenStoredSession();
    AuthNotifier &notifier = build();
    ASSERT_TRUE(waitFor([&] { return phase() == authenticated; }));
    client.passwordAnswer = test::SignInClient::refusal("Invalid login credentials");

    finish(notifier.loginWithEmail(QStringLiteral("u1@example.com"), QStringLiteral("pw")));

    EXPECT_TRUE(logLines.contains(QStringLiteral("[AuthPhase] 금지된 전이 시도(진행은 함) — AuthPhase.authenticated → "
                                                 "AuthPhase.authenticating (reason=login.email)")));
    // The refused login does not go back to the earlier authenticated phase, although u1 was
    // signed in when it began.
    EXPECT_EQ(phase(), unauthenticated);
    EXPECT_EQ(state().errorMessage, QStringLiteral("이메일 또는 비밀번호가 일치하지 않아요."));
}

} // namespace
} // namespace tavoni
