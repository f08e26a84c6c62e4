/*
 * Exercises the book calls of ApiService against per-test routes on a fake backend, through a
 * client that is already signed in. Tests await a call, then look at the parsed value, the
 * exception type or the requests the backend recorded. Request counts carry much of the meaning: a
 * failing read is repeated, while a 404 and a failing write are sent once. Because the log is
 * cumulative, it is cleared wherever an earlier request to the same route would distort a count.
 */
#include "app/core/format_error.h"
#include "app/services/api/api_service.h"
#include "platform/async/scaled_timers.h"
#include "platform/time/clock.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using fakebackend::Reply;
using test::await;

// Awaits the task and returns a copy of the failure so that its status or message can be checked.
// Failure is named by the caller and T is deduced. An exception of another type passes through and
// fails the test.
template<typename Failure, typename T> Failure failureOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const Failure &failure) {
        return failure;
    }
    // Thrown outside the try block, so a task that succeeds can't have this error caught and
    // returned as the expected failure.
    throw std::logic_error("the call did not fail as expected");
}

// The book endpoints against routes of the fake backend set per test, signed in as the demo account.
class ApiServiceBookTest : public ::testing::Test
{
protected:
    // Starts each test with an empty log, so requests made while the fixture was set up don't
    // enter the counts.
    void SetUp() override { server.backend.clearLog(); }

    std::vector<fakebackend::RecordedRequest> sent(const char *method, const std::string &path) const
    {
        return server.backend.requestsTo(method, path);
    }

    test::SignedInLibrary server;
};

TEST_F(ApiServiceBookTest, overviewIsNoneOnlyFor404AndOtherFailuresReachTheCallerAfterRetries)
{
    // Fast enough that the client's retry pauses pass in moments; the connect limit is scaled too, so not so fast
    // that a busy machine misses it (at 200 times, 10 s became 50 ms and a slow connect failed without a status).
    async::ScaledTime time { 50.0 };
    const std::string route = "/api/v1/books/b-1/overview";
    server.backend.on("GET", route, Reply::json(404, R"({"error":"NOT_FOUND"})"));
    EXPECT_FALSE(await(server.api->getBookOverview(QStringLiteral("b-1"))));
    EXPECT_EQ(sent("GET", route).size(), 1u) << "a 404 is not retried";

    // Needed for the retry check below: with the 404 request still logged, a single unretried 500
    // would make two entries and pass as a retry.
    server.backend.clearLog();
    server.backend.on("GET", route, Reply::serverError(500));
    EXPECT_EQ(failureOf<http::RequestFailure>(server.api->getBookOverview(QStringLiteral("b-1"))).status(), 500);
    EXPECT_GT(sent("GET", route).size(), 1u) << "the read was retried before it failed";

    // A 200 with the wrong shape is a format error, not a missing overview; no value is kept for a
    // 404.
    server.backend.on("GET", route, Reply::json(200, R"(["not", "a", "map"])"));
    EXPECT_THROW(await(server.api->getBookOverview(QStringLiteral("b-1"))), FormatError);

    server.backend.on("GET", route, Reply::json(200, R"({"lead_md":"머리","chapters":[{"md":"핵심"}]})"));
    const std::optional<BookOverview> overview = await(server.api->getBookOverview(QStringLiteral("b-1")));
    ASSERT_TRUE(overview);
    EXPECT_EQ(overview->leadMd, QStringLiteral("머리"));
    EXPECT_EQ(overview->parts.size(), 1);
}

