#pragma once

#include "platform/async/future.h"
#include "platform/async/timers.h"

#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace tavoni::async {

/// Completes after `d` on the process timer source; zero or less completes on a later turn.
QCoro::Task<void> delay(Micros d);

/// The failure of work that did not finish within its time limit.
class TimeoutError : public std::runtime_error
{
public:
    TimeoutError()
        : std::runtime_error("timed out")
    {
    }
};

/// The result of `work`, or TimeoutError when `limit` passes first. The work itself is not stopped: it runs on and
/// its late result is dropped.
template<typename T> QCoro::Task<T> withTimeout(Future<T> work, Micros limit)
{
    Promise<T> first;
    const Timers::Id timer
        = timers().start(limit, [first]() mutable { first.setException(std::make_exception_ptr(TimeoutError())); });
    detail::settle<T>(std::move(work), first);
    try {
        if constexpr (std::is_void_v<T>) {
            co_await first.future();
            timers().cancel(timer);
        } else {
            T value = co_await first.future();
            timers().cancel(timer);
            co_return value;
        }
    } catch (...) {
        timers().cancel(timer);
        throw;
    }
}

template<typename T> QCoro::Task<T> withTimeout(QCoro::Task<T> work, Micros limit)
{
    return withTimeout(toFuture(std::move(work)), limit);
}

} // namespace tavoni::async
