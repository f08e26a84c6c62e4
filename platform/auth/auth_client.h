#pragma once

#include "platform/async/future.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tavoni::auth {

/// The signed-in user as the authentication service describes it.
struct AuthUser
{
    QString id;
    std::optional<QString> email;
    /// The provider's profile fields ("full_name", "name", "avatar_url", …).
    QVariantMap userMetadata;

    friend bool operator==(const AuthUser &, const AuthUser &) = default;
};

/// One session of the authentication service: the tokens and the user they belong to. `json` is the service's
/// token answer exactly as it is persisted; it holds secrets and is never logged.
struct Session
{
    QString accessToken;
    QString refreshToken;
    /// Seconds since the epoch; filled from "expires_in", else from the access token's own "exp", when the service
    /// leaves it out. 0: the expiry is unknown (the first refusal of the token renews it).
    qint64 expiresAt = 0;
    AuthUser user;
    QByteArray json;

    /// Reads a token answer or a persisted session. Throws AuthError (kind Api) when it lacks a token or a user id.
    /// Without "expires_at", `nowSeconds` + "expires_in" or else the access token's "exp" becomes it (and is
    /// written into `json`); without any of them the expiry stays unknown, never "expired now".
    static Session fromJson(const QByteArray &json, qint64 nowSeconds);

    bool expiryKnown() const { return expiresAt > 0; }

    friend bool operator==(const Session &a, const Session &b) { return a.json == b.json; }
};

/// What happened to the session. The client never produces the last four kinds; they exist because listeners
/// handle every kind the service defines.
enum class AuthEventKind {
    initialSession,
    passwordRecovery,
    signedIn,
    signedOut,
    tokenRefreshed,
    userUpdated,
    userDeleted,
    mfaChallengeVerified,
};

struct AuthEvent
{
    AuthEventKind kind = AuthEventKind::initialSession;
    std::optional<Session> session;
    /// Relayed from another instance of the client; never on the desktop, where one client serves the process.
    bool relayed = false;
};

/// A failure of the authentication client, classified the way callers must tell failures apart.
class AuthError : public std::exception
{
public:
    enum class Kind {
        /// There is no session (or no refresh token) to work with.
        SessionMissing,
        /// The service could not be reached or answered 5xx; trying again later may work.
        RetryableFetch,
        /// The service refused (invalid grant, bad code verifier, wrong password, …).
        Api,
    };

    /// `message` is the service's own text (English) or the client's; it never holds a token or a code.
    AuthError(Kind kind, QString message, int status = 0, QString code = {});

    Kind kind() const { return m_kind; }
    /// The HTTP status of a refusal, 0 otherwise.
    int status() const { return m_status; }
    /// The service's error code ("invalid_credentials", "refresh_token_already_used", …), empty when none.
    QString code() const { return m_code; }
    QString message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_message;
    int m_status;
    QString m_code;
    QByteArray m_what;
};

/// Keeps one event listener registered; letting it go unsubscribes. Move-only.
class [[nodiscard]] AuthEventSubscription
{
public:
    AuthEventSubscription() = default;
    explicit AuthEventSubscription(std::function<void()> cancel)
        : m_cancel(std::move(cancel))
    {
    }
    AuthEventSubscription(AuthEventSubscription &&other) noexcept
        : m_cancel(std::exchange(other.m_cancel, {}))
    {
    }
    AuthEventSubscription &operator=(AuthEventSubscription &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    AuthEventSubscription(const AuthEventSubscription &) = delete;
    AuthEventSubscription &operator=(const AuthEventSubscription &) = delete;
    ~AuthEventSubscription() { reset(); }

    void reset()
    {
        if (auto cancel = std::exchange(m_cancel, {}))
            cancel();
    }
    explicit operator bool() const { return bool(m_cancel); }

private:
    std::function<void()> m_cancel;
};

/// The client of the hosted authentication service: one per process, UI thread only.
///
/// Events: a new listener first gets the latest event (on a later turn of the event loop, and only while it is
/// still subscribed); every later event reaches the listeners synchronously, in the order they subscribed.
class AuthClient
{
public:
    using EventListener = std::function<void(const AuthEvent &)>;

    virtual ~AuthClient() = default;

    /// The session the client holds now, or none.
    virtual std::optional<Session> currentSession() const = 0;

    /// Exchanges the refresh token for a new session. Single-flight: callers that ask while a refresh runs get the
    /// same future. Yields the new session (none when the service answered without one). Fails with AuthError:
    /// SessionMissing without a session, RetryableFetch when the service could not be reached (the session is
    /// kept), Api when the service refused: the client has then signed out by itself (signedOut was emitted)
    /// before the failure is delivered.
    virtual async::Future<std::optional<Session>> refreshSession() = 0;

    /// Ends the session on this device: removes it from storage, emits signedOut, then tells the service. The local
    /// part always happens; a failure of the service call is reported after it.
    virtual QCoro::Task<void> signOut() = 0;

    /// Ends the session on this device only, without telling the service (for an account the service no longer
    /// has): removes it from storage and emits signedOut. A client that talks to no service signs out as usual.
    virtual QCoro::Task<void> signOutOnThisDevice() { return signOut(); }

    /// Adopts a session from its persisted JSON text (refreshing it first when it has expired) and emits signedIn.
    virtual QCoro::Task<Session> restoreSession(QByteArray json) = 0;

    /// Starts a browser sign-in with `provider` ("kakao", "google", "apple"): stores a fresh PKCE verifier and opens
    /// the system browser on the authorisation page, which returns to `redirectTo`. False when no browser opened;
    /// fails with the verifier storage's failure, before any browser opens, when the verifier could not be kept.
    virtual QCoro::Task<bool> signInWithOAuth(QString provider, QUrl redirectTo) = 0;

    /// Signs in with e-mail and password; emits signedIn.
    virtual QCoro::Task<Session> signInWithPassword(QString email, QString password) = 0;

    /// Exchanges the "code" of a sign-in link with the stored verifier; stores the session, forgets the verifier
    /// and emits signedIn.
    virtual QCoro::Task<Session> exchangeCodeFromLink(QUrl link) = 0;

    /// Registers `listener` for every event until the subscription goes.
    virtual AuthEventSubscription subscribe(EventListener listener) = 0;
};

/// Where the authentication client of a run is found once the start-up has made it: the client is made after the
/// keychain was read, later than the objects that send requests with its tokens. Owned by the composition root and
/// handed to those objects; empty until the client exists.
class AuthClientSlot
{
public:
    AuthClient *get() const { return m_client; }
    /// Installs `client` (not owned); nullptr empties the slot.
    void set(AuthClient *client) { m_client = client; }

private:
    AuthClient *m_client = nullptr;
};

} // namespace tavoni::auth
