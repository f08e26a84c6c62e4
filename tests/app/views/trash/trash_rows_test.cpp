/*
 * Checks how the trash turns dates into day counts, texts and a red flag, and how it words a
 * chat's title and meta line. Lectures count down in whole 24-hour days from the moment of
 * deletion, chats by calendar dates to their purge, so the zone matters for the latter. The
 * fixture fixes the zone to Seoul and puts a manual clock behind time::clock(); tests that depend
 * on that clock set it first.
 */
#include "app/views/trash/trash_lecture_model.h"
#include "app/views/trash/trash_rows.h"
#include "platform/time/iso8601.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/scoped_env.h"

#include <QDateTime>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <chrono>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

// The text carries no offset, so Qt reads it as local time: 2026-03-10T15:00:00 is 06:00 UTC under
// the fixture's zone. Call it inside a test, once `tz` has been set.
time::Instant localAt(const char *text)
{
    return time::Instant::fromMillis(QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toMSecsSinceEpoch());
}

/// The rows' day rules in Korean time, on a clock that stands still.
class TrashRowsTest : public ::testing::Test
{
protected:
    test::ScopedEnv tz { "TZ", "Asia/Seoul" };
    async::ManualTime manual;
};

TEST_F(TrashRowsTest, ALectureCountsWholeDaysFromItsDeletionAndTurnsRedBelowFourDays)
{
    // Time left is 30 days less the time since deletion, cut to whole days: 612 h is 25.5 days and
    // leaves 4.5, shown as 4 and not yet urgent. The last two rows show that half a day left and a
    // day overdue read the same.
    const time::Instant now = localAt("2026-03-10T15:00:00");
    const struct
    {
        const char *what;
        std::chrono::hours deletedAgo;
        const char *text;
        bool urgent;
    } cases[] = {
        { "2.5 days ago", 60h, "27일 후 삭제", false },
        { "25.5 days ago", 612h, "4일 후 삭제", false },
        { "26.5 days ago", 636h, "3일 후 삭제", true },
        { "29.5 days ago", 708h, "오늘 영구 삭제 예정", true },
        { "31 days ago", 744h, "오늘 영구 삭제 예정", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ArchivedLecture lecture;
        lecture.id = QStringLiteral("a");
        lecture.deletedAt = now - c.deletedAgo;
        const TrashDaysLine line = trashDaysLine(lecture.daysUntilPermanentDeletion(now));
        EXPECT_EQ(line.text, QString::fromUtf8(c.text));
        EXPECT_EQ(line.urgent, c.urgent);
    }
}

TEST_F(TrashRowsTest, ALectureWithoutDatesCountsFromTheTimeOfReadingAndShows29Days)
{
    manual.clock.setNow(localAt("2026-03-10T15:00:00"));
    const QVariant json = QJsonDocument::fromJson(R"({"id":"a","lecture_title":"세포"})").toVariant();
    const ArchivedLecture lecture = ArchivedLecture::fromMap(json, time::clock().now());
    // The lecture took its deletion time from the clock value handed to fromMap(). Two seconds
    // later 29 days and 23:59:58 are left, which makes 29 whole days.
    manual.clock.advance(2s);

    TrashLectureModel model;
    model.setLectures({ lecture }, time::clock().now());
    const QModelIndex row = model.index(0);
    EXPECT_EQ(model.data(row, TrashLectureModel::DaysLeftRole).toInt(), 29);
    EXPECT_EQ(model.data(row, TrashLectureModel::DaysTextRole).toString(), QStringLiteral("29일 후 삭제"));
    EXPECT_FALSE(model.data(row, TrashLectureModel::UrgentRole).toBool());
}

TEST_F(TrashRowsTest, AChatCountsCalendarDatesUntilItsPurgeWhateverTheHour)
{
    const QDate today(2026, 3, 10);
    // Dates are compared, not hours: 00:30 and 23:30 tomorrow both give 1, and 16:00 UTC on the
    // 10th is 01:00 on the 11th in Seoul. The result stays within 0 and 30, so a purge two days
    // ago gives 0 and one 52 days ahead gives 30, as does a missing date.
    const struct
    {
        const char *what;
        std::optional<time::Instant> purgeAt;
        int days;
    } cases[] = {
        { "no purge date", std::nullopt, 30 },
        { "tomorrow just after midnight", localAt("2026-03-11T00:30:00"), 1 },
        { "tomorrow late at night", localAt("2026-03-11T23:30:00"), 1 },
        // Still tomorrow in Korea although it is today in UTC.
        { "tomorrow morning, written in UTC", time::parseIso(QStringLiteral("2026-03-10T16:00:00Z")), 1 },
        { "later today", localAt("2026-03-10T23:59:00"), 0 },
        { "already past", localAt("2026-03-08T10:00:00"), 0 },
        { "beyond the period", localAt("2026-05-01T10:00:00"), 30 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(chatDaysUntilPurge(c.purgeAt, today), c.days);
    }
}

TEST_F(TrashRowsTest, AChatsMetaLineStartsWithWhereItBelongsThenItsDayAndSize)
{
    // trashChatMeta() is handed no time, so what counts as yesterday is judged by this clock.
    manual.clock.setNow(localAt("2026-03-10T15:00:00"));
    const time::Instant yesterday = localAt("2026-03-09T09:00:00");
    // When the first lecture title is empty, the second does not take its place. A chat with no
    // `kind` set is treated as a lecture chat.
    const struct
    {
        const char *what;
        ChatConversation chat;
        const char *meta;
    } cases[] = {
        { "a unified chat names itself, not its lectures",
            { .updatedAt = yesterday,
                .messageCount = 4,
                .lectureTitles = { QStringLiteral("세포") },
                .kind = QStringLiteral("unified") },
            "통합 채팅 · 어제 · 4개" },
        { "a lecture chat names its first lecture",
            { .updatedAt = yesterday,
                .messageCount = 2,
                .lectureTitles = { QStringLiteral("세포 분열"), QStringLiteral("광합성") } },
            "세포 분열 · 어제 · 2개" },
        { "a lecture chat without lecture titles", { .updatedAt = yesterday, .messageCount = 0 }, "어제 · 0개" },
        { "an empty first title is left out",
            { .updatedAt = localAt("2026-02-01T09:00:00"),
                .messageCount = 7,
                .lectureTitles = { QString(), QStringLiteral("광합성") } },
            "2월 1일 · 7개" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(trashChatMeta(c.chat), QString::fromUtf8(c.meta));
    }
    EXPECT_EQ(trashChatTitle({}), QStringLiteral("제목 없는 채팅"));
    EXPECT_EQ(trashChatTitle({ .title = QStringLiteral("복습") }), QStringLiteral("복습"));
}

} // namespace
} // namespace tavoni
