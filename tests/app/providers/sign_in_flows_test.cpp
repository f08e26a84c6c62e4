#include "app/navigation/app_navigation.h"
#include "app/providers/sign_in_messages.h"
#include "tests/support/auth_fixture.h"

#include <stdexcept>

namespace tavoni {
namespace {

using enum AuthPhase;

class SignInFlowsTest : public test::AuthFixture
{
};

TEST_F(SignInFlowsTest, AnEmailSignInEntersByTheServersConsentAnswer)
{
    struct Row
    {
        std::string reconsents;
        std::optional<bool> localRecord;
        AuthPhase expected;
        QStringList pending;
        std::optional<bool> recordAfter;
    };
    const Row rows[] = {
        { R"({"required_reconsents":[]})", std::nullopt, authenticated, {}, true },
        { R"({"required_reconsents":["terms","privacy"]})", true, needsConsent, { "terms", "privacy" }, std::nullopt },
        // The question fails: the local record decides and is left as it was.
        { R"({"unexpected":true})", true, authenticated, {}, true },
        { R"({"unexpected":true})", std::nullopt, needsConsent, {}, std::nullopt },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.reconsents);
        answerReconsents(row.reconsents);
        preferences.remove(consentResolvedKey);
        if (row.localRecord)
            preferences.setBool(consentResolvedKey, *row.localRecord);
        client.passwordSignIns.clear();
        AuthNotifier &notifier = build();
        recordPhases(notifier);

        finish(notifier.loginWithEmail(QStringLiteral("  a@example.com \n"), QStringLiteral(" pass word ")));
        ASSERT_TRUE(waitFor([&] { return phase() != authenticating; }));

        EXPECT_EQ(
            client.passwordSignIns.value(0), qMakePair(QStringLiteral("a@example.com"), QStringLiteral(" pass word ")));
        EXPECT_EQ(phases.first(), authenticating);
        EXPECT_EQ(phase(), row.expected);
        EXPECT_EQ(state().pendingConsents, row.pending);
        EXPECT_EQ(state().userId, QStringLiteral("a@example.com"));
        EXPECT_EQ(preferences.getBool(consentResolvedKey), row.recordAfter);
        nextRow();
    }
}

TEST_F(SignInFlowsTest, AFailedEmailSignInReturnsToTheLoginScreenWithItsSentence)
{
    struct Row
    {
        const char *name;
        test::SignInClient::SessionAnswer answer;
        QString message;
    };
    const Row rows[] = {
        { "wrong password", test::SignInClient::refusal("Invalid login credentials", "invalid_credentials"),
            QStringLiteral("이메일 또는 비밀번호가 일치하지 않아요.") },
        { "service unreachable", test::SignInClient::unreachable(), signInNetworkMessage },
        { "anything else", []() -> auth::Session { throw std::runtime_error("socket closed"); }, signInNetworkMessage },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        client.passwordAnswer = row.answer;
        AuthNotifier &notifier = build();

        finish(notifier.loginWithEmail(QStringLiteral("a@example.com"), QStringLiteral("pw")));

        EXPECT_EQ(phase(), unauthenticated);
        EXPECT_EQ(state().errorMessage, row.message);
        nextRow();
    }
}

TEST_F(SignInFlowsTest, ABrowserSignInOpensTheProvidersPageAndWaitsForTheLink)
{
    AuthNotifier &notifier = build();

    finish(notifier.loginWithGoogle());

    ASSERT_EQ(client.browserRequests.size(), 1);
    EXPECT_EQ(client.browserRequests[0].first, QStringLiteral("google"));
    EXPECT_EQ(client.browserRequests[0].second, QUrl(QStringLiteral("https://web.example/auth/desktop/")));
    EXPECT_EQ(phase(), authenticating);
    EXPECT_FALSE(notifier.canCancelPendingLogin());

    EXPECT_EQ(signInRedirectFor(QStringLiteral("http://127.0.0.1:8787/")),
        QUrl(QStringLiteral("http://127.0.0.1:8787/auth/desktop/")));
}

TEST_F(SignInFlowsTest, ABrowserSignInThatCannotStartShowsWhy)
{
    struct Row
    {
        const char *name;
        bool opens;
        std::optional<auth::AuthError> failure;
        QString message;
    };
    const Row rows[] = {
        { "no browser opened", false, std::nullopt, browserNotOpenedMessage },
        // The service's English text is never shown as it stands.
        { "service refused", true,
            auth::AuthError(auth::AuthError::Kind::Api, QStringLiteral("Request rate limit reached"), 429),
            QStringLiteral("잠시 후 다시 시도해주세요.") },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        client.browserOpens = row.opens;
        client.browserFailure = row.failure;
        AuthNotifier &notifier = build();

        finish(notifier.loginWithKakao());

        EXPECT_EQ(phase(), unauthenticated);
        EXPECT_EQ(state().errorMessage, row.message);
        nextRow();
    }
}

TEST_F(SignInFlowsTest, ASignInWhoseSessionChangedWhileSettlingIsDropped)
{
    AuthNotifier &notifier = build();
    settler.hold.emplace();

    finish(notifier.loginWithEmail(QStringLiteral("a@example.com"), QStringLiteral("pw")));
    ASSERT_EQ(settler.settledFor, QStringList { "a@example.com" });
    client.events().setSession(test::makeSession(QStringLiteral("b@example.com"), QStringLiteral("b-token")));
    settler.hold->setValue();

    ASSERT_TRUE(waitFor([&] {
        return logLines.contains(QStringLiteral("[auth] signedIn 처리 중 세션이 바뀜(로그아웃 등) — 낡은 전이 폐기"));
    }));
    EXPECT_EQ(phase(), authenticating);
    EXPECT_FALSE(state().userId);
}

TEST_F(SignInFlowsTest, ASignInOnAnUncleanDeviceIsRefused)
{
    settler.answer.recordsClean = false;
    AuthNotifier &notifier = build();

    finish(notifier.loginWithEmail(QStringLiteral("a@example.com"), QStringLiteral("pw")));

    ASSERT_TRUE(waitFor([&] { return phase() == unauthenticated; }));
    EXPECT_EQ(state().errorMessage, deviceNotClearedMessage);
    EXPECT_FALSE(client.currentSession());
    EXPECT_TRUE(backend.requestsTo("GET", "/api/v1/legal/required-reconsents").empty());
}

TEST_F(SignInFlowsTest, TheRouterFollowsTheSignInFromTheLoginScreen)
{
    struct Row
    {
        std::string reconsents;
        QString page;
    };
    for (const Row &row : { Row { R"({"required_reconsents":[]})", QStringLiteral("dashboard") },
             Row { R"({"required_reconsents":["terms"]})", QStringLiteral("consent") } }) {
        SCOPED_TRACE(row.page.toStdString());
        answerReconsents(row.reconsents);
        AuthNotifier &notifier = build();
        AppNavigation navigation(notifier);
        ASSERT_EQ(navigation.router()->top()->name(), QStringLiteral("login"));

        finish(notifier.loginWithEmail(QStringLiteral("a@example.com"), QStringLiteral("pw")));
        EXPECT_EQ(navigation.router()->top()->name(), QStringLiteral("login"));
        ASSERT_TRUE(waitFor([&] { return phase() != authenticating; }));

        EXPECT_EQ(navigation.router()->top()->name(), row.page);
        nextRow();
    }
}

} // namespace
} // namespace tavoni
