/*
 * Assembles the backend HTTP client and reads small JSON objects out of streamed bodies. The
 * client gets its time limits and default header first, then its interceptors, which work with the
 * gate, authentication slot and owner guard from the config. The body reader gathers chunks under
 * a size and a time limit, then decodes and parses them, and answers none on failure.
 */
#include "app/services/api/api_client.h"

#include "app/services/api/app_version_interceptor.h"
#include "app/services/api/auth_interceptor.h"
#include "app/services/api/request_budget_interceptor.h"
#include "app/services/api/retry_interceptor.h"
#include "platform/async/delay.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <chrono>

namespace tavoni {

namespace {

constexpr qsizetype smallBodyLimit = 65536;
constexpr time::Micros chunkWait = std::chrono::seconds(5);

} // namespace

http::Client ApiClient::make(const ApiClientConfig &config)
{
    using namespace std::chrono_literals;
    http::ClientOptions options;
    options.baseUrl = config.baseUrl;
    options.connectTimeout = 10s;
    options.sendTimeout = 60s;
    options.receiveTimeout = 30s;
    options.deadline = 120s;
    options.headers.add(QStringLiteral("Content-Type"), QStringLiteral("application/json"));

    http::Client client(options);
    // The client holds its interceptors, so those that need the client get a weak handle; a strong
    // one would form a cycle that keeps both alive.
    client.addInterceptor(std::make_shared<RequestBudgetInterceptor>(client.weak()));
    client.addInterceptor(std::make_shared<AppVersionInterceptor>(config.baseUrl, config.gate));
    client.addInterceptor(
        std::make_shared<AuthInterceptor>(config.baseUrl, client.weak(), config.authClient, config.ownerGuard));
    client.addInterceptor(std::make_shared<RetryInterceptor>(client.weak()));
    return client;
}

QUrl ApiClient::defaultBaseUrl()
{
    return QUrl(QStringLiteral(TAVONI_API_BASE_URL));
}

QCoro::Task<std::optional<QVariantMap>> ApiClient::readSmallJsonBody(http::BodyStream body)
{
    QByteArray bytes;
    try {
        while (true) {
            const async::Future<std::optional<QByteArray>> next = async::toFuture(body.next());
            // The limit restarts with each chunk, so a body that arrives in steady pieces may take
            // longer than 5 s in total.
            const std::optional<QByteArray> chunk = co_await async::withTimeout(next, chunkWait);
            if (!chunk)
                break;
            bytes += *chunk;
            // Checked after appending: exactly 65536 bytes still pass, 65537 do not.
            if (bytes.size() > smallBodyLimit)
                co_return std::nullopt; // the stream is cancelled when the last handle goes
        }
    } catch (...) {
        co_return std::nullopt;
    }

    // Stateless makes a multi-byte character cut off at the end count as an error, instead of
    // being held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        co_return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // An empty body fails to parse, and a top-level list parses but is no object; both read as
    // none.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        co_return std::nullopt;
    co_return document.object().toVariantMap();
}

} // namespace tavoni
