/*
 * Checks how long a failed request waits before its next try, in layers that build on each other.
 * The first test covers plain doubling, the second the wait a server asks for, the third the
 * larger of the two, and the last the jittered delay with its limit on total waiting. The helpers
 * build the failures: a 503 with a chosen body and headers, or a connection error with no
 * response.
 */
#include "app/core/backoff.h"
#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;
using tavoni::http::Headers;
using tavoni::http::RequestFailure;
using tavoni::http::Response;

// A 503 whose body is the given JSON text (or plain text when it is not JSON) and whose headers are given.
RequestFailure answered(const char *body, Headers headers = {})
{
    const QByteArray bytes(body);
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    // A failed parse would otherwise decode to an invalid value; keeping the text gives the "body
    // not a map" row a real string to skip.
    const QVariant decoded
        = error.error == QJsonParseError::NoError ? json.toVariant() : QVariant(QString::fromUtf8(bytes));
    return RequestFailure(RequestFailure::Kind::BadResponse, {}, Response { 503, decoded, std::move(headers) });
}

RequestFailure noResponse()
{
    return RequestFailure(RequestFailure::Kind::ConnectionError, QStringLiteral("refused"));
}

Headers retryAfter(const char *value)
{
    return Headers { { QStringLiteral("Retry-After"), QString::fromUtf8(value) } };
}

TEST(ExponentialBackoff, DoublesFromTheBaseUpToTheCap)
{
    // A cap that cannot be reached by accident, so those rows show the exponent limit and the
    // overflow handling alone.
    const microseconds huge = microseconds::max();
    const struct
    {
        int attempt;
        microseconds cap;
        microseconds base;
        microseconds expected;
    } cases[] = {
        { -3, 4s, 1s, 1s }, { 0, 4s, 1s, 1s }, { 1, 4s, 1s, 1s }, { 2, 4s, 1s, 2s }, { 3, 4s, 1s, 4s },
        { 9, 4s, 1s, 4s }, { 40, huge, 1s, 1s * (1LL << 30) }, // the exponent stops at 30
        { 40, huge, microseconds(1LL << 40), huge }, // a product past 64 bits is the cap, not garbage
    };
    for (const auto &c : cases)
        EXPECT_EQ(tavoni::exponentialBackoff(c.attempt, c.cap, c.base), c.expected) << "attempt " << c.attempt;
}

TEST(ServerRetryAfterOf, ReadsBodyThenDetailsThenHeaderWithinFiveSecondsAndOneDay)
{
    using Hint = std::optional<microseconds>;
    const Hint none;
    // The value is rounded before the limits apply: 7.5 gives 8 s, while 2.5 gives 3 and is then
    // raised to 5 s. A null or absent value lets the search go on to the next place, but a value
    // that is present and unreadable ends it, so "soon" gives none despite a header of 40. A
    // fraction is accepted as a JSON number and refused as text.
    const struct
    {
        const char *name;
        RequestFailure failure;
        Hint expected;
    } cases[] = {
        { "zero is raised to the minimum", answered(R"({"retry_after_seconds": 0})"), 5s },
        { "text", answered(R"({"retry_after_seconds": "120"})"), 120s },
        { "text with blanks", answered(R"({"retry_after_seconds": " 120\n"})"), 120s },
        { "text with a sign", answered(R"({"retry_after_seconds": "+120"})"), 120s },
        { "half rounds away from zero", answered(R"({"retry_after_seconds": 7.5})"), 8s },
        { "rounded, then raised to the minimum", answered(R"({"retry_after_seconds": 2.5})"), 5s },
        { "negative", answered(R"({"retry_after_seconds": -30})"), 5s },
        { "lowered to one day", answered(R"({"retry_after_seconds": 1000000})"), 86400s },
        { "far too large", answered(R"({"retry_after_seconds": 1e300})"), 86400s },
        { "in details", answered(R"({"details": {"retry_after_seconds": 30}})"), 30s },
        { "body before details", answered(R"({"retry_after_seconds": 7, "details": {"retry_after_seconds": 60}})"),
            7s },
        { "null body value looks further", answered(R"({"retry_after_seconds": null})", retryAfter("40")), 40s },
        { "details that are not a map", answered(R"({"details": "busy"})", retryAfter("9")), 9s },
        { "unreadable body value stops the search", answered(R"({"retry_after_seconds": "soon"})", retryAfter("40")),
            none },
        { "text with a fraction", answered(R"({"retry_after_seconds": "12.5"})"), none },
        { "a boolean", answered(R"({"retry_after_seconds": true})"), none },
        { "body not a map, header", answered("Service Unavailable", retryAfter("12")), 12s },
        { "header in date form", answered("{}", retryAfter("Wed, 21 Oct 2015 07:28:00 GMT")), none },
        { "header name in other case",
            answered("{}", Headers { { QStringLiteral("retry-after"), QStringLiteral("15") } }), 15s },
        { "header given twice",
            answered("{}",
                Headers { { QStringLiteral("Retry-After"), QStringLiteral("15") },
                    { QStringLiteral("Retry-After"), QStringLiteral("60") } }),
            none },
        { "no hint at all", answered("{}"), none },
        { "no response", noResponse(), none },
    };
    for (const auto &c : cases)
        EXPECT_EQ(tavoni::serverRetryAfterOf(c.failure), c.expected) << c.name;
}

