/*
 * Holds the process's session and runs its whole life against the hosted service: loading it from
 * storage, signing in by password or browser, refreshing and signing out. Sign-ins and refreshes
 * get their answer through AuthApi and end in adopt(), which replaces the session, starts the
 * write to storage and publishes the event; sign-outs end in signOutLocally(). Both raise
 * m_generation, and a refresh compares it after its awaits to drop an answer for a session that
 * has since changed. m_refreshing holds the one refresh that callers share. initialize() loads the
 * stored session and, if auto refresh is on, starts the repeating tick.
 */
#include "platform/auth/hosted_auth_client.h"

#include "platform/async/spawn.h"
#include "platform/auth/pkce.h"
#include "platform/log/log.h"

#include <QDesktopServices>
#include <QUrlQuery>

namespace tavoni::auth {

namespace {

const QString hostedAuthClientTag = QStringLiteral("[Auth] ");

QString verifierKey()
{
    return QString::fromLatin1(codeVerifierKey);
}

bool isWebUrl(const QUrl &url)
{
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https");
}

bool openInSystemBrowser(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

// A free coroutine that owns its copies of the storage pointer and the text, so a write under way
// does not depend on the client staying alive.
QCoro::Task<void> persistTo(std::shared_ptr<SessionStorage> storage, QByteArray json)
{
    co_await storage->persistSession(std::move(json));
}

// Auto refresh runs unattended: its failures are logged by class, never thrown.
QCoro::Task<void> awaitAutoRefresh(async::Future<std::optional<Session>> refresh)
{
    try {
        co_await refresh;
    } catch (const AuthError &e) {
        // After RetryableFetch the session is still held, so a later tick tries again. After Api
        // exchangeRefreshToken() has already signed out. SessionMissing stays silent: a sign-out,
        // another sign-in or the client's closing simply overtook the refresh.
        switch (e.kind()) {
        case AuthError::Kind::RetryableFetch:
            log::write(
                hostedAuthClientTag + QStringLiteral("자동 토큰 갱신 일시 실패 — 다음 주기에 다시: ") + e.message());
            break;
        case AuthError::Kind::Api:
            log::write(hostedAuthClientTag + QStringLiteral("자동 토큰 갱신 거절 — 로그아웃됨: ") + e.message());
            break;
        case AuthError::Kind::SessionMissing:
            break;
        }
    }
}

QString queryValue(const QUrlQuery &query, const QString &key)
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

// Works on UTF-16 units, lowers ASCII capitals and turns whatever is outside a-z, 0-9, '_', '-'
// and '.' into '_', up to 40 characters. "Access Denied!" becomes "access_denied_"; empty text
// becomes "unknown".
QString sanitizedLinkErrorCode(const QString &text)
{
    constexpr qsizetype longest = 40;
    QString code;
    for (const QChar c : text) {
        if (code.size() == longest)
            break;
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-' || u == u'.')
            code.append(c);
        else if (u >= u'A' && u <= u'Z')
            code.append(c.toLower());
        else
            code.append(QLatin1Char('_'));
    }
    return code.isEmpty() ? QStringLiteral("unknown") : code;
}

// m_api is built from m_options, not from the moved parameter, so m_options has to stay declared
// before m_api in the class.
HostedAuthClient::HostedAuthClient(HostedAuthOptions options)
    : m_options(std::move(options))
    , m_api(m_options.authUrl, m_options.publishableKey, m_options.networkManager)
{
    if (!m_options.openUrl)
        m_options.openUrl = openInSystemBrowser;
}

HostedAuthClient::~HostedAuthClient()
{
    // 0 means no tick is pending, as Timers::start() never returns 0. The cancel goes to the
    // source the tick was started on, which may no longer be the one timers() returns.
    if (m_tick)
        m_tickTimers->cancel(m_tick);
}

qint64 HostedAuthClient::nowSeconds() const
{
    const time::Clock &clock = m_options.clock ? *m_options.clock : time::clock();
    return clock.now().micros / 1'000'000;
}

async::Timers &HostedAuthClient::timers() const
{
    return m_options.timers ? *m_options.timers : async::timers();
}

// Call this after an await and before the next use of a member: the client may have been destroyed
// while the coroutine was suspended. `alive` has to be a local copy taken before that await, since
// m_alive itself goes with the client.
void HostedAuthClient::ensureAlive(const Alive &alive)
{
    if (alive.expired())
        throw AuthError(AuthError::Kind::SessionMissing, QStringLiteral("the authentication client has closed"));
}

QCoro::Task<void> HostedAuthClient::initialize()
{
    if (m_initialized)
        co_return;
    // Set before the first await, so a second call returns at once, even while the first is still
    // reading the storage.
    m_initialized = true;
    const Alive alive = m_alive;
    // The local copy keeps the storage alive across the awaits below, which run before the
    // client's own life is checked again.
    const std::shared_ptr<SessionStorage> storage = m_options.sessionStorage;
    co_await storage->initialize();
    std::optional<QByteArray> json;
    const bool hasToken = co_await storage->hasAccessToken();
    if (hasToken)
        json = co_await storage->accessToken();
    ensureAlive(alive);

    std::optional<Session> session;
    if (json) {
        try {
            // Unreadable text is logged and treated as no session; initialSession is still
            // published, without a session.
            session = Session::fromJson(*json, nowSeconds());
        } catch (const AuthError &) {
            log::write(hostedAuthClientTag + QStringLiteral("저장된 세션을 읽지 못함 — 세션 없이 시작"));
        }
    }
    // Kept even when expired: an offline start must still reach the app; the first refresh renews it. Not written
    // back: the store holds it already, and a write here could only race a sign-out's removal.
    m_session = session;
    ++m_generation;
    m_hub.publish(AuthEvent { AuthEventKind::initialSession, session, false });
    if (m_options.autoRefresh)
        scheduleTick();
}

async::Future<std::optional<Session>> HostedAuthClient::refreshSession()
{
    // A finished future stays in m_refreshing, so its mere presence does not mean that a refresh
    // is running.
    if (refreshRunning())
        return *m_refreshing;
    // Noted before the refresh starts, so that restoreSession() can tell whether the refresh under
    // way spends the token it was given.
    m_refreshingToken = m_session ? m_session->refreshToken : QString();
    m_refreshing = async::toFuture(runRefresh());
    return *m_refreshing;
}

bool HostedAuthClient::refreshRunning() const
{
    return m_refreshing && !m_refreshing->isFinished();
}

QCoro::Task<std::optional<Session>> HostedAuthClient::runRefresh()
{
    if (!m_session || m_session->refreshToken.isEmpty())
        throw AuthError(AuthError::Kind::SessionMissing, QStringLiteral("no session to refresh"));
    const Alive alive = m_alive;
    // Taken before the request goes out. If the number is 5 here and a password sign-in makes it 6
    // meanwhile, the late answer is dropped instead of replacing the newer session.
    const quint64 generation = m_generation;
    std::optional<Session> refreshed = co_await exchangeRefreshToken(m_session->refreshToken, generation);
    ensureAlive(alive);
    if (generation != m_generation)
        throw AuthError(AuthError::Kind::SessionMissing, QStringLiteral("the session changed during the refresh"));
    // An answer without a readable session leaves the held one in place, publishes nothing and
    // reaches the caller as an empty optional.
    if (refreshed)
        adopt(*refreshed, AuthEventKind::tokenRefreshed);
    co_return refreshed;
}

QCoro::Task<std::optional<Session>> HostedAuthClient::exchangeRefreshToken(QString refreshToken, quint64 generation)
{
    const Alive alive = m_alive;
    // Kept for later because C++ allows no co_await inside a catch handler, and a refusal has to
    // await signOutLocally().
    std::optional<AuthError> failure;
    QByteArray answer;
    // Arguments are made before the await: GCC 12 cannot carry a string literal across a suspension point.
    const QString grant = QStringLiteral("refresh_token");
    QJsonObject body;
    body.insert(grant, refreshToken);
    try {
        answer = co_await m_api.token(grant, body);
    } catch (const AuthError &e) {
        failure = e;
    }
    ensureAlive(alive);
    // A sign-out or another sign-in while the request was out: the answer belongs to a session that is gone, and
    // adopting it would bring a signed-out account back.
    if (generation != m_generation)
        throw AuthError(AuthError::Kind::SessionMissing, QStringLiteral("the session changed during the refresh"));
    if (failure) {
        // Only a refusal ends the session; a temporary failure is rethrown with the session
        // untouched. The sign-out comes before the throw, so whoever receives the error finds the
        // session already gone.
        if (failure->kind() == AuthError::Kind::Api) {
            log::write(hostedAuthClientTag + QStringLiteral("토큰 갱신 거절 — 이 기기의 세션을 지운다: ")
                + failure->message());
            co_await signOutLocally();
        }
        throw *failure;
    }
    try {
        co_return Session::fromJson(answer, nowSeconds());
    } catch (const AuthError &) {
        log::write(hostedAuthClientTag + QStringLiteral("토큰 갱신 응답에 세션이 없음 — 지금 세션 유지"));
    }
    co_return std::nullopt;
}

// Shared by the password and code sign-ins. It does not touch m_session: the caller adopts the
// result, so a failed sign-in leaves the present session as it was.
QCoro::Task<Session> HostedAuthClient::grantSession(QString grantType, QJsonObject body)
{
    const Alive alive = m_alive;
    const QByteArray answer = co_await m_api.token(grantType, body);
    ensureAlive(alive);
    co_return Session::fromJson(answer, nowSeconds());
}

void HostedAuthClient::adopt(const Session &session, AuthEventKind kind)
{
    // The session and the generation change before the event goes out, so a listener that calls
    // refreshSession() at once works with the new refresh token.
    m_session = session;
    ++m_generation;
    // Started before the event so that a sign-out a listener makes is stored after it, never before.
    async::spawn(
        persistTo(m_options.sessionStorage, session.json), hostedAuthClientTag + QStringLiteral("세션 저장 실패: "));
    m_hub.publish(AuthEvent { kind, session, false });
}

QCoro::Task<void> HostedAuthClient::signOutLocally()
{
    const Alive alive = m_alive;
    // Both steps come before the first await, so a refresh already out can no longer bring the
    // session back while the storage is being cleared.
    m_session.reset();
    ++m_generation;
    const std::shared_ptr<SessionStorage> sessions = m_options.sessionStorage;
    const std::shared_ptr<VerifierStorage> verifiers = m_options.verifierStorage;
    // Storage reports its own failures; the session is gone from this client either way.
    try {
        co_await sessions->removePersistedSession();
    } catch (const std::exception &e) {
        log::write(hostedAuthClientTag + QStringLiteral("저장된 세션 지우기 실패: ") + QString::fromUtf8(e.what()));
    }
    // Has its own try block, so a failure to remove the session does not leave the verifier behind
    // as well.
    try {
        co_await verifiers->removeItem(verifierKey());
    } catch (const std::exception &e) {
        log::write(hostedAuthClientTag + QStringLiteral("코드 검증값 지우기 실패: ") + QString::fromUtf8(e.what()));
    }
    ensureAlive(alive);
    m_hub.publish(AuthEvent { AuthEventKind::signedOut, std::nullopt, false });
}

QCoro::Task<void> HostedAuthClient::signOut()
{
    // Copied first, because signOutLocally() clears m_session and the service needs the token to
    // know which session to end.
    const std::optional<QString> accessToken
        = m_session ? std::optional<QString>(m_session->accessToken) : std::nullopt;
    co_await signOutLocally();
    if (!accessToken || accessToken->isEmpty())
        co_return;
    co_await m_api.logout(*accessToken);
}

QCoro::Task<void> HostedAuthClient::signOutOnThisDevice()
{
    co_await signOutLocally();
}

QCoro::Task<Session> HostedAuthClient::restoreSession(QByteArray json)
{
    const Alive alive = m_alive;
    const Session session = Session::fromJson(json, nowSeconds());
    // An unknown expiry is taken as usable. A known one must lie after the present second:
    // expiring at 1000 when it is 1000 already counts as expired and leads to a refresh.
    if (!session.expiryKnown() || session.expiresAt > nowSeconds()) {
        adopt(session, AuthEventKind::signedIn);
        co_return session;
    }
    if (session.refreshToken.isEmpty())
        throw AuthError(AuthError::Kind::SessionMissing, QStringLiteral("the expired session has no refresh token"));
    // One refresh at a time. A refresh token is spent by its first use, so a refresh of this very session already
    // under way is joined, never sent a second time; one of another session is let finish first. The refresh started
    // here is the client's refresh while it runs: a 401 meanwhile joins it instead of spending a token beside it.
    while (refreshRunning()) {
        // A copy, since m_refreshing may be given another refresh during the wait. The loop then
        // checks again, because some other caller may have started one before this coroutine
        // resumed.
        const async::Future<std::optional<Session>> running = *m_refreshing;
        if (m_refreshingToken == session.refreshToken) {
            // The joined refresh adopts its session and publishes tokenRefreshed itself, so
            // nothing is adopted a second time here.
            const std::optional<Session> joined = co_await running;
            ensureAlive(alive);
            if (!joined)
                throw AuthError(AuthError::Kind::Api, QStringLiteral("the refresh answer holds no session"));
            co_return *joined;
        }
        co_await async::finished(running);
        ensureAlive(alive);
    }
    m_refreshingToken = session.refreshToken;
    m_refreshing = async::toFuture(runRestoringRefresh(session.refreshToken));
    const async::Future<std::optional<Session>> mine = *m_refreshing;
    const std::optional<Session> refreshed = co_await mine;
    // Holds a value whenever this line is reached: runRestoringRefresh() throws when the answer
    // has no session.
    co_return *refreshed;
}

QCoro::Task<std::optional<Session>> HostedAuthClient::runRestoringRefresh(QString refreshToken)
{
    const Alive alive = m_alive;
    // Read only after restoreSession() has let an earlier refresh finish, so the change that
    // refresh made to the generation does not void this one.
    const quint64 generation = m_generation;
    const std::optional<Session> refreshed = co_await exchangeRefreshToken(refreshToken, generation);
    ensureAlive(alive);
    if (generation != m_generation)
        throw AuthError(AuthError::Kind::SessionMissing, QStringLiteral("the session changed during the restore"));
    if (!refreshed)
        throw AuthError(AuthError::Kind::Api, QStringLiteral("the refresh answer holds no session"));
    adopt(*refreshed, AuthEventKind::tokenRefreshed);
    co_return refreshed;
}

QCoro::Task<bool> HostedAuthClient::signInWithOAuth(QString provider, QUrl redirectTo)
{
    const Alive alive = m_alive;
    const PkcePair pkce = newPkcePair();
    const QUrl authorize = m_api.authorizeUrl(provider, redirectTo, pkce.challenge);
    // Checked before the verifier is stored, so an unusable address leaves the verifier of an
    // earlier sign-in in place.
    if (!isWebUrl(authorize)) {
        log::write(hostedAuthClientTag + QStringLiteral("인증 주소가 http(s)가 아님 — 브라우저를 열지 않음"));
        co_return false;
    }
    // Stored before the browser opens: the link may come back into a new run of the app.
    co_await m_options.verifierStorage->setItem(verifierKey(), pkce.verifier);
    ensureAlive(alive);
    // Ends once the browser was asked to open; the sign-in itself is completed by
    // exchangeCodeFromLink(), which reads back the verifier stored above. Only the challenge
    // travels in the address.
    const bool opened = m_options.openUrl(authorize);
    if (!opened)
        log::write(hostedAuthClientTag + QStringLiteral("로그인 브라우저를 열지 못함"));
    co_return opened;
}

QCoro::Task<Session> HostedAuthClient::signInWithPassword(QString email, QString password)
{
    const QString grant = QStringLiteral("password");
    QJsonObject body;
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("password"), password);
    const Session session = co_await grantSession(grant, body);
    // No await lies between the check in grantSession() and this call apart from the one that
    // returns its result, and a refusal leaves by exception before it.
    adopt(session, AuthEventKind::signedIn);
    co_return session;
}

QCoro::Task<Session> HostedAuthClient::exchangeCodeFromLink(QUrl link)
{
    const Alive alive = m_alive;
    const QUrlQuery query(link);
    const QString code = queryValue(query, QStringLiteral("code"));
    // A code takes precedence: "error" is looked at only when the link has no code or an empty
    // one.
    if (code.isEmpty()) {
        if (query.hasQueryItem(QStringLiteral("error"))) {
            // Anyone can open a sign-in link: its free text ("error_description") is never carried on, and its code
            // only in a short sanitised form, so nothing a link says reaches the log or the screen as written.
            QString raw = queryValue(query, QStringLiteral("error_code"));
            if (raw.isEmpty())
                raw = queryValue(query, QStringLiteral("error"));
            const QString errorCode = sanitizedLinkErrorCode(raw);
            throw AuthError(
                AuthError::Kind::Api, QStringLiteral("The sign-in link reports an error: ") + errorCode, 0, errorCode);
        }
        throw AuthError(AuthError::Kind::Api, QStringLiteral("No authorization code in the sign-in link"), 0,
            QStringLiteral("validation_failed"));
    }
    const std::optional<QString> verifier = co_await m_options.verifierStorage->getItem(verifierKey());
    ensureAlive(alive);
    if (!verifier || verifier->isEmpty())
        throw AuthError(AuthError::Kind::Api, QStringLiteral("Code verifier not found in storage"), 0,
            QStringLiteral("code_verifier_missing"));

    const QString grant = QStringLiteral("pkce");
    QJsonObject body;
    body.insert(QStringLiteral("auth_code"), code);
    body.insert(QStringLiteral("code_verifier"), *verifier);
    const Session session = co_await grantSession(grant, body);
    // Reached only after the service accepted the code, so a failed exchange keeps the verifier
    // and the link can be tried again.
    co_await m_options.verifierStorage->removeItem(verifierKey());
    ensureAlive(alive);
    adopt(session, AuthEventKind::signedIn);
    co_return session;
}

AuthEventSubscription HostedAuthClient::subscribe(EventListener listener)
{
    return m_hub.subscribe(std::move(listener));
}

void HostedAuthClient::scheduleTick()
{
    const Alive alive = m_alive;
    m_tickTimers = &timers();
    m_tick = m_tickTimers->start(autoRefreshTick, [this, alive] {
        // Has to come before any use of `this`, which the callback holds as a plain pointer.
        if (alive.expired())
            return;
        // This timer has fired, so its id is dropped before onTick() stores the next one.
        m_tick = 0;
        onTick();
    });
}

void HostedAuthClient::onTick()
{
    // Timers fire once, so the next tick is set first; the early returns below would otherwise end
    // the auto refresh for good.
    scheduleTick();
    if (!m_session || refreshRunning())
        return;
    // Without a known expiry the first 401 renews the session.
    if (!m_session->expiryKnown() || m_session->expiresAt - nowSeconds() > autoRefreshMargin.count())
        return;
    async::spawn(awaitAutoRefresh(refreshSession()), hostedAuthClientTag);
}

} // namespace tavoni::auth
