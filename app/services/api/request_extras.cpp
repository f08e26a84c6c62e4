/*
 * Gives typed access to the values a request carries under string keys, and supplies the default
 * stopwatch. The readers test the exact stored type, so an absent key or a value of another type
 * reads as false or none and is never converted.
 */
#include "app/services/api/request_extras.h"

#include "platform/time/clock.h"

namespace tavoni {

namespace {

// Runs from its construction. The first stop freezes the reading and later stops change nothing:
// started at 10 s and stopped at 14 s, it reports 4 s however late it is asked.
class MonotonicStopwatch final : public RetryStopwatch
{
public:
    time::Micros elapsed() const override { return (m_stopped ? *m_stopped : now()) - m_start; }
    void stop() override
    {
        if (!m_stopped)
            m_stopped = now();
    }

private:
    static time::Micros now() { return time::clock().monotonic(); }
    time::Micros m_start = now();
    std::optional<time::Micros> m_stopped;
};

} // namespace

std::function<RetryStopwatchPtr()> &apiRetryStopwatchFactory()
{
    // One factory for the whole process, handed out by reference, so assigning to it changes the
    // stopwatch of later budgets.
    static std::function<RetryStopwatchPtr()> factory = [] { return std::make_shared<MonotonicStopwatch>(); };
    return factory;
}

bool extraIsTrue(const http::Request &request, const char *key)
{
    const QVariant value = request.extras.value(QLatin1String(key));
    return value.typeId() == QMetaType::Bool && value.toBool();
}

std::optional<AccountStamp> requestAccountOf(const http::Request &request)
{
    const QVariant value = request.extras.value(QLatin1String(extras::requestAccount));
    if (!value.canConvert<AccountStamp>() || value.typeId() != qMetaTypeId<AccountStamp>())
        return std::nullopt;
    return value.value<AccountStamp>();
}

void setRequestAccount(http::Request &request, const AccountStamp &stamp)
{
    request.extras.insert(QLatin1String(extras::requestAccount), QVariant::fromValue(stamp));
}

RetryStopwatchPtr retryClockOf(const http::Request &request)
{
    const QVariant value = request.extras.value(QLatin1String(extras::retryClock));
    return value.typeId() == qMetaTypeId<RetryStopwatchPtr>() ? value.value<RetryStopwatchPtr>() : nullptr;
}

} // namespace tavoni
