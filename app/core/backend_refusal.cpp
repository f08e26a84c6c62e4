/*
 * Recognises a refusal by narrowing down: the exception type, then the response status, then the
 * error field of the body. The pointer overload rethrows to get a reference and leaves the
 * decision to the other one.
 */
#include "app/core/backend_refusal.h"

#include "platform/http/request_failure.h"

#include <QVariantMap>

namespace tavoni {

bool isBackendRefusal(const std::exception &failure, int status, QLatin1String code)
{
    const auto *request = dynamic_cast<const http::RequestFailure *>(&failure);
    if (!request || !request->hasResponse() || request->status() != status)
        return false;
    const QVariant body = request->body();
    if (body.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariant error = body.toMap().value(QStringLiteral("error"));
    // The type is checked first so that a number or boolean is not converted to text and compared.
    return error.typeId() == QMetaType::QString && error.toString() == code;
}

bool isBackendRefusal(const std::exception_ptr &failure, int status, QLatin1String code)
{
    // Rethrowing a null exception_ptr is undefined, so it is answered here.
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return isBackendRefusal(e, status, code);
    } catch (...) {
        return false;
    }
}

} // namespace tavoni
