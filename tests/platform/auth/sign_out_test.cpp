/*
 * Checks the order and the effects of signing out. signOut ends the session locally, announces it
 * and only then tells the service, so a failing service cannot keep the user signed in;
 * signOutOnThisDevice leaves the service out. The tests read the fixture's stores and the
 * service's request log, one of them from inside the event listener to catch the state at that
 * very moment.
 */
#include "tests/platform/auth/hosted_auth_fixture.h"

#include <QUrlQuery>

namespace tavoni::test {
namespace {

using auth::AuthError;
using auth::AuthEventKind;
using fakebackend::FakeAuthRoute;

TEST_F(HostedAuthTest, SignOutEndsTheLocalSessionBeforeTellingTheService)
{
    EventRecorder recorder;
    auto client = startClient(recorder);
    await(client->signInWithOAuth(QStringLiteral("kakao"), redirectTarget())); // leaves a verifier behind
    const auth::Session session = signInDemo(*client);
    // The defaults are the opposite of what is expected, so a signedOut event that never comes
    // cannot pass for a good one.
    struct AtSignedOut
    {
        bool seen = false;
        bool sessionStored = true;
        bool verifierStored = true;
        std::size_t logoutRequests = 1;
    } at;
    auto watch = client->subscribe([&](const auth::AuthEvent &event) {
        if (event.kind != AuthEventKind::signedOut)
            return;
        // Taken inside the listener, because after signOut() has finished the logout request has
        // been made and the order could no longer be seen.
        at = { true, sessions->stored().has_value(), !verifiers->items().isEmpty(),
            service.requests(FakeAuthRoute::Logout).size() };
    });

    await(client->signOut());

    ASSERT_TRUE(at.seen);
    EXPECT_FALSE(at.sessionStored);
    EXPECT_FALSE(at.verifierStored);
    EXPECT_EQ(at.logoutRequests, 0u);
    EXPECT_FALSE(client->currentSession());
    const auto logouts = service.requests(FakeAuthRoute::Logout);
    ASSERT_EQ(logouts.size(), 1u);
    EXPECT_EQ(logouts[0].query, "scope=local");
    // The client has dropped its session by then, so the request must use the access token it held
    // before.
    EXPECT_EQ(logouts[0].header("Authorization"), "Bearer " + session.accessToken.toStdString());
    EXPECT_FALSE(service.isAccessTokenValid(session.accessToken.toStdString())) << "the server ended the session";
}

TEST_F(HostedAuthTest, SignOutOnThisDeviceEndsTheSessionWithoutAskingTheService)
{
    EventRecorder recorder;
    auto client = startClient(recorder);
    const auth::Session session = signInDemo(*client);

    await(client->signOutOnThisDevice());

    expectSignedOutWith(
        *client, recorder, QList { AuthEventKind::initialSession, AuthEventKind::signedIn, AuthEventKind::signedOut });
    EXPECT_TRUE(service.requests(FakeAuthRoute::Logout).empty());
    // The service was not told, so the token goes on working there although this device has
    // forgotten it.
    EXPECT_TRUE(service.isAccessTokenValid(session.accessToken.toStdString()));
}

TEST_F(HostedAuthTest, ServiceAnswerToSignOutComesAfterTheLocalSignOut)
{
    struct Case
    {
        int status;
        std::optional<AuthError::Kind> failure;
    };
    // 401, 403 and 404 count as success, as they leave no session on the service to end. A 503 and
    // a 400 are passed on to the caller, the first as worth another try.
    const Case cases[] = {
        { 401, std::nullopt },
        { 403, std::nullopt },
        { 404, std::nullopt },
        { 503, AuthError::Kind::RetryableFetch },
        { 400, AuthError::Kind::Api },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        EventRecorder recorder;
        auto client = startClient(recorder);
        signInDemo(*client);
        // Limited to the logout route, so no other request can use up the failure.
        service.failNext(1, c.status, FakeAuthRoute::Logout);

        if (c.failure) {
            const AuthError error = authErrorOf(client->signOut());
            EXPECT_EQ(error.kind(), *c.failure);
            EXPECT_EQ(error.status(), c.status);
        } else {
            EXPECT_NO_THROW(await(client->signOut()));
        }
        // The same for every status: the local sign-out is complete even when the call fails. It
        // also leaves the store empty, so the next round starts without a session.
        expectSignedOutWith(
            *client, recorder, { AuthEventKind::initialSession, AuthEventKind::signedIn, AuthEventKind::signedOut });
    }
}

TEST_F(HostedAuthTest, SignOutWithoutASessionStillAnnouncesItAndAsksNothing)
{
    EventRecorder recorder;
    auto client = startClient(recorder);

    await(client->signOut());

    // The event is sent even with nothing to end, so a listener can rely on it after each
    // signOut(). There is no token to send, hence no request.
    EXPECT_EQ(recorder.kinds(), (QList { AuthEventKind::initialSession, AuthEventKind::signedOut }));
    EXPECT_TRUE(service.requests().empty());
}

} // namespace
} // namespace tavoni::test
