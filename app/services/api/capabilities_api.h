#pragma once

#include "app/services/api/account_records.h"

#include <qcoro/qcorotask.h>

namespace tavoni {

/// The backend call that tells which optional ways of adding a lecture are allowed.
class CapabilitiesApi
{
public:
    virtual ~CapabilitiesApi() = default;

    /// GET "/api/v1/capabilities" through the backend client. Throws `http::RequestFailure` on a transport or HTTP
    /// error, and another failure when the body is not an object.
    virtual QCoro::Task<Capabilities> getCapabilities() = 0;
};

} // namespace tavoni
