#pragma once

#include "platform/http/interceptor.h"

#include <QUrl>

namespace tavoni {

class ForceUpdateSink;

/// Gives backend requests the app version headers and raises the forced-update gate when the backend refuses this
/// version (426 "APP_UPDATE_REQUIRED" from the backend's own origin), also for a streamed reply. The request still
/// fails.
class AppVersionInterceptor final : public http::Interceptor
{
public:
    AppVersionInterceptor(QUrl backendBase, ForceUpdateSink &gate)
        : m_backendBase(std::move(backendBase))
        , m_gate(gate)
    {
    }

    QCoro::Task<http::RequestStep> onRequest(http::Request request) override;
    QCoro::Task<http::ErrorStep> onError(http::Request request, http::RequestFailure failure) override;

private:
    QUrl m_backendBase;
    ForceUpdateSink &m_gate;
};

} // namespace tavoni
