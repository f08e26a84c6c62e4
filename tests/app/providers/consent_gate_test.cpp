/*
 * Tests when the required-reconsents question is asked again and what its answer may change. The
 * first fixture drives the gate through an AuthNotifier and a fake backend; the second holds a
 * ConsentGate by itself over a fake host and forwards the host's transitions to it. Time is moved
 * by hand, so a test advances it, lets the event loop settle and then counts questions or
 * failures. An answer acts on the phase, the pending consents and the record under
 * consentResolvedKey, unless the user, the gate or the notifier is gone by then.
 */
#include "app/providers/consent_gate.h"
#include "tests/app/providers/auth_flow_fakes.h"
#include "tests/support/auth_fixture.h"

#include <chrono>
#include <memory>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using enum AuthPhase;
using fakebackend::Reply;

class ConsentGateTest : public test::AuthFixture
{
protected:
    /// Signed in while the consent question fails: the local record lets the user in, unconfirmed.
    AuthNotifier &givenUnconfirmedUser()
    {
        // The record and the failing question have to be in place before signIn, because the
        // sign-in sets off the first check.
        preferences.setBool(consentResolvedKey, true);
        failReconsents();
        AuthNotifier &notifier = build();
        client.signIn(test::makeSession(QStringLiteral("u1"), QStringLiteral("t")));
        EXPECT_TRUE(waitFor([&] { return phase() == authenticated; }));
        return notifier;
    }

    /// Signed in with consents pending.
    AuthNotifier &givenPendingConsent()
    {
        // Has to be set before signIn, whose check then finds "terms" owed and leads to
        // needsConsent.
        answerReconsents(R"({"required_reconsents":["terms"]})");
        AuthNotifier &notifier = build();
        client.signIn(test::makeSession(QStringLiteral("u1"), QStringLiteral("t")));
        EXPECT_TRUE(waitFor([&] { return phase() == needsConsent; }));
        return notifier;
    }

    // Reads the failures from the log, so a changed log text breaks the tests that wait on it. It
    // rises when a check has failed, whereas reconsentQuestions() rises when one is asked. The
    // failure at sign-in is not included: the backoff test expects 0 right after it.
    int failedRechecks() const
    {
        return int(logLines.filter(QStringLiteral("[consent] required-reconsents 확인 실패")).size());
    }
};

TEST_F(ConsentGateTest, FailedRechecksBackOffWhileInTheForeground)
{
    givenUnconfirmedUser();
    const int questionsAfterSignIn = reconsentQuestions();

    int failed = 0;
    // Each wait runs from the failure before it. The second 600 s shows that the wait stops
    // growing there.
    for (const time::Micros wait : { 30s, 60s, 120s, 300s, 600s, 600s }) {
        SCOPED_TRACE(wait.count());
        // Stops one second short of the wait, and settling gives a check that came too early the
        // chance to show up.
        time.advance(wait - 1s);
        settle();
        EXPECT_EQ(failedRechecks(), failed);
        time.advance(1s);
        // The failure has to be seen before time moves again, so that the next wait is measured
        // from it.
        ASSERT_TRUE(waitFor([&] { return failedRechecks() == failed + 1; }));
        ++failed;
    }
    EXPECT_EQ(reconsentQuestions(), questionsAfterSignIn + 6);
    EXPECT_EQ(phase(), authenticated);
}

TEST_F(ConsentGateTest, ARecheckDueInTheBackgroundWaitsForTheNextResume)
{
    AuthNotifier &notifier = givenUnconfirmedUser();
    const int questions = reconsentQuestions();
    lifecycle.set(AppLifecycleState::hidden);

    // The first wait of 30 s ends while the app is hidden. The half hour after it shows that no
    // question is sent later in the background either.
    time.advance(30s);
    time.advance(30min);
    settle();
    EXPECT_EQ(reconsentQuestions(), questions);

    answerReconsents(R"({"required_reconsents":[]})");
    // givenUnconfirmedUser() set this record, so it is removed here; its return then proves that
    // the new answer was taken in.
    preferences.remove(consentResolvedKey);
    lifecycle.set(AppLifecycleState::resumed);
    // The lifecycle change and this call together must lead to one question, not two.
    notifier.recheckConsentIfUnconfirmed();
    ASSERT_TRUE(waitFor([&] { return preferences.getBool(consentResolvedKey) == true; }));
    EXPECT_EQ(reconsentQuestions(), questions + 1);

    // Confirmed now: neither the timer nor a resume asks again.
    notifier.recheckConsentIfUnconfirmed();
    time.advance(30min);
    settle();
    EXPECT_EQ(reconsentQuestions(), questions + 1);
}

