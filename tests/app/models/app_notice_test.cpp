/*
 * Parses decoded JSON values into notices and compares each result with the expected notice or
 * with none. A wrong type or an empty text rejects the whole notice instead of being repaired.
 */
#include "app/models/app_notice.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace tavoni {
namespace {

TEST(AppNoticeTest, OnlyAnObjectWithAnIntegerIdAndFilledTitleAndBodyIsANotice)
{
    const struct
    {
        const char *json;
        // Extra keys such as "level" are ignored. A whole number written as 8.0 reads as id 8,
        // while 8.5 is refused rather than cut to 8.
        std::optional<AppNotice> expected;
    } cases[] = {
        { R"({"id":7,"title":"점검","body":"밤에 쉽니다","level":"info"})", AppNotice { 7, "점검", "밤에 쉽니다" } },
        { R"({"id":8.0,"title":"t","body":"b"})", AppNotice { 8, "t", "b" } },
        { R"({"id":8.5,"title":"t","body":"b"})", std::nullopt },
        { R"({"id":"9","title":"t","body":"b"})", std::nullopt },
        { R"({"id":10,"title":"","body":"b"})", std::nullopt },
        { R"({"id":11,"title":"t","body":""})", std::nullopt },
        { R"({"id":12,"title":"t"})", std::nullopt },
        { R"({"id":13,"title":"t","body":5})", std::nullopt },
        { R"({"title":"t","body":"b"})", std::nullopt },
        { R"([{"id":14,"title":"t","body":"b"}])", std::nullopt },
    };
    for (const auto &c : cases) {
        const QVariant value = QJsonDocument::fromJson(c.json).toVariant();
        EXPECT_EQ(AppNotice::tryParse(value), c.expected) << c.json;
    }
    // A bare number reaches the parser directly, without a JSON document around it.
    EXPECT_EQ(AppNotice::tryParse(QVariant(3)), std::nullopt);
}

} // namespace
} // namespace tavoni
