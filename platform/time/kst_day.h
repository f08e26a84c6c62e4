#pragma once

#include "platform/time/instant.h"

#include <QString>

namespace tavoni::time {

/// The calendar day in Korea (UTC + 9 hours, no daylight saving) as "YYYY-MM-DD", the year padded to four digits.
/// Keys of once-a-day counters, so it never depends on the machine's own time zone.
QString kstDay(Instant t);

} // namespace tavoni::time