TEST_F(ConsentGateTest, ResumesDuringARunningCheckLeadToExactlyOneMoreCheck)
{
    AuthNotifier &notifier = givenUnconfirmedUser();
    const int questions = reconsentQuestions();
    // A 200 without required_reconsents counts as a failed check, so both runs can be counted in
    // the log. The delay keeps the first check running while the next two calls arrive.
    Reply slow = Reply::json(200, R"({"unexpected":true})");
    slow.delay = std::chrono::milliseconds(300);
    backend.on("GET", "/api/v1/legal/required-reconsents", slow);

    notifier.recheckConsentIfUnconfirmed();
    ASSERT_TRUE(waitFor([&] { return reconsentQuestions() == questions + 1; }));
    notifier.recheckConsentIfUnconfirmed();
    notifier.recheckConsentIfUnconfirmed();

    ASSERT_TRUE(waitFor([&] { return failedRechecks() == 2; }));
    settle();
    // One question for the check that was running and one for the two calls made meanwhile, which
    // are folded together.
    EXPECT_EQ(reconsentQuestions(), questions + 2);
}

TEST_F(ConsentGateTest, TheServerDecidesBetweenAuthenticatedAndNeedsConsent)
{
    givenUnconfirmedUser();

    answerReconsents(R"({"required_reconsents":["privacy"]})");
    // Reaches the first wait of the backoff, so the new answer is fetched by the timer and not by
    // a call from the test.
    time.advance(30s);
    ASSERT_TRUE(waitFor([&] { return phase() == needsConsent; }));
    EXPECT_EQ(state().pendingConsents, QStringList { "privacy" });
    // The record has to go as well: it would let the user in the next time the question fails.
    EXPECT_FALSE(preferences.contains(consentResolvedKey));
}

TEST_F(ConsentGateTest, AUserWhoOwesConsentIsNeverRecheckedUntilTheConsentScreenIsPassed)
{
    AuthNotifier &notifier = givenPendingConsent();
    const int questions = reconsentQuestions();

    notifier.recheckConsentIfUnconfirmed();
    time.advance(30min);
    settle();
    EXPECT_EQ(reconsentQuestions(), questions);

    // Passing the screen changes the phase and writes the record without asking the server, so the
    // count of questions stays the same to the end of the test.
    notifier.markConsentSatisfied();
    EXPECT_EQ(phase(), authenticated);
    EXPECT_TRUE(state().pendingConsents.isEmpty());
    EXPECT_EQ(preferences.getBool(consentResolvedKey), true);
    notifier.recheckConsentIfUnconfirmed();
    time.advance(30min);
    settle();
    EXPECT_EQ(reconsentQuestions(), questions);
}

TEST_F(ConsentGateTest, AnAnswerForAUserWhoLeftIsDropped)
{
    AuthNotifier &notifier = givenUnconfirmedUser();
    const int questions = reconsentQuestions();
    // Taken in, this answer would move the phase to needsConsent and remove the record, so a wrong
    // use of it shows in the checks at the end.
    Reply slow = Reply::json(200, R"({"required_reconsents":["terms"]})");
    slow.delay = std::chrono::milliseconds(300);
    backend.on("GET", "/api/v1/legal/required-reconsents", slow);

    notifier.recheckConsentIfUnconfirmed();
    // The question must have reached the backend before the sign-out, or there would be no late
    // answer to drop.
    ASSERT_TRUE(waitFor([&] { return reconsentQuestions() == questions + 1; }));
    SignOutIntent::mark(SignOutSource::refreshFailed401);
    client.events().emitEvent(auth::AuthEventKind::signedOut, std::nullopt);
    ASSERT_EQ(phase(), unauthenticated);
    // The condition is never true, so this runs the event loop for the full 600 ms, twice the
    // reply's delay, and the late answer has time to arrive.
    test::spinUntil([] { return false; }, std::chrono::milliseconds(600));
    settle();

    EXPECT_EQ(phase(), unauthenticated);
    EXPECT_EQ(preferences.getBool(consentResolvedKey), true);
}

