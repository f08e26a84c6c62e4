#pragma once

#include "app/services/api/account_records.h"

#include <qcoro/qcorotask.h>

namespace tavoni {

/// The backend call the update screen re-checks the version with.
class SessionRecheckApi
{
public:
    virtual ~SessionRecheckApi() = default;

    /// GET "/api/v1/user/session" through the backend client with all its interceptors (retries and the
    /// app-version interceptor that raises the gate again on 426). Throws `http::RequestFailure` on a transport or
    /// HTTP error, and another failure when the body is not an object.
    virtual QCoro::Task<SessionStatus> getSessionStatus() = 0;
};

} // namespace tavoni
