#pragma once

#include "app/core/account_boundary.h"
#include "platform/http/request.h"

#include <QMetaType>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

/// Keys of the per-request state that travels with a backend request and its resends; never sent to the server.
namespace extras {
/// The `AccountStamp` of the account that made the request.
inline constexpr char requestAccount[] = "_requestAccount";
/// True: no read budget and no retries.
inline constexpr char skipRetry[] = "_skipRetry";
/// The read budget's stopwatch; marks a request already under a budget.
inline constexpr char retryClock[] = "_retryClock";
/// Retries done so far.
inline constexpr char retryCount[] = "_retryCount";
/// Time spent waiting between retries, in microseconds, when there is no budget stopwatch.
inline constexpr char retryWaitedMicros[] = "_retryWaitedMicros";
/// Set on the resend after a token refresh: at most one refresh per request.
inline constexpr char retried[] = "_retried";
} // namespace extras

/// Measures how long a budgeted read and its retries have taken.
class RetryStopwatch
{
public:
    virtual ~RetryStopwatch() = default;
    virtual time::Micros elapsed() const = 0;
    virtual void stop() = 0;
};

using RetryStopwatchPtr = std::shared_ptr<RetryStopwatch>;

/// Makes the stopwatch of each read budget; replaceable. By default a stopwatch on the process's monotonic clock.
std::function<RetryStopwatchPtr()> &apiRetryStopwatchFactory();

bool extraIsTrue(const http::Request &request, const char *key);
std::optional<AccountStamp> requestAccountOf(const http::Request &request);
void setRequestAccount(http::Request &request, const AccountStamp &stamp);
RetryStopwatchPtr retryClockOf(const http::Request &request);

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::AccountStamp)
Q_DECLARE_METATYPE(tavoni::RetryStopwatchPtr)
