/*
 * Pins down what is removed from crash data before it is sent, from single strings up to a whole
 * event. scrubValue() treats free text, scrubSensitiveMap() applies key rules through nested maps
 * and lists, and the breadcrumb and event functions combine both kinds of scrubbing over their
 * fields. The expectations guard two sides at once: secret values must go, and neighbouring text,
 * types and fields must stay useful for diagnosis.
 */
#include "app/services/telemetry/crash_scrubbing.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

struct ScrubCase
{
    const char *name;
    QString text;
    QString expected;
};

TEST(CrashScrubbingTest, FreeTextAndQueriesLoseSecretValuesOnly)
{
    // Several rows mark a boundary by its near miss. "keyboard=qwerty" is filtered as a query
    // parameter but kept in free text, and "xpassword=1" is filtered while "user.password=1" is
    // kept. A bot token needs both a long enough number and a long enough run after the colon:
    // 123456 with 26 letters is filtered, but 1234 with the same letters, or 123456 with "short",
    // is not.
    const QList<ScrubCase> cases = {
        { "a query value after a secret name, later parameters kept",
            "https://api.example/x?access_token=abc.def&page=2",
            "https://api.example/x?access_token=[Filtered]&page=2" },
        { "upper case names match", "GET /x?API_KEY=s3cr3t", "GET /x?API_KEY=[Filtered]" },
        { "a key parameter is secret in a query", "/search?keyboard=qwerty", "/search?keyboard=[Filtered]" },
        { "but not in free text", "layout keyboard=qwerty", "layout keyboard=qwerty" },
        { "free text after a separator", "refused (password=hunter2), retry", "refused (password=[Filtered]), retry" },
        { "free text at the start", "session_id=42 expired", "session_id=[Filtered] expired" },
        { "a name glued to a word counts", "xpassword=1", "xpassword=[Filtered]" },
        { "but not one behind a dot", "user.password=1", "user.password=1" },
        { "a bracketed value goes whole, spaces and all", "cookie=[a b c] next", "cookie=[Filtered] next" },
        { "a filtered value is left alone", "?token=[Filtered]&jwt=[Filtered]", "?token=[Filtered]&jwt=[Filtered]" },
        { "a quote ends the value", R"(body "email=a@b.kr" sent)", R"(body "email=[Filtered]" sent)" },
        { "a bot token in a path", "https://h/bot123456:abcdefghijklmnopqrstuvwxyz/sendMessage",
            "https://h/bot[Filtered]/sendMessage" },
        { "four digits are no bot token", "https://h/bot1234:abcdefghijklmnopqrstuvwxyz/x",
            "https://h/bot1234:abcdefghijklmnopqrstuvwxyz/x" },
        { "a short run after the colon is no bot token", "/bot123456:short", "/bot123456:short" },
        { "text without secrets is unchanged", "강의 목록을 읽지 못했어요 (status=500)",
            "강의 목록을 읽지 못했어요 (status=500)" },
    };
    for (const ScrubCase &c : cases) {
        EXPECT_EQ(scrubValue(c.text), c.expected) << c.name;
        // After one pass the secret names are still there with [Filtered] as their value, so a
        // second pass meets them again and must not alter or nest the marker.
        EXPECT_EQ(scrubValue(scrubValue(c.text)), c.expected) << c.name << ": a second pass changes nothing";
    }
}

TEST(CrashScrubbingTest, SensitiveKeysAreFilteredAtEveryDepthAndOtherValuesKeepTheirPlaceAndType)
{
    // A sensitive key replaces its whole value with one string, whatever its type: the number
    // under "X-Api-Key" and the map under "author" both become [Filtered]. Under other keys, maps
    // and lists are descended into and strings get the text scrubbing, so "see ?token=t1&x=1"
    // loses t1 alone.
    const QVariantMap map {
        { "Authorization", "Bearer abc" },
        { "nested", QVariantMap { { "refresh-token", "r1" }, { "lecture", "lec-1" } } },
        { "items",
            QVariantList { QVariantMap { { "user_email", "a@b.kr" } }, "see ?token=t1&x=1", 7,
                QVariantList { QVariantMap { { "monkey", "banana" } } } } },
        { "count", 3 },
        { "ok", true },
        { "X-Api-Key", 12345 },
        { "author", QVariantMap { { "name", "kim" } } },
        { "keyboard", "qwerty" },
    };
    const QVariantMap expected {
        { "Authorization", "[Filtered]" },
        { "nested", QVariantMap { { "refresh-token", "[Filtered]" }, { "lecture", "lec-1" } } },
        { "items",
            QVariantList { QVariantMap { { "user_email", "[Filtered]" } }, "see ?token=[Filtered]&x=1", 7,
                QVariantList { QVariantMap { { "monkey", "[Filtered]" } } } } },
        { "count", 3 },
        { "ok", true },
        { "X-Api-Key", "[Filtered]" },
        { "author", "[Filtered]" },
        { "keyboard", "[Filtered]" },
    };
    const QVariantMap scrubbed = scrubSensitiveMap(map);
    EXPECT_EQ(scrubbed, expected);
    EXPECT_EQ(scrubbed.keys(), map.keys());
    // QVariant compares numbers of different types by value, so the map comparison above would not
    // notice an int that came back as another numeric type.
    EXPECT_EQ(scrubbed.value("count").typeId(), QMetaType::Int);
}

