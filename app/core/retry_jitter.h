#pragma once

#include <chrono>
#include <functional>

namespace tavoni {

/// Draws r uniformly from [0, 1).
using UnitRandom = std::function<double()>;

/// The one pseudo-random source of every retry jitter (not for secrets). Tests install a fixed one; an empty
/// function restores the process generator.
void setJitterRandom(UnitRandom random);

/// `d` plus 0 to 50 % of it (floor(d × 0.5 × r) microseconds): spreads the retries of many clients apart.
/// Durations under one microsecond come back unchanged.
std::chrono::microseconds withRetryJitter(std::chrono::microseconds d);

} // namespace tavoni
