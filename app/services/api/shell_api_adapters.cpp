/*
 * Fits the endpoint layer to two narrow interfaces and registers both as keep-alive services. The
 * adapters only forward, so failures of the underlying call reach the caller unchanged.
 */
#include "app/services/api/shell_api_adapters.h"

#include "app/services/api/api_service.h"
#include "platform/state/ref.h"

namespace tavoni {

QCoro::Task<SessionStatus> ApiSessionRecheck::getSessionStatus()
{
    co_return co_await m_api.getSessionStatus(false);
}

QCoro::Task<Capabilities> ApiCapabilities::getCapabilities()
{
    co_return co_await m_api.getCapabilities();
}

const state::ServiceProvider<SessionRecheckApi> sessionRecheckProvider { QStringLiteral("sessionRecheck"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        // The adapter stores a bare reference and owns nothing, so the endpoint layer has to
        // outlive it; the same holds for the provider below.
        return new state::Service<SessionRecheckApi>(
            std::make_unique<ApiSessionRecheck>(*ref.watch(apiServiceProvider)));
    } };

const state::ServiceProvider<CapabilitiesApi> capabilitiesApiProvider { QStringLiteral("capabilitiesApi"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        return new state::Service<CapabilitiesApi>(std::make_unique<ApiCapabilities>(*ref.watch(apiServiceProvider)));
    } };

} // namespace tavoni
