#pragma once

#include "app/services/session/session_owner_guard.h"
#include "app/services/session/sign_out_intent.h"
#include "platform/time/clock.h"
#include "tests/doubles/manual_clock.h"
#include "tests/support/fake_auth_client.h"

#include <QList>

#include "app/services/session/session_account_boundary.h"

#include <memory>

namespace tavoni::test {

/// Installs a fake authentication client and a hand-moved clock for one test, with an owner guard of its own, and
/// leaves the process-wide intent, boundary and clock as it found them.
class SessionFixtureScope
{
public:
    SessionFixtureScope()
    {
        time::setClock(&clock);
        clientSlot.set(&client);
        setAccountBoundary(&boundary);
    }
    ~SessionFixtureScope()
    {
        SignOutIntent::clear();
        setAccountBoundary(nullptr);
        clientSlot.set(nullptr);
        time::setClock(nullptr);
    }
    SessionFixtureScope(const SessionFixtureScope &) = delete;
    SessionFixtureScope &operator=(const SessionFixtureScope &) = delete;

    time::ManualClock clock;
    FakeAuthClient client;
    auth::AuthClientSlot clientSlot;
    // After the client, so that it lets go of the client's events before the client ends.
    SessionOwnerGuard guard;
    SessionAccountBoundary boundary { clientSlot, guard };
};

/// A client that delivers whatever event the test hands it, relayed ones included, and does nothing else.
class RelayingAuthClient final : public auth::AuthClient
{
public:
    std::optional<auth::Session> currentSession() const override { return session; }
    async::Future<std::optional<auth::Session>> refreshSession() override
    {
        return async::Future<std::optional<auth::Session>>::ready(session);
    }
    QCoro::Task<void> signOut() override { co_return; }
    QCoro::Task<auth::Session> restoreSession(QByteArray json) override { co_return auth::Session::fromJson(json, 0); }
    QCoro::Task<bool> signInWithOAuth(QString, QUrl) override { co_return false; }
    QCoro::Task<auth::Session> signInWithPassword(QString, QString) override { co_return auth::Session {}; }
    QCoro::Task<auth::Session> exchangeCodeFromLink(QUrl) override { co_return auth::Session {}; }
    auth::AuthEventSubscription subscribe(EventListener listener) override
    {
        auto listeners = m_listeners;
        listeners->append(std::make_shared<EventListener>(std::move(listener)));
        const auto added = listeners->last();
        return auth::AuthEventSubscription([listeners, added] { listeners->removeAll(added); });
    }

    void deliver(const auth::AuthEvent &event)
    {
        const auto snapshot = *m_listeners;
        for (const auto &listener : snapshot)
            (*listener)(event);
    }

    std::optional<auth::Session> session;

private:
    std::shared_ptr<QList<std::shared_ptr<EventListener>>> m_listeners
        = std::make_shared<QList<std::shared_ptr<EventListener>>>();
};

} // namespace tavoni::test
