#pragma once

#include "platform/async/timers.h"

#include <chrono>
#include <functional>

namespace tavoni {

/// Reloads a book's manifest every 20 seconds while one of its chapters is being made again, on the process
/// timers; stopped by the first manifest without such a chapter, and with its owner.
class BookRetryPoll
{
public:
    static constexpr std::chrono::seconds period { 20 };

    explicit BookRetryPoll(std::function<void()> tick);
    ~BookRetryPoll();
    BookRetryPoll(const BookRetryPoll &) = delete;
    BookRetryPoll &operator=(const BookRetryPoll &) = delete;

    /// Starts the poll when some chapter retries and none runs; stops it when none retries.
    void sync(bool anyRetrying);
    bool running() const { return m_timer != 0; }

private:
    void arm();
    void stop();

    std::function<void()> m_tick;
    async::Timers::Id m_timer = 0;
};

} // namespace tavoni
