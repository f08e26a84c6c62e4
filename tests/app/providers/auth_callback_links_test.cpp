/*
 * Checks how a link handed over by the host becomes a sign-in, on its way from AppLinkSource
 * through AuthCallbackLinks to the AuthNotifier and the sign-in client. A code is exchanged while
 * a browser sign-in waits for it, or at the start of a run when a verifier is stored from an
 * earlier one. The tests read the result from the links the client exchanged and from the phase.
 */
#include "app/providers/auth_callback_links.h"
#include "app/providers/sign_in_messages.h"
#include "app/services/app_link_source.h"
#include "tests/support/auth_fixture.h"

namespace tavoni {
namespace {

using enum AuthPhase;

const QString signInLink = QStringLiteral("com.tavoni.app://login-callback?code=c1");

class AuthCallbackLinksTest : public test::AuthFixture
{
protected:
    AuthNotifier &buildWithLinks()
    {
        AuthNotifier &notifier = build();
        links.start(source);
        links.setNotifier(&notifier);
        return notifier;
    }

    /// Delivers `link` as the host would and lets its exchange, if any, run.
    void deliver(const QString &link)
    {
        source.deliver(link);
        settle();
    }

    // Declared before the links object that is started on it, so it is destroyed after that
    // object.
    AppLinkSource source;
    AuthCallbackLinks links { clientSlot };
};

TEST_F(AuthCallbackLinksTest, OnlyTheSignInLinkIsOurs)
{
    // Scheme and host decide. A longer path, more query items or a missing code make no
    // difference.
    const std::pair<const char *, bool> rows[] = {
        { "com.tavoni.app://login-callback?code=abc", true },
        { "com.tavoni.app://login-callback/extra/path?code=abc&state=x", true },
        { "com.tavoni.app://login-callback", true },
        { "com.tavoni.app://other-host?code=abc", false },
        { "https://login-callback?code=abc", false },
        { "com.tavoni.other://login-callback?code=abc", false },
    };
    for (const auto &[link, ours] : rows)
        EXPECT_EQ(AuthCallbackLinks::isOurCallback(QUrl(QString::fromUtf8(link))), ours) << link;
}

TEST_F(AuthCallbackLinksTest, ALinkWithoutAWaitingSignInChangesNothing)
{
    buildWithLinks();

    deliver(QStringLiteral("com.tavoni.app://login-callback?code=foreign"));

    EXPECT_TRUE(client.exchangedLinks.isEmpty());
    EXPECT_EQ(phase(), unauthenticated);
    EXPECT_FALSE(state().errorMessage);
    EXPECT_FALSE(client.currentSession());
}

TEST_F(AuthCallbackLinksTest, AWaitingBrowserSignInExchangesEachCodeOnce)
{
    AuthNotifier &notifier = buildWithLinks();
    finish(notifier.loginWithKakao());

    // Carries the same code on a foreign host; it must neither be exchanged nor use the code up
    // for the real link.
    deliver(QStringLiteral("com.tavoni.app://other-host?code=c1"));
    // Both copies are delivered without settling in between, so the second does not wait for the
    // first exchange to end.
    source.deliver(QStringLiteral("com.tavoni.app://login-callback/desktop?code=c1&state=z"));
    source.deliver(QStringLiteral("com.tavoni.app://login-callback/desktop?code=c1&state=z"));

    ASSERT_TRUE(waitFor([&] { return phase() == authenticated; }));
    EXPECT_EQ(client.exchangedLinks.size(), 1);
    EXPECT_EQ(state().userId, QStringLiteral("link-user"));
}

TEST_F(AuthCallbackLinksTest, ACodeTheServiceRefusesEndsTheSignInAndIsNotTriedAgain)
{
    AuthNotifier &notifier = buildWithLinks();
    finish(notifier.loginWithGoogle());
    client.exchangeAnswer
        = test::SignInClient::refusal("invalid flow state, no valid flow state found", "flow_state_not_found");

    deliver(signInLink);

    EXPECT_EQ(phase(), unauthenticated);
    EXPECT_EQ(state().errorMessage, signInLinkRefusedMessage);

    // A sign-in is waiting again, so only the memory of the refused code can stop the link: the
    // count stays at 1 and the phase stays authenticating.
    finish(notifier.loginWithGoogle());
    deliver(signInLink);
    EXPECT_EQ(client.exchangedLinks.size(), 1);
    EXPECT_EQ(phase(), authenticating);
}

TEST_F(AuthCallbackLinksTest, ACodeThatGotNoAnswerCanComeAgain)
{
    AuthNotifier &notifier = buildWithLinks();
    finish(notifier.loginWithApple());
    client.exchangeAnswer = test::SignInClient::unreachable();

    deliver(signInLink);
    // Without an answer the code does not count as used and the sign-in keeps waiting, so the same
    // link is exchanged a second time below.
    EXPECT_EQ(phase(), authenticating);
    EXPECT_FALSE(state().errorMessage);

    client.exchangeAnswer = {};
    deliver(signInLink);
    ASSERT_TRUE(waitFor([&] { return phase() == authenticated; }));
    EXPECT_EQ(client.exchangedLinks.size(), 2);
}

TEST_F(AuthCallbackLinksTest, TheStartLinkOfABrowserSignInFromAnEarlierRunIsExchanged)
{
    verifier.stored = true;
    source.deliver(signInLink); // the host hands it over before the notifier exists
    links.start(source);
    settle();
    EXPECT_TRUE(client.exchangedLinks.isEmpty());

    // The link was held while there was no notifier; setting one is what starts its exchange.
    links.setNotifier(&build());

    ASSERT_TRUE(waitFor([&] { return phase() == authenticated; }));
    EXPECT_EQ(client.exchangedLinks.size(), 1);
}

TEST_F(AuthCallbackLinksTest, AStoredVerifierDoesNotOpenTheDoorOnceASignInOfThisRunBegan)
{
    verifier.stored = true;
    AuthNotifier &notifier = buildWithLinks();
    client.passwordAnswer = test::SignInClient::refusal("Invalid login credentials");
    // The refused password leaves the phase unauthenticated with the verifier still stored, much
    // like a fresh start. What differs is that a sign-in has begun in this run, and that alone
    // keeps the link out.
    finish(notifier.loginWithEmail(QStringLiteral("a@example.com"), QStringLiteral("pw")));

    deliver(signInLink);

    EXPECT_TRUE(client.exchangedLinks.isEmpty());
    EXPECT_EQ(phase(), unauthenticated);
}

} // namespace
} // namespace tavoni
