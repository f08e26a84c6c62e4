#pragma once

#include <QString>

#include <exception>

namespace tavoni {

/// True exactly for a backend answer that refused the request with `status` and the error code `code`: an HTTP
/// request failure with a response of that status whose body is an object with "error" = `code`. A failure
/// without a response, another status or a body that is no object is no such refusal.
bool isBackendRefusal(const std::exception &failure, int status, QLatin1String code);
bool isBackendRefusal(const std::exception_ptr &failure, int status, QLatin1String code);

} // namespace tavoni
