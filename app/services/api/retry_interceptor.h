#pragma once

#include "platform/http/client.h"
#include "platform/http/interceptor.h"

#include <optional>

namespace tavoni {

/// The wait before the next retry of a read, or none to give up: 1, 2 and 4 s (plus up to half again), raised to
/// the server's hint, never past 30 s of waiting in all.
std::optional<time::Micros> apiRetryDelay(
    const http::RequestFailure &failure, int retriesDone, time::Micros waitedSoFar);

/// Whether a failed request may be sent again: reads that timed out, could not connect or met a 5xx.
bool isRetryable(const http::Request &request, const http::RequestFailure &failure);

/// Retries failed reads up to three times (four sends), each resend passing the whole chain again.
class RetryInterceptor final : public http::Interceptor
{
public:
    explicit RetryInterceptor(http::WeakClient client)
        : m_client(std::move(client))
    {
    }

    QCoro::Task<http::ErrorStep> onError(http::Request request, http::RequestFailure failure) override;

private:
    http::WeakClient m_client;
};

} // namespace tavoni
