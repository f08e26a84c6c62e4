/*
 * Checks the conversion between day numbers counted from 1970-01-01 and calendar dates, and the
 * splitting of microseconds into days and a remainder.
 */
#include "platform/time/civil.h"

#include <gtest/gtest.h>

#include <QDate>

namespace {

using namespace tavoni::time;

// QDate is an independent proleptic Gregorian calendar: walking every day of years 1..9999 against it catches any
// slip in leap-year or era arithmetic on either side of 1970.
TEST(Civil, EveryDayOfYearsOneToNineThousandNineHundredNinetyNineMatchesAnIndependentCalendar)
{
    const QDate epoch(1970, 1, 1);
    // Julian day differences give day numbers relative to 1970: the range runs from -719162 to
    // 2932896.
    const std::int64_t first = QDate(1, 1, 1).toJulianDay() - epoch.toJulianDay();
    const std::int64_t last = QDate(9999, 12, 31).toJulianDay() - epoch.toJulianDay();
    for (std::int64_t days = first; days <= last; ++days) {
        const QDate expected = QDate::fromJulianDay(epoch.toJulianDay() + days);
        const CivilDate date = civilFromDays(days);
        // An assertion rather than an expectation, so a slip stops at its first day instead of
        // being reported for millions.
        ASSERT_TRUE(date.year == expected.year() && date.month == expected.month() && date.day == expected.day())
            << "day " << days;
        ASSERT_EQ(daysFromCivil(date), days);
        ASSERT_EQ(daysInMonth(date.year, date.month), expected.daysInMonth());
    }
}

TEST(Civil, SplittingMicrosRoundsDaysTowardsThePast)
{
    constexpr std::int64_t day = 86'400'000'000;
    struct Case
    {
        std::int64_t micros;
        std::int64_t days;
        std::int64_t microsOfDay;
    };
    // The remainder must stay within 0 and day - 1, also before 1970: -1 is day -1 with
    // 86399999999 left, where plain integer division would give day 0 and -1.
    for (const Case c : { Case { 0, 0, 0 }, Case { day - 1, 0, day - 1 }, Case { day, 1, 0 }, Case { -1, -1, day - 1 },
             Case { -day, -1, 0 }, Case { -day - 1, -2, day - 1 } }) {
        const DayAndTime split = splitDays(c.micros);
        EXPECT_EQ(split.days, c.days) << c.micros;
        EXPECT_EQ(split.microsOfDay, c.microsOfDay) << c.micros;
    }
}

} // namespace
