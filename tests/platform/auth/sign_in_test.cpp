/*
 * Covers signing in through the browser and by password, from the first request to the stored
 * session. In the browser flow signInWithOAuth stores a verifier and opens an address, the fake
 * service turns that address into a link, and exchangeCodeFromLink trades the link's code and the
 * verifier for a session. The calls must come in that order, and the failing cases break it at one
 * step each. Fixture members such as the verifier store, the session store and the list of opened
 * addresses are shared by all clients of a test.
 */
#include "platform/auth/pkce.h"
#include "tests/platform/auth/hosted_auth_fixture.h"

#include <QUrlQuery>

#include <functional>

namespace tavoni::test {
namespace {

using auth::AuthError;
using auth::AuthEventKind;
using fakebackend::FakeAuthRoute;

const QString verifierKey = QString::fromLatin1(auth::codeVerifierKey);

// The value comes back fully percent-decoded. A missing key gives an empty string, so a comparison
// with a real value fails without a crash.
QString queryOf(const fakebackend::RecordedRequest &request, const char *key)
{
    return QUrlQuery(QString::fromStdString(request.query)).queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
}

TEST_F(HostedAuthTest, BrowserSignInIsStoredRestoredByTheNextRunAndRotatedByRefresh)
{
    const fakebackend::FakeAuthUser demo = service.demoUser();
    EventRecorder first;
    auto client = startClient(first);

    // GIVEN a browser sign-in that the service approved
    ASSERT_TRUE(await(client->signInWithOAuth(QStringLiteral("google"), redirectTarget())));
    ASSERT_EQ(openedUrls.size(), 1);
    // value(0) gives an empty string if nothing was recorded, so the assertion below reports it,
    // where plain indexing would go out of range.
    const QString verifier = verifiersWhenOpened.value(0);
    ASSERT_FALSE(verifier.isEmpty()) << "the verifier is stored before the browser opens";
    // The browser sees only the challenge. Computing it again from the stored verifier shows that
    // the two belong to one pair.
    EXPECT_EQ(QUrlQuery(openedUrls[0]).queryItemValue(QStringLiteral("code_challenge")), auth::codeChallenge(verifier));
    const QUrl link = browserSignInLink(openedUrls[0]);

    // WHEN the sign-in link comes back
    const auth::Session session = await(client->exchangeCodeFromLink(link));

    // THEN the session is current, stored and announced, and the verifier is gone
    EXPECT_EQ(session.user.id, QString::fromStdString(demo.id));
    EXPECT_EQ(session.user.email, QString::fromStdString(demo.email));
    EXPECT_EQ(session.user.userMetadata.value(QStringLiteral("full_name")).toString(), QStringLiteral("데모 사용자"));
    EXPECT_EQ(client->currentSession(), session);
    EXPECT_EQ(sessions->stored(), session.json);
    // A verifier serves one exchange, so it must not stay behind after a success.
    EXPECT_FALSE(verifiers->items().contains(verifierKey));
    EXPECT_EQ(first.kinds(), (QList { AuthEventKind::initialSession, AuthEventKind::signedIn }));
    // The initial event was sent before the sign-in, so it has to announce that there is no
    // session.
    EXPECT_FALSE(first.events[0].session);
    const auto exchanges = service.requests(FakeAuthRoute::Token);
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(queryOf(exchanges[0], "grant_type"), QStringLiteral("pkce"));
    EXPECT_EQ(exchanges[0].header("apikey"), std::optional<std::string>(publishableKey));

    // WHEN the app starts again over the same storage
    client.reset();
    EventRecorder second;
    auto next = startClient(second);

    // THEN the stored session is current again, announced once as the initial session
    EXPECT_EQ(next->currentSession(), session);
    ASSERT_EQ(second.kinds(), QList { AuthEventKind::initialSession });
    EXPECT_EQ(second.events[0].session, session);

    // WHEN it refreshes, THEN both tokens rotate and the new session is stored
    const std::optional<auth::Session> refreshed = await(awaited(next->refreshSession()));
    ASSERT_TRUE(refreshed);
    // Both tokens are compared with the old ones because a refresh must replace the pair, while
    // the user stays the same.
    EXPECT_NE(refreshed->refreshToken, session.refreshToken);
    EXPECT_NE(refreshed->accessToken, session.accessToken);
    EXPECT_EQ(refreshed->user.id, session.user.id);
    EXPECT_EQ(next->currentSession(), refreshed);
    EXPECT_EQ(sessions->stored(), refreshed->json);
    EXPECT_EQ(second.kinds(), (QList { AuthEventKind::initialSession, AuthEventKind::tokenRefreshed }));
    // Asks the service itself whom the new access token belongs to, so a token that exists only in
    // the client would fail.
    EXPECT_EQ(service.isAccessTokenValid(refreshed->accessToken.toStdString()), demo.id);
}

TEST_F(HostedAuthTest, BrowserThatDoesNotOpenIsReported)
{
    EventRecorder recorder;
    auto client = startClient(recorder);
    browserOpens = false;

    EXPECT_FALSE(await(client->signInWithOAuth(QStringLiteral("apple"), redirectTarget())));
    // The address was still handed to the opener, so the false result is the opener's answer and
    // not a sign-in given up earlier.
    EXPECT_EQ(openedUrls.size(), 1);
}

TEST_F(HostedAuthTest, CodeExchangeWithoutAUsableCodeFailsAndSignsNobodyIn)
{
    struct Case
    {
        const char *name;
        // Gets the client under test, as some links exist only after that client has started a
        // sign-in.
        std::function<QUrl(auth::HostedAuthClient &)> makeLink;
        const char *code;
        // False where the client can tell by itself that the exchange is hopeless and must not ask
        // the service.
        bool tokenRequested;
    };
    const Case cases[] = {
        { "the browser came back with an error",
            [this](auth::HostedAuthClient &client) {
                // The denial is set on the service that all cases share, so it is kept to the
                // making of this one link.
                service.denyAuthorization("access_denied");
                await(client.signInWithOAuth(QStringLiteral("kakao"), redirectTarget()));
                const QUrl link = browserSignInLink(openedUrls.last());
                service.denyAuthorization("");
                return link;
            },
            "access_denied", false },
        { "the link has no code",
            [](auth::HostedAuthClient &) { return QUrl(QStringLiteral("com.tavoni.app://login-callback")); },
            "validation_failed", false },
        { "no sign-in was started here",
            [this](auth::HostedAuthClient &client) {
                await(client.signInWithOAuth(QStringLiteral("kakao"), redirectTarget()));
                const QUrl link = browserSignInLink(openedUrls.last());
                // The link carries a code the service would accept, but without the verifier the
                // client has nothing to send with it and fails before any request.
                await(verifiers->removeItem(verifierKey));
                return link;
            },
            "code_verifier_missing", false },
        { "a second sign-in replaced the verifier",
            [this](auth::HostedAuthClient &client) {
                await(client.signInWithOAuth(QStringLiteral("kakao"), redirectTarget()));
                const QUrl link = browserSignInLink(openedUrls.last());
                // This sign-in overwrites the stored verifier, so the first link's code is sent
                // with the second one's verifier. Only the service can notice the mismatch, hence
                // one token request in this case.
                await(client.signInWithOAuth(QStringLiteral("kakao"), redirectTarget()));
                return link;
            },
            "bad_code_verifier", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearLog();
        EventRecorder recorder;
        auto client = startClient(recorder);
        const QUrl link = c.makeLink(*client);

        const AuthError error = authErrorOf(client->exchangeCodeFromLink(link));

        EXPECT_EQ(error.kind(), AuthError::Kind::Api);
        EXPECT_EQ(error.code(), QString::fromLatin1(c.code));
        EXPECT_EQ(service.requests(FakeAuthRoute::Token).size(), c.tokenRequested ? 1u : 0u);
        // No signedOut is expected: there was no session to end, so a failed exchange changes
        // nothing that listeners need to know.
        expectSignedOutWith(*client, recorder, QList { AuthEventKind::initialSession });
    }
}

TEST_F(HostedAuthTest, AnErrorLinkCarriesOnOnlyAShortSanitisedCodeNeverItsText)
{
    struct Case
    {
        const char *name;
        const char *query;
        QString code;
    };
    // error_code is preferred to error, and the result is lower case: Bad_Code gives bad_code. In
    // the third case the line break, both brackets and the spaces each become "_", so "a", a line
    // break and "[Auth] forged" turn into a__auth__forged, and the text is cut at 40 characters.
    const Case cases[] = {
        { "an error code", "error=server_error&error_code=Bad_Code&error_description=planted%0A%5BAuth%5D%20forged",
            QStringLiteral("bad_code") },
        { "only the error", "error=access_denied&error_description=planted", QStringLiteral("access_denied") },
        { "a code with a line break and a long tail",
            "error=x&error_code=a%0A%5BAuth%5D%20forged%20line%20that%20goes%20on%20and%20on%20and%20on",
            QStringLiteral("a__auth__forged_line_that_goes_on_and_on") },
        { "nothing usable", "error=&error_description=planted", QStringLiteral("unknown") },
    };
    EventRecorder recorder;
    // One client serves all the cases, since an error link leaves no state behind that the next
    // case could trip over.
    auto client = startClient(recorder);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl link(QStringLiteral("com.tavoni.app://login-callback?") + QLatin1String(c.query));

        const AuthError error = authErrorOf(client->exchangeCodeFromLink(link));

        EXPECT_EQ(error.kind(), AuthError::Kind::Api);
        EXPECT_EQ(error.code(), c.code);
        // The description is text that whoever made the link can choose, so neither it nor a line
        // break may reach the message, which could end up in a log.
        EXPECT_FALSE(error.message().contains(QStringLiteral("planted"))) << error.message().toStdString();
        EXPECT_FALSE(error.message().contains(QLatin1Char('\n')));
    }
    // Checked once after the loop: none of the links may have led to a token request.
    EXPECT_TRUE(service.requests(FakeAuthRoute::Token).empty());
}

TEST_F(HostedAuthTest, PasswordSignInSucceedsOnlyWithTheRightConfirmedAccount)
{
    // The last argument leaves the address unconfirmed, which the final case relies on.
    service.addUser("late@example.com", "pass-late-1", "{}", false);
    const fakebackend::FakeAuthUser demo = service.demoUser();
    struct Case
    {
        const char *name;
        std::string email;
        std::string password;
        const char *message; // empty: signed in
        const char *code;
    };
    // A wrong password and an unknown account must give the same message and code, so the answer
    // does not tell whether an account exists. The first case shows that the case of the e-mail
    // address does not matter.
    const Case cases[] = {
        { "right password, e-mail in other case", "DEMO@example.com", demo.password, "", "" },
        { "wrong password", demo.email, "not-the-password", "Invalid login credentials", "invalid_credentials" },
        { "unknown account", "nobody@example.com", demo.password, "Invalid login credentials", "invalid_credentials" },
        { "unconfirmed account", "late@example.com", "pass-late-1", "Email not confirmed", "email_not_confirmed" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made known before the sign-in, so that the fixture's check of the log lines covers this
        // password too.
        rememberSecret(QString::fromStdString(c.password));
        // The first case stores a session. Without this reset the following clients would start
        // signed in.
        sessions->setStored(std::nullopt);
        EventRecorder recorder;
        auto client = startClient(recorder);
        // Started once for both outcomes; the task is then moved into whichever of the two waits
        // fits the case.
        auto signIn = client->signInWithPassword(QString::fromStdString(c.email), QString::fromStdString(c.password));

        if (*c.message == 0) {
            const auth::Session session = await(std::move(signIn));
            EXPECT_EQ(session.user.id, QString::fromStdString(demo.id));
            EXPECT_EQ(sessions->stored(), session.json);
            EXPECT_EQ(recorder.kinds(), (QList { AuthEventKind::initialSession, AuthEventKind::signedIn }));
            continue;
        }
        const AuthError error = authErrorOf(std::move(signIn));
        EXPECT_EQ(error.kind(), AuthError::Kind::Api);
        EXPECT_EQ(error.status(), 400);
        EXPECT_EQ(error.message(), QString::fromLatin1(c.message));
        EXPECT_EQ(error.code(), QString::fromLatin1(c.code));
        expectSignedOutWith(*client, recorder, QList { AuthEventKind::initialSession });
    }
}

} // namespace
} // namespace tavoni::test
