#pragma once

#include "platform/auth/auth_client.h"

#include <QList>

#include <functional>
#include <memory>

namespace tavoni::test {

/// A session for `userId` whose JSON text is complete enough for `Session::fromJson`.
auth::Session makeSession(const QString &userId, const QString &accessToken, const QString &refreshToken = {});

/// An authentication client driven by the test: it holds whatever session the test gives it, answers refreshes
/// with the test's answer (single-flight, like the real client), and records what it was asked to do.
class FakeAuthClient final : public auth::AuthClient
{
public:
    /// Answers one refresh: a new session, none, or a thrown AuthError. Empty: fail with SessionMissing when there
    /// is no session, else rotate the access token to "<token>+".
    using RefreshAnswer = std::function<QCoro::Task<std::optional<auth::Session>>()>;

    std::optional<auth::Session> currentSession() const override { return m_session; }
    async::Future<std::optional<auth::Session>> refreshSession() override;
    QCoro::Task<void> signOut() override;
    QCoro::Task<auth::Session> restoreSession(QByteArray json) override;
    QCoro::Task<bool> signInWithOAuth(QString provider, QUrl redirectTo) override;
    QCoro::Task<auth::Session> signInWithPassword(QString email, QString password) override;
    QCoro::Task<auth::Session> exchangeCodeFromLink(QUrl link) override;
    auth::AuthEventSubscription subscribe(EventListener listener) override;

    /// Replaces the session without an event.
    void setSession(std::optional<auth::Session> session) { m_session = std::move(session); }
    /// Replaces the session and emits `kind` with it.
    void emitEvent(auth::AuthEventKind kind, std::optional<auth::Session> session);
    void setRefreshAnswer(RefreshAnswer answer) { m_refreshAnswer = std::move(answer); }
    /// Makes the next refresh fail like the service refusing it: sign out by itself, then fail with Api.
    void refuseRefresh();

    int refreshCalls() const { return m_refreshCalls; }
    int signOutCalls() const { return m_signOutCalls; }
    QList<QByteArray> restoredSessions() const { return m_restored; }

private:
    QCoro::Task<std::optional<auth::Session>> runRefresh();
    void emitToListeners(const auth::AuthEvent &event);

    std::optional<auth::Session> m_session;
    RefreshAnswer m_refreshAnswer;
    std::optional<async::Future<std::optional<auth::Session>>> m_inFlight;
    std::optional<auth::AuthEvent> m_latest;
    struct Listener
    {
        quint64 id;
        EventListener callback;
    };
    std::shared_ptr<QList<Listener>> m_listeners = std::make_shared<QList<Listener>>();
    quint64 m_nextListenerId = 1;
    int m_refreshCalls = 0;
    int m_signOutCalls = 0;
    QList<QByteArray> m_restored;
};

} // namespace tavoni::test
