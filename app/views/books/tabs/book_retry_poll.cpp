/*
 * Repeats a callback by starting a new timer on each tick, for as long as sync() last heard of a
 * retry.
 */
#include "app/views/books/tabs/book_retry_poll.h"

#include "platform/async/guard.h"

#include <utility>

namespace tavoni {

BookRetryPoll::BookRetryPoll(std::function<void()> tick)
    : m_tick(std::move(tick))
{
}

BookRetryPoll::~BookRetryPoll()
{
    stop();
}

void BookRetryPoll::sync(bool anyRetrying)
{
    // A timer already running is left alone, so repeated calls with true do not push the next tick
    // back.
    if (anyRetrying && !running())
        arm();
    else if (!anyRetrying)
        stop();
}

void BookRetryPoll::arm()
{
    m_timer = async::timers().start(period, async::guarded(QStringLiteral("[BookRetryPoll] "), [this] {
        // Armed again first: the tick may stop the poll.
        arm();
        m_tick();
    }));
}

void BookRetryPoll::stop()
{
    if (m_timer != 0)
        async::timers().cancel(std::exchange(m_timer, 0));
}

} // namespace tavoni
