#pragma once

#include "platform/auth/hosted_auth_client.h"
#include "tests/doubles/manual_clock.h"
#include "tests/doubles/manual_timers.h"
#include "tests/doubles/memory_auth_storage.h"
#include "tests/fakebackend/fake_auth_service.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace tavoni::test {

/// The failure a task ended with; a test fails when it succeeded or failed with something else.
template<typename T> auth::AuthError authErrorOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const auth::AuthError &error) {
        return error;
    }
    throw std::logic_error("the task did not fail with an AuthError");
}

template<typename T> QCoro::Task<T> awaited(async::Future<T> future)
{
    co_return co_await future;
}

/// Every event a client published to one listener, in order.
struct EventRecorder
{
    QList<auth::AuthEvent> events;
    auth::AuthEventSubscription subscription;
    QList<auth::AuthEventKind> kinds() const;
};

/// A fake authentication service on 127.0.0.1, memory storages shared by the clients a test makes, a hand-moved
/// clock and auto-refresh timers, and the browser opener recorded. Every log line of the test is captured and must
/// hold none of the secrets the test saw.
class HostedAuthTest : public ::testing::Test
{
protected:
    static constexpr const char *publishableKey = "test-publishable-key";

    HostedAuthTest();
    void TearDown() override;

    std::unique_ptr<auth::HostedAuthClient> makeClient(const QString &authUrl = {});
    /// A started client with a recorder subscribed.
    std::unique_ptr<auth::HostedAuthClient> startClient(EventRecorder &recorder, const QString &authUrl = {});
    /// Signs the demo account in with its password.
    auth::Session signInDemo(auth::HostedAuthClient &client);
    /// Opens `authorizeUrl` as a browser would, without following the redirect: the sign-in link for the code the
    /// service sends back, or its error query copied onto the link.
    QUrl browserSignInLink(const QUrl &authorizeUrl);
    QUrl redirectTarget() const;
    /// Checks that `client` holds no session, none is stored, and the listener heard exactly `kinds`.
    void expectSignedOutWith(const auth::HostedAuthClient &client, const EventRecorder &recorder,
        const QList<auth::AuthEventKind> &kinds) const;
    /// Notes a text that must never be logged.
    void rememberSecret(const QString &secret);
    void rememberSession(const auth::Session &session);

    fakebackend::FakeBackend backend;
    fakebackend::FakeAuthService service { backend, fakebackend::FakeAuthOptions { .publishableKey = publishableKey } };
    std::shared_ptr<auth::MemorySessionStorage> sessions = std::make_shared<auth::MemorySessionStorage>();
    std::shared_ptr<auth::MemoryVerifierStorage> verifiers = std::make_shared<auth::MemoryVerifierStorage>();
    time::ManualClock clock;
    async::ManualTimers timers { clock };
    QList<QUrl> openedUrls;
    /// The verifier held in storage at each opening of the browser.
    QStringList verifiersWhenOpened;
    bool browserOpens = true;
    QStringList logLines;
    QStringList secrets;
};

} // namespace tavoni::test
