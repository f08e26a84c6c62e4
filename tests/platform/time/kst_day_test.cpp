/*
 * Checks that an instant maps to its calendar date at nine hours ahead of UTC, across year ends, a
 * leap day and 1970.
 */
#include "platform/time/kst_day.h"

#include "platform/time/iso8601.h"

#include <gtest/gtest.h>

namespace {

using namespace tavoni::time;

TEST(KstDay, IsTheDateNineHoursAheadOfUtc)
{
    const struct
    {
        const char16_t *at;
        const char16_t *day;
    } cases[] = {
        { u"2024-12-31T15:00:00Z", u"2025-01-01" },
        { u"2024-12-31T14:59:59.999999Z", u"2024-12-31" },
        { u"2024-02-28T15:00:00Z", u"2024-02-29" },
        { u"2024-02-29T15:00:00Z", u"2024-03-01" },
        { u"1969-12-31T14:59:59Z", u"1969-12-31" },
        { u"1969-12-31T15:00:00Z", u"1970-01-01" },
        // A time written with another zone is the same instant: only the UTC reading counts.
        { u"2025-01-01T00:30:00+01:00", u"2025-01-01" },
        { u"2024-12-31T10:00:00-05:00", u"2025-01-01" },
        { u"0999-06-01T00:00:00Z", u"0999-06-01" },
        { u"0009-06-01T00:00:00Z", u"0009-06-01" },
    };
    // The date turns at 15:00 UTC, as 15 + 9 = 24. With an offset, 00:30+01:00 is 23:30 UTC the
    // day before, which is 08:30 on January 1 here. Early years are padded to four digits.
    for (const auto &c : cases) {
        const auto at = parseIso(QStringView(c.at));
        ASSERT_TRUE(at);
        EXPECT_EQ(kstDay(*at), QStringView(c.day).toString()) << QStringView(c.at).toString().toStdString();
    }
}

} // namespace
