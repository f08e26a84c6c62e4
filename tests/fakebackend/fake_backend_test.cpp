/*
 * Checks how the fake backend picks a route, by sending real HTTP requests to a started server and
 * reading which handler replied. The handlers come from one helper and write their route's name
 * and captured parameters into the body, so a single text comparison covers both the choice of
 * route and the matching of segments. A failed request is turned into its status code as text,
 * which lets hits and misses share one table of expected strings.
 */
#include "platform/http/client.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavoni::fakebackend {
namespace {

// Each route answers with its own name and what its ":name" segments matched.
Handler named(const std::string &name)
{
    return [name](const RecordedRequest &request) {
        std::string answer = name;
        for (const auto &[key, value] : request.params)
            answer += " " + key + "=" + value;
        // The body is bare text such as "item id=42", not JSON, so the content type is corrected
        // below.
        Reply reply = Reply::json(200, answer);
        reply.contentType = "text/plain";
        return reply;
    };
}

class FakeBackendRoutesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend.start();
        client = std::make_unique<http::Client>(
            http::ClientOptions { .baseUrl = QUrl(QString::fromStdString(backend.baseUrl())) });
    }

    /// The answering route's text, or "404".
    std::string answerTo(const char *path)
    {
        http::Request request;
        request.url = QUrl(QString::fromLatin1(path), QUrl::StrictMode);
        request.options.responseKind = http::ResponseKind::Bytes;
        try {
            return test::await(client->send(request)).body.toByteArray().toStdString();
        } catch (const http::RequestFailure &failure) {
            return std::to_string(failure.status());
        }
    }

    FakeBackend backend;
    std::unique_ptr<http::Client> client;
};

TEST_F(FakeBackendRoutesTest, exactRoutesWinOverPatternsAndAParameterIsOneRawSegment)
{
    backend.on("GET", "/items/:id", named("item"));
    backend.on("GET", "/items/special", named("special")); // registered later, still first
    backend.on("GET", "/:kind/:id/parts", named("parts of any"));
    backend.on("GET", "/items/:id/parts", named("item parts")); // literal sooner wins, whatever the order

    // "/items/a/b" has three segments, and both three-segment patterns want "parts" as the last
    // one, so it falls through to 404.
    const std::pair<const char *, const char *> cases[] = {
        { "/items/special", "special" },
        { "/items/42", "item id=42" },
        { "/items/a%2Fb", "item id=a%2Fb" }, // an encoded slash stays inside the segment, raw
        { "/items/a/b", "404" },
        { "/items/", "404" }, // an empty segment matches nothing
        { "/items/7/parts", "item parts id=7" },
        { "/boxes/7/parts", "parts of any id=7 kind=boxes" },
    };
    for (const auto &[path, expected] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(answerTo(path), expected);
    }
    // Requests are recorded under the raw path too: the encoded slash is not decoded on the way
    // in.
    EXPECT_EQ(backend.requestsTo("GET", "/items/a%2Fb").size(), 1u);
}

TEST_F(FakeBackendRoutesTest, registeringAPatternAgainReplacesIt)
{
    backend.on("GET", "/items/:id", named("first"));
    backend.on("GET", "/items/:id", named("second"));
    EXPECT_EQ(answerTo("/items/1"), "second id=1");
}

} // namespace
} // namespace tavoni::fakebackend
