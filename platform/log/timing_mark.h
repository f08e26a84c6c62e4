#pragma once

#include <QString>

namespace tavoni::log {

/// Writes "[startup] <ms since the first mark> ms <step> (monotonic <ms> ms)" to standard error when
/// TAVONI_LOG=stderr, and nothing otherwise. The monotonic time lets a harness that started the process place each
/// step after its exec. Bypasses the replaceable sink: these lines measure, they tell of no event, and tests that
/// read the log see none of them.
void mark(const QString &step);

} // namespace tavoni::log
