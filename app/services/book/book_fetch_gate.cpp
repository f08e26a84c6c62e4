#include "app/services/book/book_fetch_gate.h"

namespace tavoni {

QCoro::Task<void> BookFetchGate::enter()
{
    if (m_active < m_max) {
        ++m_active;
        co_return;
    }
    async::Promise<void> turn;
    m_waiters.push_back(turn);
    async::Future<void> slot = turn.future();
    co_await slot;
}

void BookFetchGate::leave()
{
    if (m_waiters.empty()) {
        --m_active;
        return;
    }
    // The slot passes on as it is, so `active` stays.
    async::Promise<void> next = m_waiters.front();
    m_waiters.pop_front();
    next.setValue();
}

} // namespace tavoni
