#pragma once

#include "app/core/retry_jitter.h"
#include "platform/async/cancel_token.h"
#include "platform/async/delay.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>

namespace tavoni {

/// Waits `d`, or less when `token` is cancelled meanwhile; at once (a turn later) when it already is. Never fails
/// because of the cancellation: the caller looks at the token afterwards.
QCoro::Task<void> waitUnlessCancelled(std::chrono::microseconds d, std::optional<async::CancelToken> token);

struct RetryOptions
{
    /// The pause after a failed attempt, before its jitter of 0 to 50 %.
    std::chrono::microseconds delay = std::chrono::seconds(1);
    /// Asked before every attempt and before every pause; true stops the retries.
    std::function<bool()> isCancelled = {};
    int maxAttempts = 3;
};

/// What a retried action gave: its value, or none when it never succeeded; for an action without a value, whether
/// it succeeded.
template<typename T> using RetryResult = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

/// Runs `action` (returning a task or a future) up to `maxAttempts` times, pausing between failed attempts.
/// Failures of the action are swallowed: the result is none when no attempt succeeded or the retries were
/// cancelled.
template<typename Action, typename T = async::AwaitedValueOf<std::invoke_result_t<Action &>>>
QCoro::Task<RetryResult<T>> retryWithJitteredDelay(Action action, RetryOptions options = {})
{
    const auto cancelled = [&options] { return options.isCancelled && options.isCancelled(); };
    for (int attempt = 1; attempt <= options.maxAttempts; ++attempt) {
        if (cancelled())
            co_return RetryResult<T> {};
        try {
            if constexpr (std::is_void_v<T>) {
                co_await action();
                co_return true;
            } else {
                co_return co_await action();
            }
        } catch (...) {
            // Every failure counts as a failed attempt; the caller only learns that none succeeded.
        }
        if (attempt < options.maxAttempts && !cancelled())
            co_await async::delay(withRetryJitter(options.delay));
    }
    co_return RetryResult<T> {};
}

} // namespace tavoni
