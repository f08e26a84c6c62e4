#pragma once

#include "platform/auth/auth_client.h"
#include "platform/http/client.h"

#include <QJsonObject>

#include <chrono>

class QNetworkAccessManager;

namespace tavoni::auth {

/// The longest a token grant may take from its send to the last byte of its answer.
inline constexpr std::chrono::seconds tokenGrantDeadline { 15 };

/// The hosted service's HTTP surface as the client speaks it: token grants, sign-out and the authorisation page.
/// Its own HTTP client: "apikey" on every request and none of the backend's interceptors, so the backend's bearer,
/// version headers and retries never reach the authentication service.
class AuthApi
{
public:
    /// `endpoint` is the service's base (".../auth/v1"); `publishableKey` is public and goes out as "apikey".
    AuthApi(QUrl endpoint, const QString &publishableKey, QNetworkAccessManager *manager = nullptr);

    /// POST token?grant_type=`grantType` with `body`. Yields the answer's bytes (the session text) on 2xx; fails
    /// with the AuthError that `toAuthError` makes of the failure.
    QCoro::Task<QByteArray> token(QString grantType, QJsonObject body) const;

    /// Ends the session of `accessToken` on the server only (scope local). An answer that the session is already
    /// unknown there (401, 403, 404) counts as done; other failures are thrown as AuthError.
    QCoro::Task<void> logout(QString accessToken) const;

    /// The page the system browser opens for a sign-in with `provider`; every value is fully percent-encoded.
    QUrl authorizeUrl(const QString &provider, const QUrl &redirectTo, const QString &challenge) const;

private:
    QUrl m_endpoint;
    http::Client m_http;
};

/// The class of a failed request to the service: no answer, a time-out, status 0, 5xx and the "come back later"
/// statuses 408 and 429 are temporary (RetryableFetch); any other 4xx is a refusal (Api) with the service's status,
/// error code and text. The message never holds a header or a request body.
AuthError toAuthError(const http::RequestFailure &failure);

} // namespace tavoni::auth