TEST(CrashScrubbingTest, ABreadcrumbKeepsItsUrlBeforeTheQueryAndItsOtherFields)
{
    // The message and the url both hold a query but are treated differently. The message loses
    // just the token value, while the url is cut at the question mark, so even a=1 goes.
    Breadcrumb withData { "GET ?token=t failed",
        QVariantMap { { "url", "https://api/x?session=s&a=1" }, { "status_code", 500 }, { "cookie", "c" } }, "http",
        "error", "http", time::Instant::fromSeconds(1700000000) };
    const Breadcrumb scrubbed = scrubBreadcrumb(withData);
    EXPECT_EQ(scrubbed.message, QStringLiteral("GET ?token=[Filtered] failed"));
    EXPECT_EQ(scrubbed.data,
        (QVariantMap { { "url", "https://api/x" }, { "status_code", 500 }, { "cookie", "[Filtered]" } }));
    EXPECT_EQ(scrubbed.category, "http");
    EXPECT_EQ(scrubbed.timestamp, withData.timestamp);

    const Breadcrumb plain { "navigation password=p", std::nullopt, "nav", "info", "default", {} };
    EXPECT_EQ(beforeBreadcrumb(plain)->message, QStringLiteral("navigation password=[Filtered]"));
    // Absent data must stay absent and not turn into an empty map; likewise an absent breadcrumb
    // comes back absent.
    EXPECT_FALSE(beforeBreadcrumb(plain)->data.has_value());
    EXPECT_FALSE(beforeBreadcrumb(std::nullopt).has_value());
}

TEST(CrashScrubbingTest, AnEventLeavesWithoutSecretsInItsTextRequestUserAndExtra)
{
    CrashEvent event;
    // The same token sits in the formatted text and in the parameters. The formatted text is
    // scrubbed and kept, while the template and parameters are dropped.
    event.message = CrashMessage { "sign-in failed: refresh_token=r9", "sign-in failed: %s", { "refresh_token=r9" } };
    event.request = CrashRequest { "https://api/v1/x?token=t", "token=t",
        { { "Authorization", "Bearer abc" }, { "Accept", "application/json" } } };
    event.breadcrumbs = QList<Breadcrumb> { { "open ?jwt=j", std::nullopt, "nav", "info", "default", {} } };
    // The second exception has no value, and the scrubber must keep it that way instead of making
    // up an empty text. The stack frames of the first pass through unchanged.
    event.exceptions = { { "RequestFailure", "apikey=k1 refused", { "frame" } }, { "Other", std::nullopt, {} } };
    event.user = { { "id", "user-1" }, { "email", "a@b.kr" } };
    event.extra = { { "session", "s" }, { "lecture", "lec-1" } };
    event.tags = { { "platform", "linux" } };

    const std::optional<CrashEvent> sent = beforeSend(event);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->message->formatted, "sign-in failed: refresh_token=[Filtered]");
    EXPECT_FALSE(sent->message->messageTemplate) << "the template and its parameters carry the raw values";
    EXPECT_TRUE(sent->message->params.isEmpty());
    EXPECT_EQ(sent->request->url, "https://api/v1/x");
    // The separate query string is emptied entirely, in step with the url, which loses everything
    // from its question mark on.
    EXPECT_EQ(sent->request->queryString, "");
    EXPECT_EQ(
        sent->request->headers, (QVariantMap { { "Authorization", "[Filtered]" }, { "Accept", "application/json" } }));
    EXPECT_EQ(sent->breadcrumbs->first().message, "open ?jwt=[Filtered]");
    EXPECT_EQ(sent->exceptions[0].value, "apikey=[Filtered] refused");
    EXPECT_EQ(sent->exceptions[0].frames, QStringList { "frame" });
    EXPECT_FALSE(sent->exceptions[1].value);
    // User and extra data follow the key rules of scrubSensitiveMap(), so the id and lecture
    // survive beside the filtered email and session.
    EXPECT_EQ(sent->user, (QVariantMap { { "id", "user-1" }, { "email", "[Filtered]" } }));
    EXPECT_EQ(sent->extra, (QVariantMap { { "session", "[Filtered]" }, { "lecture", "lec-1" } }));
    EXPECT_EQ(sent->tags, event.tags);
    EXPECT_EQ(event.user.value("email"), "a@b.kr") << "the input stays as it was";
}

} // namespace
} // namespace tavoni
