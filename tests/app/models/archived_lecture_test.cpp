#include "app/models/archived_lecture.h"

#include "platform/time/iso8601.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <chrono>
#include <optional>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

const time::Instant readAt = *time::parseIso(QStringLiteral("2026-05-01T12:00:00Z"));

time::Instant at(const char *iso)
{
    return *time::parseIso(QString::fromUtf8(iso));
}

QVariant item(const char *json)
{
    return QJsonDocument::fromJson(json).toVariant();
}

TEST(ArchivedLectureFromMap, ReadsEachFieldWithItsFallbacks)
{
    const struct
    {
        const char *json;
        ArchivedLecture expected;
    } cases[] = {
        { R"({"id":"a","lecture_title":"세포","filename":"cell.m4a","deleted_at":"2026-04-02T03:04:05Z",
              "updated_at":"2026-04-09T00:00:00Z","failure_message":"  변환 실패 "})",
            { "a", "세포", at("2026-04-02T03:04:05Z"), QStringLiteral("변환 실패") } },
        // Nothing but nulls besides the id: every fallback at once.
        { R"({"id":"z","lecture_title":null,"filename":null,"deleted_at":null,"updated_at":null,
              "failure_message":null})",
            { "z", "제목 없음", readAt, std::nullopt } },
        { R"({"id":"y"})", { "y", "제목 없음", readAt, std::nullopt } },
        { R"({"id":"b","filename":"cell.m4a","updated_at":"2026-04-09T00:00:00Z"})",
            { "b", "cell.m4a", at("2026-04-09T00:00:00Z"), std::nullopt } },
        // An empty title is a title; only a missing one falls back.
        { R"({"id":"c","lecture_title":"","filename":"cell.m4a"})", { "c", "", readAt, std::nullopt } },
        // A deletion time that does not read is the time of reading, not the last change.
        { R"({"id":"d","deleted_at":"어제","updated_at":"2026-04-09T00:00:00Z"})",
            { "d", "제목 없음", readAt, std::nullopt } },
        { R"({"id":"e","deleted_at":"","updated_at":"2026-04-09T00:00:00Z"})",
            { "e", "제목 없음", readAt, std::nullopt } },
        { R"({"id":"f","deleted_at":"2026-04-02T12:04:05+09:00"})",
            { "f", "제목 없음", at("2026-04-02T03:04:05Z"), std::nullopt } },
        // A blank or non-text failure message is no message; the item still reads.
        { R"({"id":"g","failure_message":"   "})", { "g", "제목 없음", readAt, std::nullopt } },
        { R"({"id":"h","failure_message":{"code":3}})", { "h", "제목 없음", readAt, std::nullopt } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ArchivedLecture::fromMap(item(c.json), readAt), c.expected) << c.json;
}

TEST(ArchivedLectureFromMap, AKeyOfAnotherTypeThanTextOrNoIdFailsTheItem)
{
    const char *bad[] = {
        // Without an id the row could only ask the server about no lecture at all.
        R"({"lecture_title":"세포"})",
        R"({"id":null,"lecture_title":"세포"})",
        R"({"id":"","lecture_title":"세포"})",
        R"({"id":7,"lecture_title":"세포"})",
        R"({"id":"a","lecture_title":["세포"]})",
        // Checked even where the title of the lecture would win over it.
        R"({"id":"a","lecture_title":"세포","filename":false})",
        R"({"id":"a","deleted_at":1714000000})",
        R"({"id":"a","deleted_at":"2026-04-02T03:04:05Z","updated_at":{}})",
        R"(["id","a"])",
        R"("a")",
    };
    for (const char *json : bad)
        EXPECT_ANY_THROW(ArchivedLecture::fromMap(item(json), readAt)) << json;
}

TEST(ArchivedLecture, DaysLeftCountWholeDaysUntilThirtyDaysAfterDeletion)
{
    const time::Instant deleted = at("2026-04-01T00:00:00Z");
    const struct
    {
        time::Instant now;
        int days;
    } cases[] = {
        { deleted, 30 },
        { deleted + 1s, 29 },
        { deleted + std::chrono::hours(24 * 29) + 1s, 0 },
        { deleted + std::chrono::hours(24 * 29), 1 },
        { deleted + std::chrono::hours(24 * 40), 0 },
        // A deletion time ahead of this machine's clock never promises more than the full period.
        { deleted - std::chrono::hours(24 * 3), 30 },
    };
    ArchivedLecture lecture;
    lecture.deletedAt = deleted;
    for (const auto &c : cases)
        EXPECT_EQ(lecture.daysUntilPermanentDeletion(c.now), c.days) << time::formatIso(c.now).toStdString();
}

} // namespace
} // namespace tavoni
