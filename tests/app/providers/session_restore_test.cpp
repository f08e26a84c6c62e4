/*
 * Checks how a stored session is taken back at start-up, and how a later validation acts on the
 * server's account status. The first fixture builds the whole notifier over a fake backend: a
 * session goes into the client, build() starts the restore, and waitFor lets it run until the
 * phase settles. The second drives the restore directly against a host that records its steps, so
 * a test can hold an answer back and count the transitions it causes. Tables reuse one fixture for
 * several rows, so state left by one row has to be overwritten before the next.
 */
#include "app/providers/consent_gate.h"
#include "app/providers/session_restore.h"
#include "app/providers/sign_in_messages.h"
#include "tests/app/providers/auth_flow_fakes.h"
#include "tests/support/auth_fixture.h"

#include <chrono>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using enum AuthPhase;
using fakebackend::Reply;

class SessionRestoreTest : public test::AuthFixture
{
protected:
    /// A session stored by an earlier run, held by the client when the notifier is built.
    void givenStoredSession(const QString &userId = QStringLiteral("u1"))
    {
        client.events().setSession(test::makeSession(userId, userId + "-token"));
    }
};

TEST_F(SessionRestoreTest, AStoredSessionIsRestoringWithItsUserUntilTheServerLetsItIn)
{
    // The session has to be in the client before build(), because the notifier is expected to be
    // restoring with a known user as soon as it exists.
    givenStoredSession();
    AuthNotifier &notifier = build();

    // Before anything was asked: the stored user is known, the name falls back to the e-mail.
    EXPECT_EQ(notifier.state().phase, restoringSession);
    EXPECT_EQ(notifier.state().userId, QStringLiteral("u1"));
    EXPECT_EQ(notifier.state().userName, QStringLiteral("u1@example.com"));
    // Building alone must not settle the device; that belongs to the asynchronous part, which runs
    // once waitFor turns the event loop.
    EXPECT_TRUE(settler.settledFor.isEmpty());

    // No local consent record: needsConsent first, then the consent check finds nothing pending.
    ASSERT_TRUE(waitFor([&] { return phase() == authenticated; }));
    EXPECT_EQ(settler.settledFor, QStringList { "u1" });
    // The finished consent check leaves its result in the preferences, where a later start without
    // an answer can find it.
    EXPECT_EQ(preferences.getBool(consentResolvedKey), true);
    EXPECT_EQ(backend.requestsTo("GET", "/api/v1/user/session").size(), 1u);
}

TEST_F(SessionRestoreTest, WithoutAnAnswerAtStartTheLocalConsentRecordChoosesThePhase)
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
        // Absent and false are separate cases, so the key is removed first. Without this, the true
        // written by the first row would still be there in the second, which expects needsConsent
        // from a missing record.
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
        failReconsents();
        // The wait below looks for exactly one status request, so requests of earlier rows must
        // not be counted.
        backend.clearLog();
        givenStoredSession();
        build();

        if (row.serverSilent) {
            // The clock may jump only once the request has arrived; a limit that started counting
            // after the jump would not have run out.
            ASSERT_TRUE(waitFor([&] { return backend.requestsTo("GET", "/api/v1/user/session").size() == 1; }));
            time.advance(20s);
        }
        // Waiting for any phase other than restoringSession lets a wrong choice fail in the
        // comparison below, which shows the phase reached, instead of as a timeout.
        ASSERT_TRUE(waitFor([&] { return phase() != restoringSession; }));
        EXPECT_EQ(phase(), row.expected);
        EXPECT_EQ(state().userId, QStringLiteral("u1"));
        nextRow();
    }
}

TEST_F(SessionRestoreTest, AnAccountTheServerNoLongerKnowsIsSignedOut)
{
    answerSessionStatus(R"({"account_status":"not_found"})");
    givenStoredSession();
    // Recording starts after build(), so restoringSession is not in the list and the first
    // recorded phase is accountGone.
    recordPhases(build());

    ASSERT_TRUE(waitFor([&] { return phase() == unauthenticated; }));
    EXPECT_EQ(phases, (QList<AuthPhase> { accountGone, signingOut, unauthenticated }));
    EXPECT_EQ(client.events().signOutCalls(), 1);
    EXPECT_FALSE(client.currentSession());
    EXPECT_FALSE(state().userId);
}

