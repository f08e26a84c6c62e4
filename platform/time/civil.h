#pragma once

#include <cstdint>

namespace tavoni::time {

/// A proleptic Gregorian calendar date; the year may be zero or negative.
struct CivilDate
{
    std::int64_t year = 1970;
    int month = 1; ///< 1..12
    int day = 1; ///< 1..31
};

constexpr bool isLeapYear(std::int64_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr int daysInMonth(std::int64_t year, int month)
{
    constexpr int lengths[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

// Era-based conversions (400-year cycles) so every step is exact integer arithmetic in both directions of 1970,
// without the host's time zone or the range limits of the C library.

/// Days since 1970-01-01 of a valid date.
constexpr std::int64_t daysFromCivil(CivilDate date)
{
    const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

/// The date of a day counted from 1970-01-01 (negative before it).
constexpr CivilDate civilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    return CivilDate { yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day };
}

/// Splits microseconds since the epoch into whole days and the microseconds into that day, rounding towards the past.
struct DayAndTime
{
    std::int64_t days = 0;
    std::int64_t microsOfDay = 0;
};

constexpr DayAndTime splitDays(std::int64_t micros)
{
    constexpr std::int64_t perDay = 86'400'000'000;
    std::int64_t days = micros / perDay;
    std::int64_t rest = micros % perDay;
    if (rest < 0) {
        rest += perDay;
        --days;
    }
    return DayAndTime { days, rest };
}

} // namespace tavoni::time
