#pragma once

#include <functional>

namespace tavoni {

namespace ids {
class RandomSource;
}
namespace prefs {
class Preferences;
}
namespace state {
class Container;
}
namespace time {
class Clock;
}

/// What every subsystem of one composition shares with the others: its preferences, clock and randomness, and the
/// run's provider container, which the start-up makes after the subsystems' long-lived parts exist.
struct CompositionBasics
{
    prefs::Preferences &preferences;
    time::Clock &clock;
    ids::RandomSource &random;
    /// The run's container, null until the start-up made it.
    std::function<state::Container *()> run;
};

} // namespace tavoni
