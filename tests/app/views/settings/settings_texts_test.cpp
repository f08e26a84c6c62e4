/*
 * Checks the settings_texts functions directly, without a controller, window or backend: the
 * banner's date, the confirmation word, the grace period and the sentence for a failure. The first
 * three tests run through tables of cases, and the last one wraps exceptions in exception
 * pointers. The time zone is outside state the date depends on, so that test fixes it.
 */
#include "app/core/app_exception.h"
#include "app/views/settings/settings_texts.h"
#include "platform/http/request_failure.h"
#include "platform/time/iso8601.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(SettingsTexts, TheDeletionDateIsTheLocalDayWithoutLeadingZeros)
{
    // At nine hours ahead of UTC the local day changes at 15:00Z: 14:59Z on 8 January is still the
    // 8th, while 15:00Z on 31 December is already 1 January of the next year.
    const test::ScopedEnv tz("TZ", "Asia/Seoul");
    const struct
    {
        const char *at;
        const char *banner;
    } cases[] = {
        // 01:30 of the next day in Korea.
        { "2026-01-08T16:30:00Z", "이 계정은 2026년 1월 9일에 완전히 삭제될 예정이에요." },
        { "2026-01-08T14:59:00Z", "이 계정은 2026년 1월 8일에 완전히 삭제될 예정이에요." },
        { "2025-03-04T00:00:00Z", "이 계정은 2025년 3월 4일에 완전히 삭제될 예정이에요." },
        { "2025-12-31T15:00:00Z", "이 계정은 2026년 1월 1일에 완전히 삭제될 예정이에요." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(
            settings_texts::deletionBanner(*time::parseIso(QString::fromLatin1(c.at))), QString::fromUtf8(c.banner));
    }
}

TEST(SettingsTexts, OnlyTheConfirmationWordEnablesTheDeleteButton)
{
    // Blanks, tabs and line ends around the word are ignored. What remains must be the whole word:
    // a part of it, a longer form or the English word is refused.
    const struct
    {
        const char *typed;
        bool enabled;
    } cases[] = {
        { "삭제", true },
        { " 삭제 ", true },
        { "\t삭제\n", true },
        { "삭 제", false },
        { "", false },
        { "삭", false },
        { "삭제해", false },
        { "delete", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(settings_texts::deletionConfirmed(QString::fromUtf8(c.typed)), c.enabled) << c.typed;
}

TEST(SettingsTexts, TheGracePeriodIsTheServersOrThirtyDays)
{
    const struct
    {
        std::optional<qint64> days;
        int shown;
    } cases[] = { { std::nullopt, 30 }, { 7, 7 }, { 30, 30 } };
    for (const auto &c : cases) {
        const int days = settings_texts::graceDays(AccountDeletion { .gracePeriodDays = c.days });
        EXPECT_EQ(days, c.shown);
        EXPECT_TRUE(settings_texts::deletionScheduled(days).startsWith(
            QStringLiteral("계정이 삭제 예정 상태가 됐어요. %1일 후 영구히 삭제되며").arg(c.shown)));
    }
}

TEST(SettingsTexts, AFailureIsToldByItsMappedSentenceNeverByItsOwnText)
{
    const http::RequestFailure offline(
        http::RequestFailure::Kind::ConnectionError, QStringLiteral("Connection refused to 10.0.0.1"));
    // The failure's own text holds an address, which must not reach the user.
    const QString sentence = settings_texts::failureSentence(std::make_exception_ptr(offline));
    EXPECT_FALSE(sentence.isEmpty());
    EXPECT_FALSE(sentence.contains(QStringLiteral("10.0.0.1")));
    // The first text is the sentence to show; the second, with the status and route, stays out of
    // it.
    const ServerException server(QStringLiteral("서버에 잠시 문제가 있어요."),
        QStringLiteral("500 DELETE /api/v1/user"),
        http::RequestFailure(http::RequestFailure::Kind::BadResponse, QStringLiteral("500")));
    EXPECT_EQ(
        settings_texts::failureSentence(std::make_exception_ptr(server)), QStringLiteral("서버에 잠시 문제가 있어요."));
    // An exception of an unmapped type gets the general sentence, and its status is 0.
    EXPECT_EQ(settings_texts::failureSentence(std::make_exception_ptr(std::runtime_error("/home/user/secret"))),
        QStringLiteral("잠시 후 다시 시도해주세요."));
    EXPECT_EQ(settings_texts::statusOf(std::make_exception_ptr(std::runtime_error("x"))), 0);
}

} // namespace
} // namespace tavoni