/// The gate alone, told of every transition as the notifier tells it.
class ConsentGateAloneTest : public test::FlowFixture
{
protected:
    void SetUp() override
    {
        FlowFixture::SetUp();
        gate = std::make_unique<ConsentGate>(host);
        // Looks at gate anew on each transition, because a test may destroy or replace it; the
        // check covers the time in which there is none.
        host.afterTransition = [this] {
            if (gate)
                gate->syncWithState();
        };
    }

    void TearDown() override
    {
        // The gate was built over host, so it goes before the base fixture is torn down.
        gate.reset();
        FlowFixture::TearDown();
    }

    /// Moves time by `wait` and lets what falls due run.
    void after(time::Micros wait)
    {
        time.advance(wait);
        settle();
    }

    std::unique_ptr<ConsentGate> gate;
};

TEST_F(ConsentGateAloneTest, EachUserStartsTheBackoffAtItsFirstWait)
{
    givenSignedIn(QStringLiteral("u1"));
    host.asked.reconsentsFail = true;
    gate->scheduleRecheck();
    // These two failures use up the 30 s and 60 s waits, so u1's next one would be 120 s.
    after(30s);
    after(60s);
    ASSERT_EQ(host.asked.reconsentQuestions, 2);

    host.transition(unauthenticated, QStringLiteral("signedOut"));
    client.events().setSession(test::makeSession(QStringLiteral("u2"), QStringLiteral("u2-token")));
    host.transition(authenticated, QStringLiteral("signedIn"), { .userId = QStringLiteral("u2") });
    gate->scheduleRecheck();

    // With u1's backoff carried over, no question would come until 120 s. The third one after 29 +
    // 1 s shows that u2 starts again at 30 s.
    after(29s);
    EXPECT_EQ(host.asked.reconsentQuestions, 2);
    after(1s);
    EXPECT_EQ(host.asked.reconsentQuestions, 3);
}

TEST_F(ConsentGateAloneTest, AnAnswerThatOutlivesTheGateOrItsNotifierChangesNothing)
{
    struct Row
    {
        const char *name;
        bool gateDestroyed; // else the notifier was disposed
    };
    for (const Row &row : { Row { "the notifier was disposed", false }, Row { "the gate was destroyed", true } }) {
        SCOPED_TRACE(row.name);
        givenSignedIn(QStringLiteral("u1"));
        // Forgets the steps of the sign-in, so the check for empty steps covers only what the late
        // answer does.
        host.steps.clear();
        host.asked.reconsents = QStringList { QStringLiteral("terms") };
        // Holds the answer back until setValue() below, so the gate or its notifier ends in the
        // middle of the question.
        host.asked.reconsentsHold.emplace();
        // A QCoro task starts running when it is called, so the check is already under way when
        // the row's change is made.
        QCoro::Task<void> checking = gate->check(QStringLiteral("u1"));

        if (row.gateDestroyed)
            gate.reset();
        else
            host.disposed = true;
        host.asked.reconsentsHold->setValue();
        // The coroutine has to run to its end even after its gate was destroyed, without reaching
        // for that gate.
        test::await(std::move(checking));
        settle();

        EXPECT_TRUE(host.steps.isEmpty());
        EXPECT_EQ(host.state().phase, authenticated);
        EXPECT_FALSE(preferences.contains(consentResolvedKey));
        EXPECT_EQ(time.timers.pendingCount(), 0);
        // Puts both back for the next row, whichever of the two this row took away.
        gate = std::make_unique<ConsentGate>(host);
        host.disposed = false;
    }
}

} // namespace
} // namespace tavoni
