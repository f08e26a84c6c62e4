#pragma once

#include "platform/http/request_failure.h"

#include <chrono>
#include <optional>

namespace tavoni {

/// base × 2^(attempt − 1), the exponent kept within 0..30, never more than `cap`.
std::chrono::microseconds exponentialBackoff(
    int attempt, std::chrono::microseconds cap, std::chrono::microseconds base);

/// The wait the server asked for, clamped to 5 s..1 day: the body's "retry_after_seconds", else the one in its
/// "details", else the "Retry-After" header (whole seconds only; the date form is not read). A body value that is
/// present but unreadable means no hint, without looking further. A header given more than once is no hint either.
std::optional<std::chrono::microseconds> serverRetryAfterOf(const http::RequestFailure &failure);

/// The exponential backoff, raised to the server's hint when the server asks for longer (even beyond `cap`).
std::chrono::microseconds backoffFloorHonoringServer(
    int attempt, std::chrono::microseconds cap, const http::RequestFailure &failure, std::chrono::microseconds base);

/// The jittered wait before retrying a request in place, or none to give up: the retries of one request never
/// wait more than 30 s in all. The caller adds each returned wait to `waitedSoFar`.
std::optional<std::chrono::microseconds> inlineRetryDelay(int attempt, std::chrono::microseconds cap,
    const http::RequestFailure &failure, std::chrono::microseconds waitedSoFar);

} // namespace tavoni
