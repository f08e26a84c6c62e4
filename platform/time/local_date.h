#pragma once

#include "platform/time/instant.h"

#include <QDate>

namespace tavoni::time {

/// The calendar date of `at` in the machine's own time zone, the day a user reads off their calendar.
QDate localDate(Instant at);

} // namespace tavoni::time
