#include "tests/platform/auth/hosted_auth_fixture.h"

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
    backend.clearLog();
    clock.setNow(time::Instant::fromSeconds(session.expiresAt + 3600));

    EventRecorder recorder;
    auto client = startClient(recorder);

    EXPECT_EQ(client->currentSession(), session);
    ASSERT_EQ(recorder.kinds(), QList { AuthEventKind::initialSession });
    EXPECT_EQ(recorder.events[0].session, session);
    EXPECT_TRUE(service.requests().empty());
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
    const Case cases[] = {
        { "still valid", [] {}, AuthEventKind::signedIn, false },
        { "expired", [&] { clock.setNow(time::Instant::fromSeconds(session.expiresAt)); },
            AuthEventKind::tokenRefreshed, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearLog();
        sessions->setStored(std::nullopt);
        EventRecorder recorder;
        auto client = startClient(recorder);
        c.given();

        const auth::Session restored = await(client->restoreSession(session.json));

        EXPECT_EQ(restored.user.id, session.user.id);
        EXPECT_EQ(restored.refreshToken != session.refreshToken, c.refreshed);
        EXPECT_EQ(client->currentSession(), restored);
        EXPECT_EQ(sessions->stored(), restored.json);
        EXPECT_EQ(recorder.kinds(), (QList { AuthEventKind::initialSession, c.event }));
        EXPECT_EQ(service.requests(FakeAuthRoute::Token).size(), c.refreshed ? 1u : 0u);
    }
}

TEST_F(HostedAuthTest, RestoreFailsOnABrokenTextOrARefusedRefresh)
{
    EventRecorder signer;
    const auth::Session session = signInDemo(*startClient(signer));

    EventRecorder recorder;
    auto client = startClient(recorder);
    const AuthError broken = authErrorOf(client->restoreSession(QByteArrayLiteral("{\"access_token\":")));
    EXPECT_EQ(broken.kind(), AuthError::Kind::Api);
    EXPECT_EQ(client->currentSession(), session) << "a broken text changes nothing";
    EXPECT_EQ(recorder.kinds(), QList { AuthEventKind::initialSession });

    service.revokeSessionsOf(session.user.id.toStdString());
    clock.setNow(time::Instant::fromSeconds(session.expiresAt + 1));
    const AuthError refused = authErrorOf(client->restoreSession(session.json));
    EXPECT_EQ(refused.kind(), AuthError::Kind::Api);
    expectSignedOutWith(*client, recorder, QList { AuthEventKind::initialSession, AuthEventKind::signedOut });
}

TEST_F(HostedAuthTest, FailuresAreLoggedWithoutSecrets)
{
    EventRecorder recorder;
    auto client = startClient(recorder);
    const auth::Session session = signInDemo(*client);
    auto thrower = client->subscribe([](const auth::AuthEvent &event) {
        if (event.kind == AuthEventKind::signedOut)
            throw std::runtime_error("listener failed");
    });
    drainEvents();
    clock.setNow(time::Instant::fromSeconds(session.expiresAt));

    // A temporary failure of the auto refresh, then a refusal that signs out: both are logged.
    service.failNext(1, 503, FakeAuthRoute::Token);
    timers.advance(10s);
    ASSERT_TRUE(spinUntil([&] { return !logLines.isEmpty(); }));
    service.revokeSessionsOf(session.user.id.toStdString());
    authErrorOf(awaited(client->refreshSession()));
    drainEvents();

    EXPECT_GE(logLines.size(), 3) << logLines.join(u'\n').toStdString();
    // The fixture's tear-down checks every line against every token, code, verifier and password seen.
}

} // namespace
} // namespace tavoni::test
