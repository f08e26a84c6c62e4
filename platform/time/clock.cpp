#include "platform/time/clock.h"

namespace tavoni::time {

Instant SystemClock::now() const
{
    using namespace std::chrono;
    return Instant { duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() };
}

Micros SystemClock::monotonic() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch());
}

namespace {
SystemClock systemClock;
Clock *current = &systemClock;
} // namespace

Clock &clock()
{
    return *current;
}

void setClock(Clock *c)
{
    current = c ? c : &systemClock;
}

} // namespace tavoni::time
