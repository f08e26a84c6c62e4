/*
 * On the way out, requests to the backend get the version headers; on the way back, a failure is
 * checked for the backend's refusal of this version. A streamed error body is read into a map
 * first, and the failure, rebuilt or not, is passed on in every case.
 */
#include "app/services/api/app_version_interceptor.h"

#include "app/core/app_version.h"
#include "app/core/force_update_sink.h"
#include "app/services/api/api_client.h"
#include "app/services/api/backend_origin.h"
#include "platform/http/body_stream.h"

namespace tavoni {

QCoro::Task<http::RequestStep> AppVersionInterceptor::onRequest(http::Request request)
{
    if (isSameOrigin(request.url, m_backendBase)) {
        for (const auto &[name, value] : AppVersion::headers())
            request.headers.set(name, value);
    }
    co_return http::RequestStep::next(std::move(request));
}

QCoro::Task<http::ErrorStep> AppVersionInterceptor::onError(http::Request request, http::RequestFailure failure)
{
    // Only the backend decides that this version is too old; another host's 426 is no reason to lock the app.
    if (failure.status() != 426 || !isSameOrigin(request.url, m_backendBase))
        co_return http::ErrorStep::next(std::move(failure));

    // Reading uses up the stream, so the failure is rebuilt around the parsed map for the handlers
    // after this one; an unreadable body becomes an empty value.
    if (const std::optional<http::BodyStream> stream = http::bodyStreamOf(failure.body())) {
        const std::optional<QVariantMap> read = co_await ApiClient::readSmallJsonBody(*stream);
        http::Response response = *failure.response();
        response.body = read ? QVariant(*read) : QVariant();
        failure = http::RequestFailure(failure.kind(), failure.message(), std::move(response));
    }

    const QVariant body = failure.body();
    if (body.typeId() == QMetaType::QVariantMap
        && body.toMap().value(QStringLiteral("error")).toString() == u"APP_UPDATE_REQUIRED") {
        const QVariant details = body.toMap().value(QStringLiteral("details"));
        std::optional<QString> storeUrl;
        if (details.typeId() == QMetaType::QVariantMap) {
            const QVariant url = details.toMap().value(QStringLiteral("store_url"));
            // A missing or non-text link still raises the gate, just without a store address.
            if (url.typeId() == QMetaType::QString)
                storeUrl = url.toString();
        }
        m_gate.activate(storeUrl);
    }
    co_return http::ErrorStep::next(std::move(failure));
}

} // namespace tavoni