TEST_F(SessionRestoreTest, AScheduledDeletionIsReadFromTheServer)
{
    struct Row
    {
        std::string body;
        std::optional<time::Instant> expected;
    };
    // The first date is the start of 2030 (1893456000) plus one day (86400) and 03:04:05 (11045
    // seconds), giving 1893553445. An unreadable date leaves the schedule empty but does not stop
    // the restore from reaching authenticated.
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

TEST_F(SessionRestoreTest, ARestoreThatCannotSettleTheDeviceEndsOnTheLoginScreen)
{
    struct Row
    {
        const char *name;
        bool settlingFails;
    };
    for (const Row &row : { Row { "settling fails", true }, Row { "records of another account stay", false } }) {
        SCOPED_TRACE(row.name);
        settler.fails = row.settlingFails;
        // Both rows leave the records unclean; they differ in whether settling itself fails or
        // finishes with that answer. Either way the user must not get in.
        settler.answer.recordsClean = false;
        givenStoredSession();
        // The client and its count carry over between rows, so each row checks for one more
        // sign-out than before, not for a fixed total.
        const int signOutsBefore = client.events().signOutCalls();
        build();

        ASSERT_TRUE(waitFor([&] { return phase() != restoringSession; }));
        EXPECT_EQ(phase(), unauthenticated);
        EXPECT_EQ(state().errorMessage, deviceNotClearedMessage);
        EXPECT_EQ(client.events().signOutCalls(), signOutsBefore + 1);
        EXPECT_FALSE(client.currentSession());
        // Settling comes before the status question: a device that cannot be settled ends the
        // restore without the server being asked.
        EXPECT_TRUE(backend.requestsTo("GET", "/api/v1/user/session").empty());
        nextRow();
    }
}

TEST_F(SessionRestoreTest, ADeviceThatChangedHandsOutANewRefreshEpoch)
{
    settler.answer.switched = true;
    preferences.setBool(consentResolvedKey, true);
    givenStoredSession();
    build();

    ASSERT_TRUE(waitFor([&] { return phase() == authenticated; }));
    EXPECT_EQ(state().refreshEpoch, 1);
}

/// The restore alone, with the consent gate it hands the user to.
class SessionRestoreAloneTest : public test::FlowFixture
{
protected:
    void SetUp() override
    {
        FlowFixture::SetUp();
        // The gate is told of each transition through this hook, so it follows the phases the
        // restore sets without the restore's test calling it.
        host.afterTransition = [this] { consent.syncWithState(); };
    }

    // Without a date the key is left out of the map altogether. The date is a QVariant so that a
    // row can also pass a number where text is expected.
    static QVariantMap answer(const QString &accountStatus, const QVariant &deletionAt = {})
    {
        QVariantMap status { { QStringLiteral("account_status"), accountStatus } };
        if (deletionAt.isValid())
            status.insert(QStringLiteral("deletion_scheduled_at"), deletionAt);
        return status;
    }

    // Declaration order matters: the restore is constructed from the gate and the hand-over flows,
    // so both must come before it.
    ConsentGate consent { host };
    test::HandOverFlows handOver { host, preferences };
    SessionRestore restore { host, consent, handOver.signOut, handOver.entry };
};

TEST_F(SessionRestoreAloneTest, AValidationAfterSignInFollowsTheServersScheduledDeletion)
{
    const time::Instant known = time::Instant::fromSeconds(1893553445); // 2030-01-02T03:04:05Z
    struct Row
    {
        const char *name;
        std::optional<time::Instant> before;
        QVariantMap answer;
        std::optional<time::Instant> after;
        bool changed;
    };
    // A readable answer replaces the known date, and one without a schedule clears it. A date that
    // cannot be read, or is a number instead of text, keeps what was known, unlike at the restore,
    // where there is no earlier value to keep.
    const Row rows[] = {
        { "deletion requested", std::nullopt, answer("deletion_pending", "2030-01-02T03:04:05Z"), known, true },
        { "deletion cancelled elsewhere", known, answer("active"), std::nullopt, true },
        { "nothing scheduled", std::nullopt, answer("active"), std::nullopt, false },
        { "unreadable date", known, answer("deletion_pending", "next week"), known, false },
        { "date that is no text", known, answer("deletion_pending", 1893553445), known, false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        givenSignedIn(QStringLiteral("u1"));
        // The date is put straight into the state and the steps are cleared afterwards, so the
        // count below covers the validation alone.
        host.current.deletionScheduledAt = row.before;
        host.steps.clear();
        host.asked.status = row.answer;

        test::await(restore.validate(QStringLiteral("u1")));

        EXPECT_EQ(host.state().phase, authenticated);
        EXPECT_EQ(host.state().deletionScheduledAt, row.after);
        // A changed schedule is published in one transition; an equal one, such as nothing before
        // and nothing after, causes none.
        EXPECT_EQ(host.steps.size(), row.changed ? 1 : 0);
    }
}

TEST_F(SessionRestoreAloneTest, AnAnswerAboutAUserWhoLeftIsDropped)
{
    struct Row
    {
        const char *name;
        AuthPhase phase;
        QVariantMap answer;
    };
    // Each answer would have an effect if the user were still there: a sign-out, a new deletion
    // date, or the end of restoring.
    const Row rows[] = {
        { "account gone, after sign-in", authenticated, answer("not_found") },
        { "deletion scheduled, after sign-in", authenticated, answer("deletion_pending", "2030-01-02T03:04:05Z") },
        { "account active, while restoring", restoringSession, answer("active") },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        client.reset();
        givenSignedIn(QStringLiteral("u1"), row.phase);
        host.asked.status = row.answer;
        // The hold keeps the status answer open, so the validation started next stays suspended
        // while the user leaves.
        host.asked.statusHold.emplace();
        QCoro::Task<void> validating = restore.validate(QStringLiteral("u1"));

        host.transition(unauthenticated, QStringLiteral("signedOut"));
        // The sign-out transition above recorded a step of its own; clearing it means that
        // whatever is found later came from the late answer.
        host.steps.clear();
        host.asked.statusHold->setValue();
        // Awaiting the task to its end makes the empty list meaningful, since the validation has
        // then had its chance to act.
        test::await(std::move(validating));

        EXPECT_TRUE(host.steps.isEmpty());
        EXPECT_EQ(client.events().signOutCalls(), 0);
        host.asked.statusHold.reset();
    }
}

} // namespace
} // namespace tavoni
