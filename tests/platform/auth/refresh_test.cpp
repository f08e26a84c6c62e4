/*
 * Drives session refreshes of the hosted client against a fake auth service and checks what is
 * left of the session afterwards. A test signs in, sets a delay, a fault or a revocation on the
 * service, asks for a refresh and then compares the client, the stored session, the recorded
 * events and the requests the service saw. Faults go in only after the sign-in, because they act
 * on the token route, which signing in may use as well. The last test moves clock and timers by
 * hand instead of calling refresh itself.
 */
#include "tests/platform/auth/hosted_auth_fixture.h"

#include <QUrlQuery>

#include <functional>

namespace tavoni::test {
namespace {

using namespace std::chrono_literals;
using auth::AuthError;
using auth::AuthEventKind;
using fakebackend::FakeAuthRoute;

// The token route also answers code exchanges, so the grant type has to tell them apart. The whole
// query must match: a further parameter would make a request drop out of the count.
std::size_t refreshRequests(const fakebackend::FakeAuthService &service)
{
    std::size_t count = 0;
    for (const auto &request : service.requests(FakeAuthRoute::Token))
        count += request.query == "grant_type=refresh_token";
    return count;
}

TEST_F(HostedAuthTest, ConcurrentRefreshesShareOneRequest)
{
    EventRecorder recorder;
    auto client = startClient(recorder);
    const auth::Session before = signInDemo(*client);
    // The delay keeps the first request open while the second and third calls come in. Without it
    // they might find no refresh running and start their own.
    service.setDelay(100ms, FakeAuthRoute::Token);

    auto first = client->refreshSession();
    auto second = client->refreshSession();
    auto third = client->refreshSession();
    // Equal futures show that the callers were handed the same pending result, not three results
    // that happen to agree.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, third);
    const std::optional<auth::Session> a = await(awaited(first));
    const std::optional<auth::Session> c = await(awaited(third));

    ASSERT_TRUE(a);
    EXPECT_EQ(a, c);
    EXPECT_NE(a->refreshToken, before.refreshToken);
    EXPECT_EQ(refreshRequests(service), 1u);
    EXPECT_EQ(recorder.kinds().count(AuthEventKind::tokenRefreshed), 1);

    // A refresh asked for after the first one ended is a new one.
    auto later = client->refreshSession();
    // The shared future has to be let go once it has finished, or later callers would get the old
    // answer and the count below would stay at 1.
    EXPECT_NE(later, first);
    await(awaited(later));
    EXPECT_EQ(refreshRequests(service), 2u);
}

TEST_F(HostedAuthTest, TemporaryRefreshFailuresKeepTheSession)
{
    // Starting and stopping a second backend yields a well-formed address where nothing listens
    // any more.
    fakebackend::FakeBackend stopped;
    stopped.start();
    const QString unreachable = QString::fromStdString(stopped.baseUrl()) + QStringLiteral("/auth/v1");
    stopped.stop();

    struct Case
    {
        const char *name;
        std::function<void()> fault;
        QString authUrl;
        // 0 stands for no HTTP answer at all, as when the connection fails.
        int status;
    };
    const Case cases[] = {
        { "service answers 503", [this] { service.failNext(1, 503, FakeAuthRoute::Token); }, {}, 503 },
        { "service limits the rate", [this] { service.failNext(1, 429, FakeAuthRoute::Token); }, {}, 429 },
        { "service cannot be reached", [] {}, unreachable, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EventRecorder signer;
        // The session reaches the client under test only through the shared storage, so that
        // client begins with initialSession and sees no signedIn.
        const auth::Session session = signInDemo(*startClient(signer));
        EventRecorder recorder;
        auto client = startClient(recorder, c.authUrl);
        // Set after both clients have started, so that the single failure is spent on the refresh
        // below.
        c.fault();

        const AuthError error = authErrorOf(awaited(client->refreshSession()));

        EXPECT_EQ(error.kind(), AuthError::Kind::RetryableFetch);
        EXPECT_EQ(error.status(), c.status);
        EXPECT_EQ(client->currentSession(), session);
        // Memory and storage are checked apart: a client that kept the session but wiped the store
        // would lose it at the next start.
        EXPECT_EQ(sessions->stored(), session.json);
        EXPECT_EQ(recorder.kinds(), QList { AuthEventKind::initialSession });
    }
}

TEST_F(HostedAuthTest, RefusedRefreshSignsOutBeforeTheFailureArrives)
{
    struct Case
    {
        const char *name;
        /// Prepares the refusal; returns the session the client under test starts with.
        std::function<auth::Session(auth::HostedAuthClient &signer)> prepare;
        const char *code;
    };
    const Case cases[] = {
        { "session revoked on the server",
            [this](auth::HostedAuthClient &signer) {
                const auth::Session session = signInDemo(signer);
                // Revoked only on the service: the stored session stays as it was, and the next
                // client starts with it unaware.
                service.revokeSessionsOf(session.user.id.toStdString());
                return session;
            },
            "session_not_found" },
        { "refresh token already used by another copy",
            [this](auth::HostedAuthClient &signer) {
                const auth::Session session = signInDemo(signer);
                // This refresh spends the refresh token and stores its successor. The old session
                // is then put back, so the client under test starts with a token that has been
                // used.
                rememberSession(*await(awaited(signer.refreshSession())));
                sessions->setStored(session.json);
                return session;
            },
            "refresh_token_already_used" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EventRecorder signerEvents;
        auto signer = startClient(signerEvents);
        const auth::Session session = c.prepare(*signer);
        EventRecorder recorder;
        auto client = startClient(recorder);
        // Makes sure that the start did not already refresh or drop the session, which would leave
        // nothing for the refresh below to be refused.
        ASSERT_EQ(client->currentSession(), session);

        const auto refresh = client->refreshSession();
        // Starts as true so that the check below also fails if signedOut never arrives.
        bool finishedAtSignOut = true;
        auto watch = client->subscribe([&](const auth::AuthEvent &event) {
            if (event.kind == AuthEventKind::signedOut)
                finishedAtSignOut = refresh.isFinished();
        });
        const AuthError error = authErrorOf(awaited(refresh));

        EXPECT_EQ(error.kind(), AuthError::Kind::Api);
        EXPECT_EQ(error.status(), 400);
        EXPECT_EQ(error.code(), QString::fromLatin1(c.code));
        EXPECT_FALSE(finishedAtSignOut) << "signedOut comes before the failure is delivered";
        expectSignedOutWith(*client, recorder, QList { AuthEventKind::initialSession, AuthEventKind::signedOut });
    }
}

TEST_F(HostedAuthTest, RefreshWithoutASessionFailsAsMissingWithoutAsking)
{
    EventRecorder recorder;
    auto client = startClient(recorder);

    const AuthError error = authErrorOf(awaited(client->refreshSession()));

    EXPECT_EQ(error.kind(), AuthError::Kind::SessionMissing);
    // Asked without a route, so a request of another kind would fail the test too. No sign-in
    // comes before it that could fill the log.
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(HostedAuthTest, RefreshAnsweredAfterASignOutDoesNotBringTheSessionBack)
{
    EventRecorder recorder;
    auto client = startClient(recorder);
    signInDemo(*client);
    // Long enough for the local sign-out to finish while the refresh is still waiting for its
    // answer.
    service.setDelay(200ms, FakeAuthRoute::Token);

    const auto refresh = client->refreshSession();
    await(client->signOut());
    const AuthError error = authErrorOf(awaited(refresh));

    // The waiting caller still gets an end to its future, but as a missing session and not as the
    // tokens that came too late.
    EXPECT_EQ(error.kind(), AuthError::Kind::SessionMissing);
    EXPECT_FALSE(client->currentSession());
    EXPECT_FALSE(sessions->stored());
    EXPECT_EQ(recorder.kinds().count(AuthEventKind::tokenRefreshed), 0);
    EXPECT_EQ(recorder.kinds().last(), AuthEventKind::signedOut);
}

TEST_F(HostedAuthTest, AutoRefreshStartsAMinuteBeforeExpiryAndRetriesATemporaryFailure)
{
    // Must be set before the sign-in, since the lifetime goes into the session when it is issued.
    service.setAccessTokenTtl(120s);
    EventRecorder recorder;
    auto client = startClient(recorder);
    const auth::Session session = signInDemo(*client);
    // Line the hand-moved clock up with the service's clock: 120 s left from here.
    clock.setNow(time::Instant::fromSeconds(session.expiresAt - 120));

    timers.advance(50s);
    drainEvents();
    EXPECT_EQ(refreshRequests(service), 0u) << "70 s left is no reason to refresh";

    service.failNext(1, 503, FakeAuthRoute::Token);
    // 50 s and 10 s of the 120 s are now gone, which leaves 60 s and makes the refresh due.
    timers.advance(10s);
    // The service can record the request before the client has handled the 503, so the log line is
    // awaited as well.
    ASSERT_TRUE(spinUntil([&] { return refreshRequests(service) == 1 && !logLines.isEmpty(); }));
    drainEvents();
    EXPECT_EQ(client->currentSession(), session) << "a temporary failure keeps the session";
    EXPECT_EQ(recorder.kinds().count(AuthEventKind::tokenRefreshed), 0);

    // The single failure is used up, so the retry 10 s later succeeds and brings the count to 2.
    timers.advance(10s);
    ASSERT_TRUE(spinUntil([&] { return recorder.kinds().contains(AuthEventKind::tokenRefreshed); }));
    EXPECT_EQ(refreshRequests(service), 2u);
    EXPECT_NE(client->currentSession()->refreshToken, session.refreshToken);
}

} // namespace
} // namespace tavoni::test
