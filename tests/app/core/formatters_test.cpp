/*
 * Checks the texts that the formatters build for playback positions, lengths, retry waits and
 * dates, mostly by running tables of inputs against expected strings. The number formatters run as
 * plain tests, while the date formatters run in a fixture that pins the process to the Seoul time
 * zone. Only the relative-day test also needs a fixed present, so it installs a manual clock,
 * which the fixture takes out again afterwards.
 */
#include "app/core/formatters.h"
#include "platform/time/clock.h"
#include "tests/doubles/manual_clock.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cstdlib>
#include <ctime>

namespace {

using namespace std::chrono_literals;
namespace fmt = tavoni::formatters;
using tavoni::time::Instant;
using tavoni::time::ManualClock;

// Seoul has no daylight saving time, so fixed offsets make the expected local days plain.
class LocalZone : public ::testing::Test
{
protected:
    // The C library keeps its own copy of the zone, so tzset has to follow setenv for the new
    // value to count.
    void SetUp() override
    {
        ::setenv("TZ", "Asia/Seoul", 1);
        ::tzset();
    }
    // A manual clock is a local of the test body and is already gone here, so the pointer to it
    // must not stay installed.
    void TearDown() override { tavoni::time::setClock(nullptr); }

    // The text should carry Z or an offset. Without one, Qt reads it as local time.
    static Instant seoul(const char *iso)
    {
        return Instant::fromMillis(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch());
    }
};

TEST(Formatters, TimestampsAndDurations)
{
    // Seconds round to the nearest whole one and carry over, so 59.5 becomes 01:00 while 0.49
    // stays at zero. There is no hour field: 7200 gives 120 minutes.
    const struct
    {
        double seconds;
        const char *timestamp;
    } timestamps[] = { { 3725.4, "62:05" }, { 59.5, "01:00" }, { 0, "00:00" }, { 7200, "120:00" }, { 0.49, "00:00" } };
    for (const auto &c : timestamps)
        EXPECT_EQ(fmt::timestamp(c.seconds), QString::fromUtf8(c.timestamp)) << c.seconds;

    // The clock form gains an unpadded hour field from 3600 on. The worded form cuts seconds off
    // instead of rounding, so 3725 reads as one hour two minutes, and it leaves out a zero minute
    // part beside hours.
    const struct
    {
        qint64 seconds;
        const char *duration;
        const char *text;
    } durations[] = {
        { 65, "01:05", "1분" },
        { 59, "00:59", "0분" },
        { 3599, "59:59", "59분" },
        { 3600, "1:00:00", "1시간" },
        { 3660, "1:01:00", "1시간 1분" },
        { 3725, "1:02:05", "1시간 2분" },
        { 5400, "1:30:00", "1시간 30분" },
        { 36000, "10:00:00", "10시간" },
    };
    for (const auto &c : durations) {
        EXPECT_EQ(fmt::duration(c.seconds), QString::fromUtf8(c.duration)) << c.seconds;
        EXPECT_EQ(fmt::durationText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    }
}

TEST(Formatters, RetryWaitRoundsMinutesUp)
{
    // The one-minute limit is tested before rounding, so 59999ms is treated like 59s. Above it, a
    // started minute counts in full: 3601s is 61 minutes, hence one hour and one minute.
    const struct
    {
        std::chrono::microseconds wait;
        const char *text;
    } cases[] = {
        { 59s, "" },
        { 59999ms, "" },
        { 60s, "약 1분 뒤 자동 재개" },
        { 61s, "약 2분 뒤 자동 재개" },
        { 3600s, "약 1시간 뒤 자동 재개" },
        { 3601s, "약 1시간 1분 뒤 자동 재개" },
        { 7260s, "약 2시간 1분 뒤 자동 재개" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(fmt::retryWait(c.wait), QString::fromUtf8(c.text)) << c.wait.count();
}

TEST_F(LocalZone, DatesAreLocal)
{
    // 23:30 UTC is 08:30 of the next day in Seoul.
    const Instant at = seoul("2026-03-06T23:30:00Z");
    EXPECT_EQ(fmt::date(at), QStringLiteral("2026.03.07"));
    EXPECT_EQ(fmt::shortDate(at), QStringLiteral("26.03.07"));
    EXPECT_EQ(fmt::time(at), QStringLiteral("08:30"));
    EXPECT_EQ(fmt::recordingTitle(at), QStringLiteral("녹음 26.03.07 08:30"));
    // A year below 1000 is written without a leading zero.
    EXPECT_EQ(fmt::date(seoul("0999-01-02T03:00:00+09:00")), QStringLiteral("999.01.02"));
}

TEST_F(LocalZone, RelativeDayCountsLocalCalendarDays)
{
    // Ten minutes past midnight separates calendar days from elapsed time: 23:50 is only twenty
    // minutes ago and yet counts as yesterday.
    ManualClock clock(seoul("2026-03-07T00:10:00+09:00"));
    tavoni::time::setClock(&clock);
    const struct
    {
        const char *at;
        const char *text;
    } cases[] = {
        { "2026-03-07T00:00:00+09:00", "오늘" },
        { "2026-03-06T23:50:00+09:00", "어제" },
        { "2026-03-06T14:55:00Z", "어제" }, // 23:55 in Seoul
        { "2026-03-05T23:59:00+09:00", "3월 5일" },
        { "2026-03-08T09:00:00+09:00", "3월 8일" }, // the future falls to the date forms
        { "2025-12-31T12:00:00+09:00", "2025년 12월 31일" },
        { "2027-01-01T12:00:00+09:00", "2027년 1월 1일" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(fmt::relativeDay(seoul(c.at)), QString::fromUtf8(c.text)) << c.at;
}

} // namespace
