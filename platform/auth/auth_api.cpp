/*
 * Speaks the authentication service's HTTP interface and turns its failures into AuthError.
 * token() and logout() each build one request, send it through the class's own HTTP client and
 * hand a failure to toAuthError(), which reads the service's error body and decides whether a
 * later try may help. authorizeUrl() sends nothing; it only composes an address for the browser.
 * No session is kept here: tokens and grant data come in as arguments, and the raw answer goes
 * back to the caller.
 */
#include "platform/auth/auth_api.h"

#include <QJsonDocument>

namespace tavoni::auth {

using namespace std::chrono_literals;

namespace {

using Kind = http::RequestFailure::Kind;

QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Takes the first key, in the order given, whose value is a non-empty string; numbers, null and
// missing keys are passed over. For {"error": "invalid_grant", "error_description": "Expired"}
// toAuthError() thus gets "Expired" as the message and "invalid_grant" as the code.
QString textOf(const QJsonObject &body, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        if (const QJsonValue value = body.value(QLatin1String(key)); value.isString() && !value.toString().isEmpty())
            return value.toString();
    }
    return {};
}

// The service answers {"code", "error_code", "msg"}, or {"error", "error_description"} in its older form.
QJsonObject errorBody(const http::RequestFailure &failure)
{
    const QVariant body = failure.body();
    const QByteArray bytes = body.typeId() == QMetaType::QByteArray ? body.toByteArray() : body.toString().toUtf8();
    return QJsonDocument::fromJson(bytes).object();
}

// The test below 400 also covers status 0 and redirects, so 400 is a refusal while 302, 429 and
// 503 are temporary. HostedAuthClient signs out when a refresh is refused, so a status moved out
// of this set would end sessions.
bool isTemporaryStatus(int status)
{
    return status < 400 || status >= 500 || status == 408 || status == 429;
}

QString transportMessage(Kind kind)
{
    switch (kind) {
    case Kind::ConnectionTimeout:
    case Kind::SendTimeout:
    case Kind::ReceiveTimeout:
        return QStringLiteral("Request timeout (%1)").arg(http::kindName(kind));
    default:
        return QStringLiteral("Network request failed (%1)").arg(http::kindName(kind));
    }
}

} // namespace

AuthError toAuthError(const http::RequestFailure &failure)
{
    if (failure.kind() != Kind::BadResponse || !failure.hasResponse())
        return AuthError(AuthError::Kind::RetryableFetch, transportMessage(failure.kind()));
    const int status = failure.status();
    const QJsonObject body = errorBody(failure);
    QString message = http::errorBodyExcerpt(textOf(body, { "msg", "error_description", "message", "error" }));
    if (message.isEmpty())
        message = QStringLiteral("HTTP %1").arg(status);
    const QString code = textOf(body, { "error_code", "error" });
    const auto kind = isTemporaryStatus(status) ? AuthError::Kind::RetryableFetch : AuthError::Kind::Api;
    return AuthError(kind, message, status, code);
}

// m_endpoint is declared before m_http and so is built first; baseUrl has to read the member,
// because the `endpoint` parameter has been moved from by then.
AuthApi::AuthApi(QUrl endpoint, const QString &publishableKey, QNetworkAccessManager *manager)
    : m_endpoint(std::move(endpoint))
    , m_http(
          http::ClientOptions {
              .baseUrl = m_endpoint,
              .connectTimeout = 10s,
              .sendTimeout = 60s,
              .receiveTimeout = 30s,
              .headers = { { QStringLiteral("apikey"), publishableKey },
                  { QStringLiteral("Content-Type"), QStringLiteral("application/json") } },
          },
          manager)
{
}

QCoro::Task<QByteArray> AuthApi::token(QString grantType, QJsonObject body) const
{
    http::Request request;
    request.method = "POST";
    request.url = QUrl(QStringLiteral("/token?grant_type=") + encoded(grantType));
    request.setJson(QJsonDocument(body));
    request.options.responseKind = http::ResponseKind::Bytes;
    // A grant holds the one shared refresh that every request answered 401 waits on; an answer that trickles in
    // must not hold them longer than this.
    request.options.deadline = tokenGrantDeadline;
    std::optional<AuthError> refused;
    try {
        const http::Response response = co_await m_http.send(std::move(request));
        co_return response.body.toByteArray();
    } catch (const http::RequestFailure &failure) {
        refused = toAuthError(failure);
    }
    throw *refused;
}

QCoro::Task<void> AuthApi::logout(QString accessToken) const
{
    http::Request request;
    request.method = "POST";
    request.url = QUrl(QStringLiteral("/logout?scope=local"));
    request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + accessToken);
    request.options.responseKind = http::ResponseKind::Bytes;
    std::optional<AuthError> refused;
    try {
        co_await m_http.send(std::move(request));
        co_return;
    } catch (const http::RequestFailure &failure) {
        // A failure without an HTTP answer maps to 0, which matches none of the three statuses
        // below, so a time-out is reported instead of passing for a finished sign-out.
        const int status = failure.kind() == Kind::BadResponse ? failure.status() : 0;
        if (status == 401 || status == 403 || status == 404)
            co_return;
        refused = toAuthError(failure);
    }
    throw *refused;
}

QUrl AuthApi::authorizeUrl(const QString &provider, const QUrl &redirectTo, const QString &challenge) const
{
    QUrl url = m_endpoint;
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/authorize"), QUrl::TolerantMode);
    // All three values go into one arg() call, which fills the markers in a single pass. With
    // chained calls the "%3A%2F%2F" of an encoded redirect address would itself be read as the
    // markers %3 and %2.
    url.setQuery(QStringLiteral("provider=%1&redirect_to=%2&code_challenge=%3&code_challenge_method=s256")
                     .arg(encoded(provider), encoded(redirectTo.toString(QUrl::FullyEncoded)), encoded(challenge)),
        QUrl::StrictMode);
    return url;
}

} // namespace tavoni::auth
