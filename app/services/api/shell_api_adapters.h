#pragma once

#include "app/shell/capabilities_api.h"
#include "app/shell/session_recheck_api.h"

namespace tavoni {

/// The update screen's session re-check over the backend: a normal budgeted, retried read.
class ApiSessionRecheck final : public SessionRecheckApi
{
public:
    QCoro::Task<QVariantMap> getSessionStatus() override;
};

/// The feature switches over the backend.
class ApiCapabilities final : public CapabilitiesApi
{
public:
    QCoro::Task<QVariantMap> getCapabilities() override;
};

} // namespace tavoni
