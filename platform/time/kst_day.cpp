/*
 * Shifts the instant nine hours forward and takes its UTC date, so 2024-05-01T15:00:00Z lands on
 * midnight and gives "2024-05-02".
 */
#include "platform/time/kst_day.h"

#include "platform/time/civil.h"
#include "platform/time/date_digits.h"

namespace tavoni::time {

namespace {

constexpr std::int64_t koreaOffsetMicros = 9 * 3600 * std::int64_t(1'000'000);

} // namespace

QString kstDay(Instant t)
{
    const CivilDate date = civilFromDays(splitDays(t.micros + koreaOffsetMicros).days);
    return zeroPadded(date.year, 4) + u'-' + zeroPadded(date.month, 2) + u'-' + zeroPadded(date.day, 2);
}

} // namespace tavoni::time
