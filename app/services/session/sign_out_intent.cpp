#include "app/services/session/sign_out_intent.h"

#include "platform/time/clock.h"

#include <optional>

namespace tavoni {

namespace {

struct Record
{
    SignOutSource source;
    time::Micros at;
};

std::optional<Record> recorded;

} // namespace

void SignOutIntent::mark(SignOutSource source)
{
    recorded = Record { source, time::clock().monotonic() };
}

SignOutSource SignOutIntent::recentSourceOrUnknown()
{
    if (!recorded)
        return SignOutSource::unknown;
    const time::Micros age = time::clock().monotonic() - recorded->at;
    // A negative age cannot happen on a monotonic clock; it would mean the clock was swapped, so trust nothing.
    if (age < time::Micros::zero() || age > window)
        return SignOutSource::unknown;
    return recorded->source;
}

void SignOutIntent::clear()
{
    recorded.reset();
}

} // namespace tavoni
