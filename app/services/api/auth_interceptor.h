#pragma once

#include "platform/auth/auth_client.h"
#include "platform/http/client.h"
#include "platform/http/interceptor.h"

#include <QUrl>

#include <optional>

namespace tavoni {

class SessionOwnerGuard;

/// The text after "Bearer " of an "Authorization" value, else none.
std::optional<QString> extractBearerToken(const std::optional<QString> &authorization);

/// True when both tokens are known and differ: the session changed (another sign-in) after the request was sent.
bool shouldSkipSignOutForStaleToken(
    const std::optional<QString> &currentToken, const std::optional<QString> &requestToken);

/// Gives backend requests the bearer token of the accepted account, and keeps requests without a session or of an
/// account that has left from being sent; answers 401 with one token refresh and one resend, and 410 "ACCOUNT_GONE"
/// with a local sign-out, both only for answers of the backend's own origin.
class AuthInterceptor final : public http::Interceptor
{
public:
    /// `authClient` and `ownerGuard` must outlive the interceptor; without a guard every session is admitted.
    AuthInterceptor(QUrl backendBase, http::WeakClient client, const auth::AuthClientSlot &authClient,
        const SessionOwnerGuard *ownerGuard)
        : m_backendBase(std::move(backendBase))
        , m_client(std::move(client))
        , m_authClient(authClient)
        , m_ownerGuard(ownerGuard)
    {
    }

    QCoro::Task<http::RequestStep> onRequest(http::Request request) override;
    QCoro::Task<http::ErrorStep> onError(http::Request request, http::RequestFailure failure) override;

private:
    QCoro::Task<http::ErrorStep> onAccountGone(http::Request request, http::RequestFailure failure);
    QCoro::Task<http::ErrorStep> onUnauthorized(http::Request request, http::RequestFailure failure);
    QCoro::Task<http::ErrorStep> resendWithToken(
        http::Request request, http::RequestFailure failure, QString accessToken);

    QUrl m_backendBase;
    http::WeakClient m_client;
    const auth::AuthClientSlot &m_authClient;
    const SessionOwnerGuard *m_ownerGuard;
};

} // namespace tavoni
