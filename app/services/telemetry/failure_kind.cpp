/*
 * Turns a caught failure into a short log text by rethrowing it and letting the first matching
 * handler describe it.
 */
#include "app/services/telemetry/failure_kind.h"

#include "app/core/exception_type_name.h"
#include "platform/http/request_failure.h"

namespace tavoni {

QString failureKind(const std::exception_ptr &failure)
{
    try {
        // Rethrowing a null pointer is undefined behaviour, so null skips ahead to the final
        // return.
        if (failure)
            std::rethrow_exception(failure);
    } catch (const http::RequestFailure &request) {
        QString text = http::kindName(request.kind());
        if (request.hasResponse())
            text += QStringLiteral(", HTTP %1").arg(request.status());
        return text;
    } catch (const std::exception &) {
        return exceptionTypeName(failure);
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

} // namespace tavoni
