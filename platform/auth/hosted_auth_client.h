#pragma once

#include "platform/async/timers.h"
#include "platform/auth/auth_api.h"
#include "platform/auth/auth_client.h"
#include "platform/auth/auth_event_hub.h"
#include "platform/auth/auth_storage.h"
#include "platform/time/clock.h"

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace tavoni::auth {

/// How often the client looks at the session's expiry, and how close to it a refresh starts.
inline constexpr std::chrono::seconds autoRefreshTick { 10 };
inline constexpr std::chrono::seconds autoRefreshMargin { 60 };

/// The error code of a sign-in link as it may be logged: at most 40 characters of lower-case letters, digits and
/// "_-.", anything else turned into "_"; "unknown" when nothing is left.
QString sanitizedLinkErrorCode(const QString &text);

/// The key the client stores the code verifier under (verifier storages may keep it under their own fixed key).
inline constexpr char codeVerifierKey[] = "auth-code-verifier";

/// Everything the hosted client is made of; the defaults are the process's own.
struct HostedAuthOptions
{
    /// The service's base, ".../auth/v1"; every request goes below it.
    QUrl authUrl;
    /// The service's public key, sent as "apikey".
    QString publishableKey;
    std::shared_ptr<SessionStorage> sessionStorage;
    std::shared_ptr<VerifierStorage> verifierStorage;
    /// Wall time the session's expiry is read against; null: the process clock.
    time::Clock *clock = nullptr;
    /// Timers of the auto-refresh tick; null: the process timers.
    async::Timers *timers = nullptr;
    /// Opens the system browser and tells whether it did; empty: the desktop's URL handler.
    std::function<bool(const QUrl &)> openUrl;
    /// Refreshes the session by itself shortly before it expires.
    bool autoRefresh = true;
    QNetworkAccessManager *networkManager = nullptr;
};

/// The client of the hosted authentication service over HTTP: PKCE browser sign-in, password sign-in, single-flight
/// token refresh with rotation, auto refresh, sign-out and restore, with the session kept in the given storage.
/// Tokens, codes, verifiers, passwords and session texts never reach the log. UI thread only.
class HostedAuthClient final : public AuthClient
{
public:
    explicit HostedAuthClient(HostedAuthOptions options);
    ~HostedAuthClient() override;
    HostedAuthClient(const HostedAuthClient &) = delete;
    HostedAuthClient &operator=(const HostedAuthClient &) = delete;

    /// Reads the stored session and makes it current, also when it has expired (an offline start must work; the
    /// first refresh renews it). Emits exactly one initialSession, with the session or none, and starts the auto
    /// refresh. A failure of the storage is thrown to the caller. A second call does nothing.
    QCoro::Task<void> initialize();

    std::optional<Session> currentSession() const override { return m_session; }
    async::Future<std::optional<Session>> refreshSession() override;
    QCoro::Task<void> signOut() override;
    QCoro::Task<void> signOutOnThisDevice() override;
    QCoro::Task<Session> restoreSession(QByteArray json) override;
    QCoro::Task<bool> signInWithOAuth(QString provider, QUrl redirectTo) override;
    QCoro::Task<Session> signInWithPassword(QString email, QString password) override;
    QCoro::Task<Session> exchangeCodeFromLink(QUrl link) override;
    AuthEventSubscription subscribe(EventListener listener) override;

private:
    using Alive = std::weak_ptr<int>;

    qint64 nowSeconds() const;
    async::Timers &timers() const;
    /// Throws when the client went away during a wait, so no coroutine touches it afterwards.
    static void ensureAlive(const Alive &alive);

    bool refreshRunning() const;
    QCoro::Task<std::optional<Session>> runRefresh();
    /// The refresh of a restored session whose access token has expired; adopts the result.
    QCoro::Task<std::optional<Session>> runRestoringRefresh(QString refreshToken);
    /// Exchanges `refreshToken`; a refusal of the session it belongs to (still current: `generation` unchanged)
    /// signs out by itself before the failure is thrown. None when the answer holds no session.
    QCoro::Task<std::optional<Session>> exchangeRefreshToken(QString refreshToken, quint64 generation);
    QCoro::Task<Session> grantSession(QString grantType, QJsonObject body);
    /// Makes `session` current, persists it and emits `kind` with it.
    void adopt(const Session &session, AuthEventKind kind);
    /// Forgets the session and the verifier here and in storage, then emits signedOut.
    QCoro::Task<void> signOutLocally();

    void scheduleTick();
    void onTick();

    HostedAuthOptions m_options;
    AuthApi m_api;
    AuthEventHub m_hub;
    std::optional<Session> m_session;
    /// Moves on whenever the current session is replaced or removed; work that waited checks it before it acts.
    quint64 m_generation = 0;
    std::optional<async::Future<std::optional<Session>>> m_refreshing;
    /// The refresh token the running refresh spends.
    QString m_refreshingToken;
    bool m_initialized = false;
    async::Timers *m_tickTimers = nullptr;
    async::Timers::Id m_tick = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace tavoni::auth
