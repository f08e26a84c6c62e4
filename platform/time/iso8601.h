#pragma once

#include "platform/time/instant.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace tavoni::time {

/// "YYYY-MM-DDTHH:MM:SS.mmmZ" in UTC, with three more digits when the instant has microseconds below the millisecond,
/// so no stored microsecond is lost on the way out.
/// Years outside 0000-9999 use the expanded form with a sign and six digits ("+010000-01-01T…").
QString formatIso(Instant t);

/// Reads an ISO-8601 date-time: "YYYY-MM-DD" followed by "T" or " " and "HH:MM[:SS[.f]]" (1 to 9 fraction digits,
/// "." or ",", digits past the microsecond dropped), then "Z", "±HH:MM", "±HHMM" or nothing (read as UTC).
/// A date alone is midnight UTC. Years run from 0001 to 9999.
/// Anything else (a field out of range such as month 13 or 30 February, trailing text, blanks, empty text)
/// gives none: callers never receive a made-up time.
std::optional<Instant> parseIso(QStringView text);

} // namespace tavoni::time
