/*
 * Stands in for the authentication service: sessions are built locally from JSON, and each change
 * of session made by an operation goes through emitEvent. That method stores the session and the
 * event first and then calls the listeners, so a callback already reads the new session. A refresh
 * runs as a spawned coroutine whose result reaches its callers through one shared future. Late
 * subscribers get the stored event replayed on the next turn.
 */
#include "tests/support/fake_auth_client.h"

#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tavoni::test {

auth::Session makeSession(const QString &userId, const QString &accessToken, const QString &refreshToken)
{
    // An omitted refresh token is derived from the access token: "a" gives "a-refresh".
    const QJsonObject json {
        { "access_token", accessToken },
        { "refresh_token", refreshToken.isEmpty() ? accessToken + "-refresh" : refreshToken },
        { "expires_at", 4102444800.0 },
        { "user", QJsonObject { { "id", userId }, { "email", userId + "@example.com" } } },
    };
    return auth::Session::fromJson(QJsonDocument(json).toJson(QJsonDocument::Compact), 0);
}

async::Future<std::optional<auth::Session>> FakeAuthClient::refreshSession()
{
    // Callers that arrive during a refresh share its future, so they neither start a second one
    // nor raise the call count.
    if (m_inFlight && !m_inFlight->isFinished())
        return *m_inFlight;
    ++m_refreshCalls;
    async::Promise<std::optional<auth::Session>> promise;
    // The future is stored before the coroutine starts, so a listener that asks for a refresh
    // during the tokenRefreshed event joins this one.
    m_inFlight = promise.future();
    // The client and the promise are passed as parameters because a coroutine keeps those in its
    // frame, whereas captures would die with the temporary lambda.
    async::spawn(
        [](FakeAuthClient *self, async::Promise<std::optional<auth::Session>> done) -> QCoro::Task<void> {
            try {
                std::optional<auth::Session> session = co_await self->runRefresh();
                done.setValue(std::move(session));
            } catch (...) {
                done.setException(std::current_exception());
            }
        }(this, promise),
        QStringLiteral("[FakeAuth] "));
    return *m_inFlight;
}

QCoro::Task<std::optional<auth::Session>> FakeAuthClient::runRefresh()
{
    if (m_refreshAnswer) {
        // A scripted answer of no session is returned without an event and leaves the current
        // session in place; a thrown error passes on to refreshSession, which puts it into the
        // promise.
        std::optional<auth::Session> session = co_await m_refreshAnswer();
        if (session)
            emitEvent(auth::AuthEventKind::tokenRefreshed, session);
        co_return session;
    }
    if (!m_session)
        throw auth::AuthError(auth::AuthError::Kind::SessionMissing, QStringLiteral("no session"));
    // Each rotation adds one plus sign, so "a" becomes "a+" and then "a++", and the refresh token
    // follows as "a+-refresh".
    const auth::Session rotated = makeSession(m_session->user.id, m_session->accessToken + "+");
    emitEvent(auth::AuthEventKind::tokenRefreshed, rotated);
    co_return rotated;
}

void FakeAuthClient::refuseRefresh()
{
    // The sign-out event goes out before the error, so the session is already empty when the
    // caller sees the failure. The co_return after the throw is never reached, but it makes the
    // lambda a coroutine, so the error travels inside the task.
    m_refreshAnswer = [this]() -> QCoro::Task<std::optional<auth::Session>> {
        emitEvent(auth::AuthEventKind::signedOut, std::nullopt);
        throw auth::AuthError(auth::AuthError::Kind::Api, QStringLiteral("Invalid Refresh Token: Already Used"), 400,
            QStringLiteral("refresh_token_already_used"));
        co_return std::nullopt;
    };
}

QCoro::Task<void> FakeAuthClient::signOut()
{
    ++m_signOutCalls;
    emitEvent(auth::AuthEventKind::signedOut, std::nullopt);
    co_return;
}

QCoro::Task<auth::Session> FakeAuthClient::restoreSession(QByteArray json)
{
    // Recorded before parsing, so the attempt shows in restoredSessions whatever the text
    // contains.
    m_restored.append(json);
    const auth::Session session = auth::Session::fromJson(json, 0);
    emitEvent(auth::AuthEventKind::signedIn, session);
    co_return session;
}

QCoro::Task<bool> FakeAuthClient::signInWithOAuth(QString, QUrl)
{
    co_return true;
}

QCoro::Task<auth::Session> FakeAuthClient::signInWithPassword(QString email, QString)
{
    // The email doubles as the user id and the password is ignored; "x" signs in with the access
    // token "x-token".
    const auth::Session session = makeSession(email, email + "-token");
    emitEvent(auth::AuthEventKind::signedIn, session);
    co_return session;
}

QCoro::Task<auth::Session> FakeAuthClient::exchangeCodeFromLink(QUrl)
{
    throw auth::AuthError(auth::AuthError::Kind::Api, QStringLiteral("flow state not found"), 404,
        QStringLiteral("flow_state_not_found"));
    co_return auth::Session {};
}

void FakeAuthClient::emitEvent(auth::AuthEventKind kind, std::optional<auth::Session> session)
{
    // The session is copied here first because the next line moves it into the event.
    m_session = session;
    const auth::AuthEvent event { kind, std::move(session), false };
    m_latest = event;
    emitToListeners(event);
}

void FakeAuthClient::emitToListeners(const auth::AuthEvent &event)
{
    // A listener may unsubscribe others while it runs: walk a copy and skip the ones that left.
    const QList<Listener> snapshot = *m_listeners;
    // A listener added during this walk is not in the copy; it gets the event through the replay
    // in subscribe.
    for (const Listener &listener : snapshot) {
        const bool stillThere = std::any_of(
            m_listeners->cbegin(), m_listeners->cend(), [&](const Listener &l) { return l.id == listener.id; });
        if (stillThere)
            listener.callback(event);
    }
}

auth::AuthEventSubscription FakeAuthClient::subscribe(EventListener listener)
{
    const quint64 id = m_nextListenerId++;
    m_listeners->append({ id, listener });
    std::weak_ptr<QList<Listener>> weak = m_listeners;
    // The replay waits a turn so that the caller holds its subscription before the callback runs.
    // It looks the id up again, which drops the event if the listener has left, and the weak
    // pointer covers a client destroyed in the meantime.
    if (m_latest) {
        async::postToNextTurn([weak, id, latest = *m_latest] {
            const auto listeners = weak.lock();
            if (!listeners)
                return;
            for (const Listener &l : *listeners)
                if (l.id == id)
                    l.callback(latest);
        });
    }
    return auth::AuthEventSubscription([weak, id] {
        if (const auto listeners = weak.lock())
            listeners->removeIf([id](const Listener &l) { return l.id == id; });
    });
}

} // namespace tavoni::test