// Sorts replies into three results: a whole number of minutes, no value when the field is absent,
// null or out of range, and an error when it is text.
TEST_F(ApiServiceBookTest, finishMinutesIsCutToAWholeNumberAndRefusesText)
{
    struct Case
    {
        const char *name;
        const char *body;
        std::optional<int> minutes;
        bool fails;
    };
    // The accepted range ends at 525600, which is 365 × 24 × 60, and one minute more gives no
    // value. The 1e20 case needs its range checked before the cast, because converting a double
    // that doesn't fit an int is undefined behaviour. The fraction is cut, not rounded: 12.8 gives
    // 12.
    const Case cases[] = {
        { "fraction cut", R"({"finish_minutes":12.8})", 12, false },
        { "absent", R"({})", std::nullopt, false },
        { "null", R"({"finish_minutes":null})", std::nullopt, false },
        { "text", R"({"finish_minutes":"12"})", std::nullopt, true },
        { "a year", R"({"finish_minutes":525600})", 525600, false },
        { "past a year", R"({"finish_minutes":525601})", std::nullopt, false },
        { "past any int", R"({"finish_minutes":1e20})", std::nullopt, false },
        { "negative", R"({"finish_minutes":-1})", std::nullopt, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same route, so without this the count of exactly one would fail from
        // the second case on.
        server.backend.clearLog();
        server.backend.on("GET", "/api/v1/books/queue-estimate", Reply::json(200, c.body));
        if (c.fails) {
            EXPECT_THROW(await(server.api->getBookFinishMinutes(300)), FormatError);
        } else {
            EXPECT_EQ(await(server.api->getBookFinishMinutes(300)), c.minutes);
        }
        ASSERT_EQ(sent("GET", "/api/v1/books/queue-estimate").size(), 1u);
        EXPECT_EQ(sent("GET", "/api/v1/books/queue-estimate").at(0).query, "pages=300");
    }
}

TEST_F(ApiServiceBookTest, pagesAskForTheirRangeAndReadTheirExpiry)
{
    // The :bookId pattern serves any id. The second page has a text page number and no small_url,
    // and it is left out of the result.
    server.backend.on("GET", "/api/v1/books/:bookId/pages",
        Reply::json(200,
            R"({"expires_in":600,"pages":[{"page_no":1,"small_url":"https://x/1s","large_url":""},{"page_no":"2"}]})"));
    const QList<BookPage> pages = await(server.api->getBookPages(QStringLiteral("b/1"), 1, 20, async::CancelToken()));
    const auto requests = sent("GET", "/api/v1/books/b%2F1/pages");
    ASSERT_EQ(requests.size(), 1u) << "the id stays one segment";
    EXPECT_EQ(requests.at(0).query, "first=1&last=20");
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].smallUrl, QStringLiteral("https://x/1s"));
    // An empty address is read as no address, so callers need to test only for a missing value.
    EXPECT_FALSE(pages[0].largeUrl);

    // A lifetime sent as text is refused even though the page list is empty and no page would use
    // it.
    server.backend.on("GET", "/api/v1/books/:bookId/pages", Reply::json(200, R"({"expires_in":"600","pages":[]})"));
    EXPECT_THROW(await(server.api->getBookPages(QStringLiteral("b-1"), 1, 20, async::CancelToken())), FormatError);
}

// Lifetimes are limited to 0 through 86400 seconds: 86401 and 1e20 both give 86400, while -5 and
// -1e20 give 0, so such a page expires at the moment it is read.
TEST_F(ApiServiceBookTest, anExpiryOutsideADayIsClampedIntoIt)
{
    const struct
    {
        // Kept as text because it is spliced into the JSON unquoted, which lets 1e20 reach the
        // parser exactly as written.
        const char *lifetime;
        std::chrono::seconds read;
    } cases[] = {
        { "600", std::chrono::seconds(600) },
        { "86400", std::chrono::seconds(86400) },
        { "86401", std::chrono::seconds(86400) },
        { "1e20", std::chrono::seconds(86400) },
        { "-5", std::chrono::seconds(0) },
        { "-1e20", std::chrono::seconds(0) },
    };
    for (const auto &c : cases) {
        server.backend.on("GET", "/api/v1/books/:bookId/pages",
            Reply::json(200,
                std::string(R"({"pages":[{"page_no":1,"small_url":"https://x/1s"}],"expires_in":)") + c.lifetime
                    + "}"));
        // The moment from which the expiry is counted can't be seen from here, but it lies between
        // these two readings. For 600, the expiry must fall between before + 600 s and after + 600
        // s.
        const time::Instant before = time::clock().now();
        const QList<BookPage> pages
            = await(server.api->getBookPages(QStringLiteral("b-1"), 1, 1, async::CancelToken()));
        const time::Instant after = time::clock().now();
        ASSERT_EQ(pages.size(), 1) << c.lifetime;
        EXPECT_GE(pages[0].expiresAt, before + c.read) << c.lifetime;
        EXPECT_LE(pages[0].expiresAt, after + c.read) << c.lifetime;
    }
}

// Chapters 7 and 8 answer differently on purpose: 7 is done and has figures, while 8 is still
// processing and sends a list where an object of figures belongs.
TEST_F(ApiServiceBookTest, chapterCallsGoToTheirNumberedPathsAndReadTheirAnswers)
{
    server.backend.on("GET", "/api/v1/books/b-1/chapters",
        Reply::json(
            200, R"({"version":"v3","chapters":[{"chapter_no":1,"first_page":1,"last_page":2,"status":"done"}]})"));
    server.backend.on(
        "GET", "/api/v1/books/b-1/chapters/7", Reply::json(200, R"({"status":"done","blocks":[{"md":"노트"}]})"));
    server.backend.on("GET", "/api/v1/books/b-1/chapters/8", Reply::json(200, R"({"status":"processing"})"));
    server.backend.on(
        "GET", "/api/v1/books/b-1/chapters/7/figure-urls", Reply::json(200, R"({"figures":{"f1":"https://x/f1"}})"));
    server.backend.on("GET", "/api/v1/books/b-1/chapters/8/figure-urls", Reply::json(200, R"({"figures":[]})"));

    EXPECT_EQ(await(server.api->getBookChapters(QStringLiteral("b-1"))).version, QStringLiteral("v3"));
    EXPECT_EQ(await(server.api->getBookChapter(QStringLiteral("b-1"), 7))->blocks.size(), 1);
    // A chapter still processing is an ordinary result without a value, not a failure.
    EXPECT_FALSE(await(server.api->getBookChapter(QStringLiteral("b-1"), 8)));
    EXPECT_EQ(await(server.api->getBookFigureUrls(QStringLiteral("b-1"), 7, async::CancelToken())).urls.size(), 1);
    EXPECT_EQ(
        failureOf<FormatError>(server.api->getBookFigureUrls(QStringLiteral("b-1"), 8, async::CancelToken())).message(),
        QStringLiteral("그림 조각 주소 응답 모양이 아니에요"));
    // An empty id is refused with an exception, as it would leave an empty segment in the path.
    EXPECT_THROW(await(server.api->getBookChapters(QString())), std::invalid_argument);
}

// A successful retry call always yields a status here: text is passed on as it is, and a missing,
// null or numeric status becomes "retry_queued" without an error.
TEST_F(ApiServiceBookTest, retryIsSentOnceAndANonTextStatusCountsAsQueued)
{
    const std::string route = "/api/v1/books/b-1/chapters/2/retry";
    struct Case
    {
        const char *name;
        const char *body;
        const char *status;
    };
    for (const Case &c : { Case { "text", R"({"status":"retrying"})", "retrying" },
             Case { "empty object", R"({})", "retry_queued" }, Case { "null", R"({"status":null})", "retry_queued" },
             Case { "number", R"({"status":3})", "retry_queued" } }) {
        SCOPED_TRACE(c.name);
        server.backend.on("POST", route, Reply::json(200, c.body));
        EXPECT_EQ(await(server.api->retryBookChapter(QStringLiteral("b-1"), 2)), QString::fromLatin1(c.status));
    }
    // Drops the four posts made by the loop; otherwise the count below would be five.
    server.backend.clearLog();
    server.backend.on("POST", route, Reply::serverError(503));
    EXPECT_EQ(failureOf<http::RequestFailure>(server.api->retryBookChapter(QStringLiteral("b-1"), 2)).status(), 503);
    EXPECT_EQ(sent("POST", route).size(), 1u) << "a write is never retried";
}

} // namespace
} // namespace tavoni
