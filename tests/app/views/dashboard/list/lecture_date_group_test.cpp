#include "app/views/dashboard/list/lecture_date_group.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <ctime>
#include <memory>
#include <vector>

namespace tavoni {
namespace {

using Kind = LectureDateGroupKind;
using time::Instant;

// Each case names its zone; the rules must follow that zone's calendar, clock changes included.
class LectureDateGroupTest : public ::testing::Test
{
protected:
    void inZone(const char *zone)
    {
        tz.reset();
        tz = std::make_unique<test::ScopedEnv>("TZ", QByteArray(zone));
        ::tzset();
    }
    void TearDown() override
    {
        tz.reset();
        ::tzset();
    }

    /// A wall-clock time of the current zone, "2026-03-02T10:00".
    static Instant local(const char *wallClock)
    {
        const QDateTime at = QDateTime::fromString(QString::fromLatin1(wallClock), Qt::ISODate);
        EXPECT_TRUE(at.isValid()) << wallClock;
        return Instant::fromMillis(at.toMSecsSinceEpoch());
    }
    static Instant utc(const char *iso)
    {
        return Instant::fromMillis(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch());
    }

    std::unique_ptr<test::ScopedEnv> tz;
};

TEST_F(LectureDateGroupTest, GroupsLabelsAndCardDatesFollowTheLocalCalendar)
{
    struct Case
    {
        const char *zone;
        const char *now;
        const char *at;
        LectureDateGroup group;
        const char *label;
        const char *shortDate;
    } cases[] = {
        // Monday 2 March 2026: Sunday is yesterday, not last week.
        { "Asia/Seoul", "2026-03-02T10:00", "2026-03-02T00:01", { Kind::today }, "오늘", "00:01" },
        { "Asia/Seoul", "2026-03-02T10:00", "2026-03-05T08:00", { Kind::today }, "오늘", "08:00" },
        { "Asia/Seoul", "2026-03-02T10:00", "2026-03-01T23:59", { Kind::yesterday }, "어제", "23:59" },
        { "Asia/Seoul", "2026-03-02T10:00", "2026-02-28T09:05", { Kind::lastWeek }, "지난주", "토 09:05" },
        { "Asia/Seoul", "2026-03-02T10:00", "2026-02-23T00:00", { Kind::lastWeek }, "지난주", "월 00:00" },
        { "Asia/Seoul", "2026-03-02T10:00", "2026-02-22T23:59", { Kind::month, 2026, 2 }, "2월", "2.22" },
        // Tuesday: Monday is yesterday, not this week; Sunday is last week.
        { "Asia/Seoul", "2026-03-03T09:00", "2026-03-02T08:00", { Kind::yesterday }, "어제", "08:00" },
        { "Asia/Seoul", "2026-03-03T09:00", "2026-03-01T20:00", { Kind::lastWeek }, "지난주", "일 20:00" },
        // Sunday: this week reaches back to Monday six days earlier.
        { "Asia/Seoul", "2026-03-08T12:00", "2026-03-02T00:00", { Kind::thisWeek }, "이번 주", "월 00:00" },
        { "Asia/Seoul", "2026-03-08T12:00", "2026-03-06T07:30", { Kind::thisWeek }, "이번 주", "금 07:30" },
        { "Asia/Seoul", "2026-03-08T12:00", "2026-03-01T23:00", { Kind::lastWeek }, "지난주", "일 23:00" },
        // Around the new year: the week and yesterday run across it; older months carry their year.
        { "Asia/Seoul", "2026-01-01T09:00", "2025-12-31T23:00", { Kind::yesterday }, "어제", "23:00" },
        { "Asia/Seoul", "2026-01-01T09:00", "2025-12-29T10:00", { Kind::thisWeek }, "이번 주", "월 10:00" },
        { "Asia/Seoul", "2026-01-20T10:00", "2025-12-31T18:00", { Kind::month, 2025, 12 }, "2025년 12월", "25.12.31" },
        { "Asia/Seoul", "2026-01-20T10:00", "2026-01-07T18:00", { Kind::month, 2026, 1 }, "1월", "1.7" },
        { "Asia/Seoul", "2026-01-20T10:00", "2009-05-04T10:00", { Kind::month, 2009, 5 }, "2009년 5월", "09.5.4" },
        // The day after clocks go forward has 23 hours: Saturday 23:30 is two days back, not yesterday.
        { "America/New_York", "2026-03-09T00:30", "2026-03-07T23:30", { Kind::lastWeek }, "지난주", "토 23:30" },
        { "America/New_York", "2026-03-09T00:30", "2026-03-08T00:10", { Kind::yesterday }, "어제", "00:10" },
        // The day clocks go back has 25 hours: its first half hour is still yesterday.
        { "America/New_York", "2026-11-02T10:00", "2026-11-01T00:30", { Kind::yesterday }, "어제", "00:30" },
        { "America/New_York", "2026-11-02T10:00", "2026-10-31T23:30", { Kind::lastWeek }, "지난주", "토 23:30" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " now " + c.now + ", at " + c.at);
        inZone(c.zone);
        const Instant now = local(c.now);
        const Instant at = local(c.at);
        const LectureDateGroup group = lectureDateGroup(at, now);
        EXPECT_EQ(group, c.group) << int(group.kind) << " " << group.year << "-" << group.month;
        EXPECT_EQ(lectureDateGroupLabel(group, now), QString::fromUtf8(c.label));
        EXPECT_EQ(lectureShortDate(at, now), QString::fromUtf8(c.shortDate));
    }
}

// One grouper over a list keeps the last month it looked up; times on either side of that month, in any order, must
// still get their own.
TEST_F(LectureDateGroupTest, OneGrouperAnswersEachTimeAsItsOwnWould)
{
    struct Case
    {
        const char *zone;
        const char *now;
        std::vector<const char *> times;
    } cases[] = {
        { "Asia/Seoul", "2026-03-04T12:00",
            { "2026-03-04T09:00", "2026-02-10T10:00", "2026-02-01T00:00", "2026-01-31T23:59", "2026-02-28T23:59",
                "2025-12-31T23:59", "2026-01-01T00:00", "2026-02-10T11:00", "2026-02-22T23:59", "2026-02-23T00:00",
                "2025-03-04T12:00" } },
        // Clocks there go forward at midnight, so that day has none, and back at one in the morning.
        { "America/Havana", "2026-05-20T12:00",
            { "2026-03-31T23:30", "2026-03-08T01:30", "2026-02-28T23:59", "2026-03-01T00:00", "2025-11-01T00:30",
                "2025-10-31T23:59", "2025-11-02T00:30" } },
    };
    for (const Case &c : cases) {
        inZone(c.zone);
        const Instant now = local(c.now);
        LectureDateGrouper grouper(now);
        for (const char *time : c.times) {
            SCOPED_TRACE(std::string(c.zone) + " now " + c.now + ", at " + time);
            const Instant at = local(time);
            const LectureDateGroup alone = lectureDateGroup(at, now);
            const LectureDateGroup shared = grouper.groupOf(at);
            EXPECT_EQ(shared, alone) << shared.year << "-" << shared.month << " against " << alone.year << "-"
                                     << alone.month;
            if (alone.kind == Kind::month)
                EXPECT_EQ(alone.month, QDateTime::fromMSecsSinceEpoch(at.millis()).date().month());
        }
    }
}

TEST_F(LectureDateGroupTest, NextMidnightIsTheStartOfTheNextLocalDay)
{
    struct Case
    {
        const char *zone;
        const char *now;
        const char *midnightUtc;
    } cases[] = {
        { "Asia/Seoul", "2026-03-02T10:00", "2026-03-02T15:00:00Z" },
        { "Asia/Seoul", "2026-03-02T00:00", "2026-03-02T15:00:00Z" },
        { "Asia/Seoul", "2025-12-31T23:59:59", "2025-12-31T15:00:00Z" },
        // 22.5 hours ahead: the coming day is one hour short.
        { "America/New_York", "2026-03-08T00:30", "2026-03-09T04:00:00Z" },
        // 24.5 hours ahead: the day clocks go back is one hour long.
        { "America/New_York", "2026-11-01T00:30", "2026-11-02T05:00:00Z" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " now " + c.now);
        inZone(c.zone);
        EXPECT_EQ(nextLocalMidnight(local(c.now)).millis(), utc(c.midnightUtc).millis());
    }
}

} // namespace
} // namespace tavoni
