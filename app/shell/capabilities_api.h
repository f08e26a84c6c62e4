#pragma once

#include <QVariantMap>

#include <qcoro/qcorotask.h>

namespace tavoni {

/// The backend call that tells which optional ways of adding a lecture are allowed.
class CapabilitiesApi
{
public:
    virtual ~CapabilitiesApi() = default;

    /// GET "/api/v1/capabilities" through the shared backend client. Yields the body's feature switches; throws
    /// `http::RequestFailure` on a transport or HTTP error, and another failure when the body is not an object.
    virtual QCoro::Task<QVariantMap> getCapabilities() = 0;
};

} // namespace tavoni
