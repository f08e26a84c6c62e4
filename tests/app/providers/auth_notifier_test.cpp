// The notifier's own part: its first state and its transition step. Each flow has its own file.

#include "app/services/session/refresh_guard.h"
#include "tests/support/auth_fixture.h"

#include <chrono>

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

TEST_F(AuthNotifierTest, SigningOutStalesTheLeavingAccountsWorkAndSigningTheSameAccountInAgainDoesNotReviveIt)
{
    build();
    const auth::Session session = test::makeSession(QStringLiteral("u1"), QStringLiteral("u1-token"));
    client.signIn(session);
    ASSERT_TRUE(waitFor([&] { return phase() == authenticated; }));
    const AccountStamp stamp = RefreshGuard::captureAccount();
    ASSERT_EQ(stamp.accountId, QStringLiteral("u1"));
    // GIVEN a read of the account that the server turns away for now, waiting out its back-off to try again
    backend.on("GET", "/api/v1/legal/versions", fakebackend::Reply::json(503, R"({"detail":"busy"})"));
    QCoro::Task<QMap<QString, QString>> read = api->getLegalVersions();
    ASSERT_TRUE(waitFor([&] { return backend.requestsTo("GET", "/api/v1/legal/versions").size() == 1; }));
    settle();

    // WHEN the account signs out (a refresh refused for good), and the same account signs in again before the retry
    // is due
    SignOutIntent::mark(SignOutSource::refreshFailed401);
    test::await(client.signOut());
    ASSERT_TRUE(waitFor([&] { return phase() == unauthenticated; }));
    client.signIn(session);
    ASSERT_TRUE(waitFor([&] { return phase() == authenticated; }));
    backend.on("GET", "/api/v1/legal/versions", fakebackend::Reply::json(200, R"({"terms":"3"})"));
    time.advance(std::chrono::minutes(1));

    // THEN the write guards refuse what was stamped before the sign-out, and the retry never goes out
    EXPECT_FALSE(RefreshGuard::isCurrentAccount(stamp));
    EXPECT_TRUE(RefreshGuard::isCurrentAccount(RefreshGuard::captureAccount()));
    EXPECT_ANY_THROW(test::await(std::move(read)));
    EXPECT_EQ(backend.requestsTo("GET", "/api/v1/legal/versions").size(), 1u);
}

} // namespace
} // namespace tavoni
