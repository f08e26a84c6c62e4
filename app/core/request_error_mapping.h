#pragma once

#include "app/core/app_exception.h"
#include "platform/http/request_failure.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace tavoni {

/// The application failure of a failed backend request, with the Korean sentence for the user. Never fails: every
/// request failure gives exactly one of the three kinds. Only 400, 409, 422 and 429 let the server's own message
/// replace the fixed sentence.
std::unique_ptr<AppException> toAppException(const http::RequestFailure &failure);

/// The server's update time of a 409 conflict ("details"."server_updated_at"), as the server wrote it; none unless
/// it is a text that reads as a date-time.
std::optional<QString> conflictServerUpdatedAt(const http::RequestFailure &failure);

/// The server's "message" of a failed request (a request failure, or an application failure made from one), so a
/// screen can prefer the server's wording to its own; none for any other failure.
std::optional<QString> serverMessageOf(const std::exception &failure);
std::optional<QString> serverMessageOf(const std::exception_ptr &failure);

} // namespace tavoni
