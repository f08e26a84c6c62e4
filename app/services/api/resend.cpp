/*
 * Turns the outcome of a second send into the step an error handler returns.
 */
#include "app/services/api/resend.h"

namespace tavoni {

QCoro::Task<http::ErrorStep> resendThroughChain(
    http::WeakClient client, http::Request request, http::RequestFailure failure)
{
    // Held across the await, so the lock on the client lasts until the resend has settled.
    const std::optional<http::Client> strong = client.lock();
    if (!strong)
        co_return http::ErrorStep::next(std::move(failure));
    try {
        http::Response response = co_await strong->send(std::move(request));
        co_return http::ErrorStep::resolve(std::move(response));
    } catch (const http::RequestFailure &resendFailure) {
        co_return http::ErrorStep::reject(resendFailure);
    }
}

} // namespace tavoni
