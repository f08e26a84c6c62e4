/*
 * Decides whether a failed read goes out again, waits, and resends it through the client's whole
 * chain. Progress travels in the request's extras because each resend that fails comes back here
 * as a new call. The calls therefore nest, and the innermost outcome settles them all.
 */
#include "app/services/api/retry_interceptor.h"

#include "app/core/backoff.h"
#include "app/core/retry.h"
#include "app/services/api/request_extras.h"
#include "app/services/api/request_kinds.h"
#include "app/services/api/resend.h"

#include <chrono>

namespace tavoni {

namespace {

constexpr int maxRetries = 3;
constexpr time::Micros retryCap = std::chrono::seconds(4);

} // namespace

std::optional<time::Micros> apiRetryDelay(
    const http::RequestFailure &failure, int retriesDone, time::Micros waitedSoFar)
{
    // Retries are numbered from 1 here, so with none done the delay of the first is asked for.
    return inlineRetryDelay(retriesDone + 1, retryCap, failure, waitedSoFar);
}

bool isRetryable(const http::Request &request, const http::RequestFailure &failure)
{
    using Kind = http::RequestFailure::Kind;
    static const QByteArrayList writes { "POST", "PUT", "PATCH", "DELETE" };
    // Writes are refused whatever the failure, since one that timed out may already have taken
    // effect on the server.
    if (failure.kind() == Kind::Cancelled || extraIsTrue(request, extras::skipRetry) || isBinaryUpload(request)
        || isEventStream(request) || writes.contains(request.method.toUpper()))
        return false;
    const int status = failure.status();
    // Comes before the look at the kind, so a 4xx answer, 408 and 429 included, is final.
    if (failure.hasResponse() && status >= 400 && status <= 499)
        return false;
    return failure.kind() == Kind::ConnectionTimeout || failure.kind() == Kind::ConnectionError
        || failure.kind() == Kind::ReceiveTimeout || (failure.hasResponse() && status >= 500);
}

QCoro::Task<http::ErrorStep> RetryInterceptor::onError(http::Request request, http::RequestFailure failure)
{
    // A missing count reads as 0. Counts 0 to 2 may go on; at 3 the failure is passed along.
    const int count = request.extras.value(QLatin1String(extras::retryCount), 0).toInt();
    if (!isRetryable(request, failure) || count >= maxRetries)
        co_return http::ErrorStep::next(std::move(failure));

    // The budget's clock also counts the time spent sending; without it only the waits are added
    // up.
    const RetryStopwatchPtr clock = retryClockOf(request);
    const time::Micros waited = clock
        ? clock->elapsed()
        : time::Micros(request.extras.value(QLatin1String(extras::retryWaitedMicros), 0).toLongLong());
    const std::optional<time::Micros> delay = apiRetryDelay(failure, count, waited);
    if (!delay)
        co_return http::ErrorStep::next(std::move(failure));

    co_await waitUnlessCancelled(*delay, request.cancelToken);
    request.extras.insert(QLatin1String(extras::retryCount), count + 1);
    // After waits of 1.2 s and 2.5 s without a clock, this holds 3700000.
    request.extras.insert(QLatin1String(extras::retryWaitedMicros), qint64((waited + *delay).count()));

    co_return co_await resendThroughChain(m_client, std::move(request), std::move(failure));
}

} // namespace tavoni
