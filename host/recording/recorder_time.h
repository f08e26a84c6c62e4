#pragma once

#include "platform/time/instant.h"
#include "platform/time/iso8601.h"

#include <QString>

namespace tavoni {

/// A time as the recorder's snapshots carry it: UTC with exactly three fraction digits,
/// "YYYY-MM-DDTHH:MM:SS.mmmZ".
inline QString recorderTimeText(time::Instant t)
{
    // Cut to the millisecond first: the shared formatter then never adds microsecond digits.
    return time::formatIso(time::Instant::fromMillis(t.millis()));
}

} // namespace tavoni
