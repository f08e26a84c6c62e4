#pragma once

#include "platform/async/future.h"

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>

namespace tavoni {

/// Lets at most `max` fetches run at once; the others wait their turn, first in, first out. A fetch that ends,
/// with a result or a failure, hands its slot straight to the oldest waiter. UI thread only.
class BookFetchGate
{
public:
    explicit BookFetchGate(int max = 3)
        : m_max(max)
    {
    }

    template<typename T> QCoro::Task<T> run(std::function<QCoro::Task<T>()> action)
    {
        QCoro::Task<void> entering = enter();
        co_await std::move(entering);
        Leave leave { *this };
        // Named, so the task outlives its suspension whatever the compiler does with temporaries.
        QCoro::Task<T> acting = action();
        co_return co_await std::move(acting);
    }

    int active() const { return m_active; }
    int waiting() const { return int(m_waiters.size()); }

private:
    struct Leave
    {
        BookFetchGate &gate;
        ~Leave() { gate.leave(); }
    };

    QCoro::Task<void> enter();
    void leave();

    int m_max;
    int m_active = 0;
    std::deque<async::Promise<void>> m_waiters;
};

} // namespace tavoni
