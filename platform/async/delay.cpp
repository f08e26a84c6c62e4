#include "platform/async/delay.h"

namespace tavoni::async {

namespace {

// Resumes the waiting coroutine straight from the timer: the timer's firing already is a turn of its own.
struct TimerWait
{
    Micros d;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        timers().start(d, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept { }
};

} // namespace

QCoro::Task<void> delay(Micros d)
{
    co_await TimerWait { d };
}

} // namespace tavoni::async
