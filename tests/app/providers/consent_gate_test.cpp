#include "tests/support/auth_fixture.h"

#include <chrono>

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
        answerReconsents(R"({"required_reconsents":["terms"]})");
        AuthNotifier &notifier = build();
        client.signIn(test::makeSession(QStringLiteral("u1"), QStringLiteral("t")));
        EXPECT_TRUE(waitFor([&] { return phase() == needsConsent; }));
        return notifier;
    }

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
    for (const time::Micros wait : { 30s, 60s, 120s, 300s, 600s, 600s }) {
        SCOPED_TRACE(wait.count());
        time.advance(wait - 1s);
        settle();
        EXPECT_EQ(failedRechecks(), failed);
        time.advance(1s);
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

    time.advance(30s);
    time.advance(30min);
    settle();
    EXPECT_EQ(reconsentQuestions(), questions);

    answerReconsents(R"({"required_reconsents":[]})");
    preferences.remove(consentResolvedKey);
    lifecycle.set(AppLifecycleState::resumed);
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
    Reply slow = Reply::json(200, R"({"unexpected":true})");
    slow.delay = std::chrono::milliseconds(300);
    backend.on("GET", "/api/v1/legal/required-reconsents", slow);

    notifier.recheckConsentIfUnconfirmed();
    ASSERT_TRUE(waitFor([&] { return reconsentQuestions() == questions + 1; }));
    notifier.recheckConsentIfUnconfirmed();
    notifier.recheckConsentIfUnconfirmed();

    ASSERT_TRUE(waitFor([&] { return failedRechecks() == 2; }));
    settle();
    EXPECT_EQ(reconsentQuestions(), questions + 2);
}

TEST_F(ConsentGateTest, TheServerDecidesBetweenAuthenticatedAndNeedsConsent)
{
    givenUnconfirmedUser();

    answerReconsents(R"({"required_reconsents":["privacy"]})");
    time.advance(30s);
    ASSERT_TRUE(waitFor([&] { return phase() == needsConsent; }));
    EXPECT_EQ(state().pendingConsents, QStringList { "privacy" });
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
    Reply slow = Reply::json(200, R"({"required_reconsents":["terms"]})");
    slow.delay = std::chrono::milliseconds(300);
    backend.on("GET", "/api/v1/legal/required-reconsents", slow);

    notifier.recheckConsentIfUnconfirmed();
    ASSERT_TRUE(waitFor([&] { return reconsentQuestions() == questions + 1; }));
    client.events().emitEvent(auth::AuthEventKind::signedOut, std::nullopt);
    ASSERT_EQ(phase(), unauthenticated);
    test::spinUntil([] { return false; }, std::chrono::milliseconds(600));
    settle();

    EXPECT_EQ(phase(), unauthenticated);
    EXPECT_EQ(preferences.getBool(consentResolvedKey), true);
}

} // namespace
} // namespace tavoni