TEST(BackoffFloorHonoringServer, TakesTheServersHintOnlyWhenItAsksForLonger)
{
    // The result is the larger of backoff and hint, and the cap binds only the backoff. Attempt 4
    // backs off 8 s, so a 5 s hint changes nothing; attempt 3 backs off 4 s and yields to it.
    const struct
    {
        int attempt;
        microseconds cap;
        RequestFailure failure;
        microseconds expected;
    } cases[] = {
        { 1, 4s, answered(R"({"retry_after_seconds": 30})"), 30s }, // beyond the cap
        { 3, 4s, answered(R"({"retry_after_seconds": 5})"), 5s },
        { 4, 16s, answered(R"({"retry_after_seconds": 5})"), 8s },
        { 3, 4s, noResponse(), 4s },
    };
    for (const auto &c : cases)
        EXPECT_EQ(tavoni::backoffFloorHonoringServer(c.attempt, c.cap, c.failure, 1s), c.expected)
            << "attempt " << c.attempt;
}

TEST(InlineRetryDelay, JittersTheFloorAndGivesUpPastThirtySecondsOfWaiting)
{
    using Delay = std::optional<microseconds>;
    const Delay giveUp;
    const RequestFailure plain = noResponse();
    const RequestFailure hint20 = answered(R"({"retry_after_seconds": 20})");
    const RequestFailure hint21 = answered(R"({"retry_after_seconds": 21})");
    const struct
    {
        const char *name;
        int attempt;
        // A reference, so the failures declared above must outlive the table.
        const RequestFailure &failure;
        microseconds waited;
        double r;
        Delay expected;
    } cases[] = {
        { "first attempt, lowest jitter", 1, plain, 0s, 0.0, 1s },
        { "first attempt, highest jitter", 1, plain, 0s, 0.999999, 1s + 499999us },
        { "second attempt, lowest jitter", 2, plain, 0s, 0.0, 2s },
        { "second attempt, highest jitter", 2, plain, 0s, 0.999999, 2s + 999999us },
        { "exactly thirty seconds in all still retries", 1, plain, 28500ms, 0.0, 1s },
        { "past thirty seconds gives up", 1, plain, 28600ms, 0.0, giveUp },
        { "a 20 s hint with nothing waited", 1, hint20, 0s, 0.999999, 20s + 9999990us },
        { "a 20 s hint after any wait", 1, hint20, 1us, 0.0, giveUp },
        { "a 21 s hint never", 1, hint21, 0s, 0.0, giveUp },
    };
    for (const auto &c : cases) {
        // Not passed to the call below, so it has to be constructed first and stay in scope for
        // the row's jitter to take effect.
        tavoni::test::FixedJitter random(c.r);
        EXPECT_EQ(tavoni::inlineRetryDelay(c.attempt, 2s, c.failure, c.waited), c.expected) << c.name;
    }
}

} // namespace
