/*
 * Implements a pause that ends with the timer or the cancellation, whichever comes first, by
 * letting both settle one shared promise.
 */
#include "app/core/retry.h"

namespace tavoni {

QCoro::Task<void> waitUnlessCancelled(std::chrono::microseconds d, std::optional<async::CancelToken> token)
{
    if (!token) {
        co_await async::delay(d);
        co_return;
    }
    if (token->isCancelled()) {
        co_await async::Future<void>::ready();
        co_return;
    }
    async::Promise<void> over;
    const auto timer = async::timers().start(d, [over]() mutable { over.setValue(); });
    const auto registration = token->onCancel([over]() mutable { over.setValue(); });
    co_await over.future();
    // After a cancellation the timer would otherwise still be pending.
    async::timers().cancel(timer);
}

} // namespace tavoni
