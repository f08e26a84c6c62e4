#pragma once

#include "app/services/api/capabilities_api.h"
#include "app/services/api/session_recheck_api.h"
#include "platform/state/service.h"

namespace tavoni {

class ApiService;

/// The update screen's session re-check over the backend: a normal budgeted, retried read.
class ApiSessionRecheck final : public SessionRecheckApi
{
public:
    explicit ApiSessionRecheck(ApiService &api)
        : m_api(api)
    {
    }
    QCoro::Task<SessionStatus> getSessionStatus() override;

private:
    ApiService &m_api;
};

/// The feature switches over the backend.
class ApiCapabilities final : public CapabilitiesApi
{
public:
    explicit ApiCapabilities(ApiService &api)
        : m_api(api)
    {
    }
    QCoro::Task<Capabilities> getCapabilities() override;

private:
    ApiService &m_api;
};

/// The update screen's re-check; over the run's endpoint layer unless a test swaps it.
extern const state::ServiceProvider<SessionRecheckApi> sessionRecheckProvider;
/// The feature switches' call; over the run's endpoint layer unless a test swaps it.
extern const state::ServiceProvider<CapabilitiesApi> capabilitiesApiProvider;

} // namespace tavoni
