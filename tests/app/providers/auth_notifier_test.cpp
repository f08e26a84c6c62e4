// The notifier's own part: its first state and its transition step. Each flow has its own file.

#include "tests/support/auth_fixture.h"

namespace tavoni {
namespace {

using enum AuthPhase;

class AuthNotifierTest : public test::AuthFixture
{
};

TEST_F(AuthNotifierTest, StartsSignedOutWithoutAStoredSession)
{
    AuthNotifier &notifier = build();

    EXPECT_EQ(notifier.state().phase, unauthenticated);
    EXPECT_TRUE(notifier.state().pendingConsents.isEmpty());
    EXPECT_EQ(notifier.state().refreshEpoch, 0);
    settle();
    EXPECT_TRUE(backend.requestsTo("GET", "/api/v1/user/session").empty());
    EXPECT_TRUE(settler.settledFor.isEmpty());
}

TEST_F(AuthNotifierTest, ATransitionTheTableDoesNotListIsPerformedAndLogged)
{
    preferences.setBool(consentResolvedKey, true);
    client.events().setSession(test::makeSession(QStringLiteral("u1"), QStringLiteral("u1-token")));
    AuthNotifier &notifier = build();
    ASSERT_TRUE(waitFor([&] { return phase() == authenticated; }));
    client.passwordAnswer = test::SignInClient::refusal("Invalid login credentials");

    finish(notifier.loginWithEmail(QStringLiteral("u1@example.com"), QStringLiteral("pw")));

    EXPECT_TRUE(logLines.contains(QStringLiteral("[AuthPhase] 금지된 전이 시도(진행은 함) — AuthPhase.authenticated → "
                                                 "AuthPhase.authenticating (reason=login.email)")));
    EXPECT_EQ(phase(), unauthenticated);
    EXPECT_EQ(state().errorMessage, QStringLiteral("이메일 또는 비밀번호가 일치하지 않아요."));
}

} // namespace
} // namespace tavoni
