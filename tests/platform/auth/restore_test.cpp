/*
 * Checks how a client comes by a session it did not sign in for: from storage at start, or from
 * JSON text passed to restoreSession. A separate signer client usually obtains a real session
 * first; the hand-moved clock then decides whether that session counts as valid or expired. A
 * start takes the stored session as it is, while a restore refreshes an expired one first and so
 * can fail or share a refresh that is already running. The request log is cleared after the
 * sign-in, where only later requests should count.
 */
#include "tests/platform/auth/hosted_auth_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace tavoni::test {
namespace {

using namespace std::chrono_literals;
using auth::AuthError;
using auth::AuthEventKind;
using fakebackend::FakeAuthRoute;

// A storage whose first step fails, as a broken credential store would.
class BrokenSessionStorage final : public auth::SessionStorage
{
public:
    QCoro::Task<void> initialize() override
    {
        throw std::runtime_error("credential store unavailable");
        // Never reached, but its presence makes the function a coroutine. The exception is
        // therefore kept in the task and thrown where the task is awaited, not at the call.
        co_return;
    }
    QCoro::Task<bool> hasAccessToken() override { co_return false; }
    QCoro::Task<std::optional<QByteArray>> accessToken() override { co_return std::nullopt; }
    QCoro::Task<void> persistSession(QByteArray) override { co_return; }
    QCoro::Task<void> removePersistedSession() override { co_return; }
};

TEST_F(HostedAuthTest, StartKeepsAnExpiredStoredSessionWithoutAskingTheService)
{
    EventRecorder signer;
    const auth::Session session = signInDemo(*startClient(signer));
    // Removes the sign-in from the log, so that the empty check below speaks only of the second
    // start.
    backend.clearLog();
    clock.setNow(time::Instant::fromSeconds(session.expiresAt + 3600));

    // The sign-in may have written already, so the test compares counts before and after and does
    // not expect zero.
    const int writesBefore = sessions->persistCalls();

    EventRecorder recorder;
    auto client = startClient(recorder);
    drainEvents();

    EXPECT_EQ(client->currentSession(), session);
    ASSERT_EQ(recorder.kinds(), QList { AuthEventKind::initialSession });
    EXPECT_EQ(recorder.events[0].session, session);
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(sessions->persistCalls(), writesBefore) << "a start does not write back what it just read";
}

TEST_F(HostedAuthTest, StartHandsAStorageFailureToTheCaller)
{
    auth::HostedAuthOptions options;
    options.authUrl = QUrl(QString::fromStdString(service.baseUrl()));
    options.sessionStorage = std::make_shared<BrokenSessionStorage>();
    options.verifierStorage = verifiers;
    options.timers = &timers;
    auth::HostedAuthClient broken(std::move(options));
    int events = 0;
    // Subscribed before initialize(), so an event sent during the failing start would be counted.
    auto watch = broken.subscribe([&](const auth::AuthEvent &) { ++events; });

    EXPECT_THROW(await(broken.initialize()), std::runtime_error);
    drainEvents();
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(broken.currentSession());
}

TEST_F(HostedAuthTest, RestoreAdoptsAValidSessionAndRefreshesAnExpiredOne)
{
    EventRecorder signer;
    auto signerClient = startClient(signer);
    const auth::Session session = signInDemo(*signerClient);

    struct Case
    {
        const char *name;
        std::function<void()> given;
        AuthEventKind event;
        bool refreshed;
    };
    // The order matters. The second case leaves the clock at the expiry and spends the refresh
    // token, after which the session could no longer serve as the valid one. Its clock stands
    // exactly at expiresAt, so the very second of expiry already counts as expired.
    const Case cases[] = {
        { "still valid", [] {}, AuthEventKind::signedIn, false },
        { "expired", [&] { clock.setNow(time::Instant::fromSeconds(session.expiresAt)); },
            AuthEventKind::tokenRefreshed, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearLog();
        // With the store left as it was, the client would start with a session and the restore
        // would prove nothing.
        sessions->setStored(std::nullopt);
        EventRecorder recorder;
        auto client = startClient(recorder);
        c.given();

        const auth::Session restored = await(client->restoreSession(session.json));

        EXPECT_EQ(restored.user.id, session.user.id);
        // An adopted session keeps its refresh token, a refreshed one must have a new one. The
        // comparison covers both cases through the flag.
        EXPECT_EQ(restored.refreshToken != session.refreshToken, c.refreshed);
        EXPECT_EQ(client->currentSession(), restored);
        EXPECT_EQ(sessions->stored(), restored.json);
        EXPECT_EQ(recorder.kinds(), (QList { AuthEventKind::initialSession, c.event }));
        // The valid case must not ask the service at all, and the expired one must ask exactly
        // once.
        EXPECT_EQ(service.requests(FakeAuthRoute::Token).size(), c.refreshed ? 1u : 0u);
    }
}

TEST_F(HostedAuthTest, RestoringAnExpiredSessionSharesTheOneRefreshWithTheClientsOwn)
{
    struct Case
    {
        const char *name;
        bool refreshFirst; // else the restore starts first and a 401's refresh comes while it runs
    };
    for (const Case c :
        { Case { "a refresh of it already runs", true }, Case { "a refresh comes meanwhile", false } }) {
        SCOPED_TRACE(c.name);
        EventRecorder signer;
        const auth::Session session = signInDemo(*startClient(signer));
        EventRecorder recorder;
        auto client = startClient(recorder);
        // One second past expiry, so the restore cannot simply adopt the session and has to
        // refresh it.
        clock.setNow(time::Instant::fromSeconds(session.expiresAt + 1));
        backend.clearLog();

        // Optional because the future is made at one of two places, before or after the restore
        // begins.
        std::optional<async::Future<std::optional<auth::Session>>> refresh;
        if (c.refreshFirst)
            refresh = client->refreshSession();
        // A QCoro task runs at once up to its first suspension, so the order of these calls
        // decides which side begins the refresh, even though both are awaited only later.
        QCoro::Task<auth::Session> restore = client->restoreSession(session.json);
        if (!c.refreshFirst)
            refresh = client->refreshSession();
        const auth::Session restored = await(std::move(restore));
        const std::optional<auth::Session> refreshed = await(awaited(*refresh));

        // A second request would carry a refresh token that the first had used up. The service
        // would refuse it, and the refusal would sign the client out.
        EXPECT_EQ(service.requests(FakeAuthRoute::Token).size(), 1u) << "a refresh token is spent once";
        ASSERT_TRUE(refreshed);
        EXPECT_EQ(restored, *refreshed);
        EXPECT_EQ(client->currentSession(), restored);
        EXPECT_EQ(recorder.kinds().count(AuthEventKind::signedOut), 0);
        // The clock outlives the round, so it is turned back to an hour before this session's
        // expiry before the next round signs in.
        clock.setNow(time::Instant::fromSeconds(session.expiresAt - 3600));
    }
}

TEST_F(HostedAuthTest, ASessionWithoutAnExpiryIsRestoredAsItIsNotAsExpired)
{
    EventRecorder signer;
    const auth::Session session = signInDemo(*startClient(signer));
    QJsonObject withoutExpiry = QJsonDocument::fromJson(session.json).object();
    // Both fields have to go, since either one is enough to give the session an expiry.
    withoutExpiry.remove(QStringLiteral("expires_at"));
    withoutExpiry.remove(QStringLiteral("expires_in"));
    EventRecorder recorder;
    auto client = startClient(recorder);
    backend.clearLog();

    const auth::Session restored = await(client->restoreSession(QJsonDocument(withoutExpiry).toJson()));

    EXPECT_EQ(restored.refreshToken, session.refreshToken);
    EXPECT_EQ(recorder.kinds(), (QList { AuthEventKind::initialSession, AuthEventKind::signedIn }));
    EXPECT_TRUE(service.requests(FakeAuthRoute::Token).empty());
    // Nor does the auto refresh take an unknown expiry for a due one.
    timers.advance(std::chrono::seconds(30));
    // Lets work queued by the timers run first; otherwise the empty log could just mean that a
    // refresh had not been sent yet.
    drainEvents();
    EXPECT_TRUE(service.requests(FakeAuthRoute::Token).empty());
}

TEST_F(HostedAuthTest, RestoreFailsOnABrokenTextOrARefusedRefresh)
{
    EventRecorder signer;
    const auth::Session session = signInDemo(*startClient(signer));

    EventRecorder recorder;
    auto client = startClient(recorder);
    // The text stops after a key, so it is not valid JSON and there are no tokens to try.
    const AuthError broken = authErrorOf(client->restoreSession(QByteArrayLiteral("{\"access_token\":")));
    EXPECT_EQ(broken.kind(), AuthError::Kind::Api);
    EXPECT_EQ(client->currentSession(), session) << "a broken text changes nothing";
    EXPECT_EQ(recorder.kinds(), QList { AuthEventKind::initialSession });

    // Revoking alone would go unnoticed by a restore that adopts a valid session. Moving the clock
    // past expiry forces the refresh that the service then refuses.
    service.revokeSessionsOf(session.user.id.toStdString());
    clock.setNow(time::Instant::fromSeconds(session.expiresAt + 1));
    const AuthError refused = authErrorOf(client->restoreSession(session.json));
    EXPECT_EQ(refused.kind(), AuthError::Kind::Api);
    // The refused session is also the client's current one, so the failure ends in a sign-out,
    // unlike the broken text above.
    expectSignedOutWith(*client, recorder, QList { AuthEventKind::initialSession, AuthEventKind::signedOut });
}

TEST_F(HostedAuthTest, FailuresAreLoggedWithoutSecrets)
{
    EventRecorder recorder;
    auto client = startClient(recorder);
    const auth::Session session = signInDemo(*client);
    // Fails only on signedOut, so the refusal further down sets off a listener error as well, and
    // that gets logged too.
    auto thrower = client->subscribe([](const auth::AuthEvent &event) {
        if (event.kind == AuthEventKind::signedOut)
            throw std::runtime_error("listener failed");
    });
    drainEvents();
    // Puts the session at its expiry, which makes the auto refresh due when the timers next
    // advance.
    clock.setNow(time::Instant::fromSeconds(session.expiresAt));

    // A temporary failure of the auto refresh, then a refusal that signs out: both are logged.
    service.failNext(1, 503, FakeAuthRoute::Token);
    timers.advance(10s);
    ASSERT_TRUE(spinUntil([&] { return !logLines.isEmpty(); }));
    service.revokeSessionsOf(session.user.id.toStdString());
    // The error itself is of no interest here; the call waits until the refusal has been handled.
    authErrorOf(awaited(client->refreshSession()));
    drainEvents();

    // At least three lines: the 503, the refusal and the listener that threw.
    EXPECT_GE(logLines.size(), 3) << logLines.join(u'\n').toStdString();
    // The fixture's tear-down checks every line against every token, code, verifier and password seen.
}

} // namespace
} // namespace tavoni::test
