#include "app/services/api/auth_interceptor.h"

#include "app/core/account_boundary.h"
#include "app/services/api/backend_origin.h"
#include "app/services/api/request_extras.h"
#include "app/services/api/resend.h"
#include "app/services/session/session_owner_guard.h"
#include "app/services/session/sign_out_intent.h"
#include "platform/auth/auth_client.h"
#include "platform/log/log.h"

#include <variant>

namespace tavoni {

namespace {

const QString authorizationHeader = QStringLiteral("Authorization");

QString methodAndPath(const http::Request &request)
{
    // Path only: a query may carry codes or tokens.
    return QString::fromLatin1(request.method) + QLatin1Char(' ') + request.url.path();
}

bool madeByCurrentAccount(const http::Request &request)
{
    const std::optional<AccountStamp> stamp = requestAccountOf(request);
    return stamp && accountBoundary().isCurrentAccount(*stamp);
}

bool isAccountGone(const http::RequestFailure &failure)
{
    const QVariant body = failure.body();
    return failure.status() == 410 && body.typeId() == QMetaType::QVariantMap
        && body.toMap().value(QStringLiteral("error")).toString() == u"ACCOUNT_GONE";
}

http::RequestFailure cancelled(const QString &why)
{
    return http::RequestFailure(http::RequestFailure::Kind::Cancelled, why);
}

QCoro::Task<void> signOutIgnoringFailure(auth::AuthClient &client)
{
    try {
        co_await client.signOut();
    } catch (...) {
        // The request's own error still reaches its caller; a failed local sign-out changes nothing for it.
    }
}

QCoro::Task<void> signOutOnThisDeviceIgnoringFailure(auth::AuthClient &client)
{
    try {
        co_await client.signOutOnThisDevice();
    } catch (...) {
        // As above.
    }
}

// How a refresh ended, kept outside the catch blocks so the handling may await.
struct Refreshed
{
    std::optional<auth::Session> session;
};
struct RefreshFailed
{
    std::optional<auth::AuthError::Kind> authKind; // none: the failure did not come from the authentication service
    QString message;
};

} // namespace

std::optional<QString> extractBearerToken(const std::optional<QString> &authorization)
{
    if (!authorization || !authorization->startsWith(u"Bearer "))
        return std::nullopt;
    return authorization->mid(7);
}

bool shouldSkipSignOutForStaleToken(
    const std::optional<QString> &currentToken, const std::optional<QString> &requestToken)
{
    return currentToken && requestToken && *currentToken != *requestToken;
}

QCoro::Task<http::RequestStep> AuthInterceptor::onRequest(http::Request request)
{
    if (request.headers.contains(u"skip-auth")) {
        request.headers.remove(u"skip-auth");
        co_return http::RequestStep::next(std::move(request));
    }

    if (const std::optional<AccountStamp> stamp = requestAccountOf(request)) {
        if (!accountBoundary().isCurrentAccount(*stamp)) {
            log::write(QStringLiteral("[Auth] 요청을 만든 계정이 지금 계정이 아니다 — 다시 보내지 않음: ")
                + methodAndPath(request));
            co_return http::RequestStep::reject(cancelled(QStringLiteral("요청을 만든 계정이 로그아웃했다")));
        }
    } else {
        if (request.headers.contains(authorizationHeader))
            co_return http::RequestStep::next(std::move(request));
        setRequestAccount(request, accountBoundary().captureAccount());
    }

    const auth::AuthClient *client = m_authClient.get();
    const std::optional<auth::Session> session = client ? client->currentSession() : std::nullopt;
    if (m_ownerGuard && !m_ownerGuard->admitsCurrentSession(session)) {
        log::write(
            QStringLiteral("[Auth] 지금 세션이 앱이 받아들인 계정이 아니다 — 보내지 않음: ") + methodAndPath(request));
        co_return http::RequestStep::reject(cancelled(QStringLiteral("앞 계정의 늦은 토큰 갱신이 세션을 덮었다")));
    }
    // The token goes to the backend only; a signed link to another host must not learn it.
    if (!isSameOrigin(request.url, m_backendBase))
        co_return http::RequestStep::next(std::move(request));
    if (!session) {
        // Every backend route wants a session: signed out, a request would only be refused, and nothing leaves the
        // device in the name of nobody.
        log::write(QStringLiteral("[Auth] 로그인 세션이 없어 보내지 않음: ") + methodAndPath(request));
        co_return http::RequestStep::reject(cancelled(QStringLiteral("로그인 세션이 없다")));
    }
    request.headers.set(authorizationHeader, QStringLiteral("Bearer ") + session->accessToken);
    co_return http::RequestStep::next(std::move(request));
}

QCoro::Task<http::ErrorStep> AuthInterceptor::onError(http::Request request, http::RequestFailure failure)
{
    // Only the backend speaks for the session: a signed storage link answering 401 or 410 "ACCOUNT_GONE" is
    // that host's own refusal and must neither refresh the token nor sign anyone out.
    if (!isSameOrigin(request.url, m_backendBase))
        co_return http::ErrorStep::next(std::move(failure));
    if (isAccountGone(failure))
        co_return co_await onAccountGone(std::move(request), std::move(failure));
    if (failure.status() == 401)
        co_return co_await onUnauthorized(std::move(request), std::move(failure));
    co_return http::ErrorStep::next(std::move(failure));
}

QCoro::Task<http::ErrorStep> AuthInterceptor::onAccountGone(http::Request request, http::RequestFailure failure)
{
    auth::AuthClient *client = m_authClient.get();
    if (madeByCurrentAccount(request) && client) {
        log::write(QStringLiteral("[Auth] 계정 소멸(410 ACCOUNT_GONE) — 로컬 세션 정리"));
        SignOutIntent::mark(SignOutSource::accountGone410);
        // The service no longer has the account: nothing to tell it, and nothing to wait for.
        co_await signOutOnThisDeviceIgnoringFailure(*client);
    } else {
        log::write(QStringLiteral("[Auth] 410 ACCOUNT_GONE — 요청을 만든 계정이 지금 계정이 아니다, 지금 세션은 둔다"));
    }
    co_return http::ErrorStep::next(std::move(failure));
}

QCoro::Task<http::ErrorStep> AuthInterceptor::onUnauthorized(http::Request request, http::RequestFailure failure)
{
    if (extraIsTrue(request, extras::retried))
        co_return http::ErrorStep::next(std::move(failure));
    auth::AuthClient *client = m_authClient.get();
    const std::optional<auth::Session> session = client ? client->currentSession() : std::nullopt;
    if (!session) {
        log::write(QStringLiteral("[Auth] 세션 없음(이미 로그아웃 상태) — 갱신 시도 없이 401 전달"));
        co_return http::ErrorStep::next(std::move(failure));
    }
    if (!madeByCurrentAccount(request)) {
        log::write(QStringLiteral("[Auth] 401 — 요청을 만든 계정이 지금 계정이 아니다, 갱신 없이 전달"));
        co_return http::ErrorStep::next(std::move(failure));
    }

    const std::optional<QString> requestToken = extractBearerToken(request.headers.value(authorizationHeader));
    // Sent with a token that has been replaced since: the session was refreshed meanwhile, so the request only
    // needs the new token, not another refresh (a second refresh would spend the rotated refresh token).
    if (requestToken && *requestToken != session->accessToken)
        co_return co_await resendWithToken(std::move(request), std::move(failure), session->accessToken);

    SignOutIntent::mark(SignOutSource::refreshFailed401);
    std::variant<Refreshed, RefreshFailed> outcome;
    try {
        const async::Future<std::optional<auth::Session>> refresh = client->refreshSession();
        std::optional<auth::Session> session = co_await refresh;
        outcome = Refreshed { std::move(session) };
    } catch (const auth::AuthError &error) {
        outcome = RefreshFailed { error.kind(), error.message() };
    } catch (const std::exception &error) {
        outcome = RefreshFailed { std::nullopt, QString::fromUtf8(error.what()) };
    } catch (...) {
        outcome = RefreshFailed { std::nullopt, QStringLiteral("unknown failure") };
    }

    if (const auto *refreshed = std::get_if<Refreshed>(&outcome)) {
        SignOutIntent::clear();
        if (!refreshed->session || refreshed->session->accessToken.isEmpty())
            co_return http::ErrorStep::next(std::move(failure));
        co_return co_await resendWithToken(std::move(request), std::move(failure), refreshed->session->accessToken);
    }

    const RefreshFailed &failed = std::get<RefreshFailed>(outcome);
    if (!failed.authKind) {
        SignOutIntent::clear();
        log::write(QStringLiteral("[Auth] 토큰 갱신 실패(일시적): ") + failed.message);
    } else if (*failed.authKind == auth::AuthError::Kind::SessionMissing) {
        SignOutIntent::clear();
        log::write(QStringLiteral("[Auth] 갱신할 세션 없음 — signOut 생략: ") + failed.message);
    } else if (*failed.authKind == auth::AuthError::Kind::RetryableFetch) {
        SignOutIntent::clear();
        log::write(QStringLiteral("[Auth] 토큰 갱신 일시 실패 — 세션 유지: ") + failed.message);
    } else {
        log::write(QStringLiteral("[Auth] 토큰 갱신 실패(세션 무효) — 재로그인 유도: ") + failed.message);
        const std::optional<auth::Session> current = client->currentSession();
        if (shouldSkipSignOutForStaleToken(
                current ? std::optional<QString>(current->accessToken) : std::nullopt, requestToken)) {
            SignOutIntent::clear();
            log::write(QStringLiteral("[Auth] 요청 토큰≠현재 세션 토큰 — 그 사이 재로그인됨, signOut 생략"));
        } else {
            SignOutIntent::mark(SignOutSource::refreshFailed401);
            co_await signOutIgnoringFailure(*client);
        }
    }
    co_return http::ErrorStep::next(std::move(failure));
}

QCoro::Task<http::ErrorStep> AuthInterceptor::resendWithToken(
    http::Request request, http::RequestFailure failure, QString accessToken)
{
    request.headers.set(authorizationHeader, QStringLiteral("Bearer ") + accessToken);
    request.extras.insert(QLatin1String(extras::retried), true);
    co_return co_await resendThroughChain(m_client, std::move(request), std::move(failure));
}

} // namespace tavoni
