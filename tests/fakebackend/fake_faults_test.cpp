/*
 * Runs the fake backend's wire faults against the app's real HTTP client over loopback and checks
 * what the client reports for each. The fixture starts a backend with one PUT and one GET route,
 * whose handlers count their runs. A test installs a scenario, sends requests through the shared
 * helper, and compares the client's outcome with the handler count and the backend's request log.
 * That pairing is what tells a request lost before it was applied from one lost after. The last
 * test needs no server: it checks the text form of scenarios on its own.
 */
#include "platform/http/client.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/support/event_loop.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace tavoni::fakebackend {
namespace {

using namespace std::chrono_literals;
using Kind = http::RequestFailure::Kind;

/// What the app's HTTP client made of one exchange.
struct Seen
{
    std::optional<Kind> failure; // none: a 2xx answer
    int status = 0;
    QVariant body;
    http::Headers headers;
};

// Gives each test its own backend, client and handler count, so faults and request numbers set by
// one test can't reach the next.
class FaultTest : public ::testing::Test
{
protected:
    // Handlers are registered before the server starts, and the client is made last because its
    // base URL is read from the running backend. Both replies carry some padding, so there is a
    // body that can be cut short or sent slowly.
    void SetUp() override
    {
        backend.on("PUT", "/items/:id", [this](const RecordedRequest &request) {
            ++handled;
            return Reply::json(200, R"({"stored":")" + request.params.at("id") + R"(","padding":"0123456789"})");
        });
        backend.on("GET", "/items", [this](const RecordedRequest &) {
            ++handled;
            return Reply::json(200, R"({"items":[1,2,3],"padding":"0123456789"})");
        });
        backend.start();
        client = std::make_unique<http::Client>(
            http::ClientOptions { .baseUrl = QUrl(QString::fromStdString(backend.baseUrl())) });
    }

    // Kept-alive connections are dropped before the server stops. The network manager isn't owned
    // by the fixture, so without this a later test could be handed a connection to a server that
    // is gone.
    void TearDown() override
    {
        http::threadNetworkManager().clearConnectionCache();
        backend.stop();
    }

    // Sends one request and waits for its end, turning the client's thrown failure into a plain
    // value so tests can compare success and failure the same way. Only `RequestFailure` is
    // caught; another exception fails the test. The path has no host, which the client takes from
    // its base URL.
    Seen send(const char *method, const char *path, QByteArray body = {}, http::RequestOptions options = {})
    {
        http::Request request;
        request.method = method;
        request.url = QUrl(QString::fromLatin1(path));
        request.body = std::move(body);
        request.options = options;
        if (!request.body.isEmpty())
            request.headers.set("Content-Type", "application/octet-stream");
        try {
            const http::Response response = test::await(client->send(request));
            return { std::nullopt, response.status, response.body, response.headers };
        } catch (const http::RequestFailure &failure) {
            // A failure still carries the status, body and headers the client got, so a 429 can be
            // checked for its error code and retry hint.
            return { failure.kind(), failure.status(), failure.body(), failure.headers() };
        }
    }

    FakeBackend backend;
    std::unique_ptr<http::Client> client;
    // Atomic because the handlers raise it on the server's side while the test thread resets and
    // reads it.
    std::atomic<int> handled { 0 };
};

// Walks a table of faults and checks three things for each: the kind of failure the client
// reports, the status it saw, and whether the route's handler ran.
TEST_F(FaultTest, eachFaultReachesTheClientAsAServerWouldShowIt)
{
    // Larger than what the loopback connection buffers, so a server that does not read stalls the sender.
    const QByteArray upload(16 * 1024 * 1024, 'u');
    // Both limits are 300 ms, well under the pauses of 1 to 3 s in the table, so the client gives
    // up first and the case ends in a timeout rather than a late answer.
    const http::RequestOptions quick { .receiveTimeout = 300ms };
    const http::RequestOptions impatientSender { .sendTimeout = 300ms };
    struct Case
    {
        const char *name;
        Fault fault;
        bool put;
        http::RequestOptions options;
        // None would mean a 2xx answer the client could read; each case below expects a failure.
        std::optional<Kind> failure;
        // The status the client should report; 0 where it gave up or lost the connection before a
        // usable answer.
        int status;
        // Whether the route's handler should have run, which is to say whether the server applied
        // the request although the client saw it fail.
        bool handled;
    };
    // The two plain drops look the same to the client and differ only in the last column. A slow
    // head, a slow body and a cut reply come after the handler has run, while a slow read, a
    // status fault and a bad body come without it. Bad JSON is the one case with a 200 status that
    // still fails.
    const Case cases[] = {
        { "drop: no answer, not applied", Fault::drop(), true, {}, Kind::ConnectionError, 0, false },
        { "drop after: no answer, applied", Fault::dropAfter(), true, {}, Kind::ConnectionError, 0, true },
        { "drop mid-request", Fault::dropMidRequest(), true, {}, Kind::ConnectionError, 0, false },
        { "drop mid-reply", Fault::dropMidReply(), false, {}, Kind::ConnectionError, 0, true },
        { "slow head", Fault::slowHead(2s), false, quick, Kind::ReceiveTimeout, 0, true },
        { "slow body", Fault::slowBody(1s), false, quick, Kind::ReceiveTimeout, 0, true },
        { "slow read", Fault::slowRead(3s), true, impatientSender, Kind::SendTimeout, 0, false },
        { "server error", Fault::serverError(502), true, {}, Kind::BadResponse, 502, false },
        { "too many requests", Fault::tooManyRequests(20), false, {}, Kind::BadResponse, 429, false },
        { "bad json", Fault::badBody(), false, {}, Kind::Unknown, 200, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fault applies to every matching request, not just the first, because the network
        // layer may resend after a drop and the resend would otherwise succeed.
        backend.setFaults(FaultScenario().always(c.put ? "PUT" : "GET", c.put ? "/items/:id" : "/items", c.fault));
        handled = 0;
        const Seen seen = c.put ? send("PUT", "/items/7", upload, c.options) : send("GET", "/items", {}, c.options);
        EXPECT_EQ(seen.failure, c.failure);
        EXPECT_EQ(seen.status, c.status);
        // Compared as ran or not, not as a count: a resend after "drop after" runs the handler a
        // second time.
        EXPECT_EQ(handled > 0, c.handled);
    }
}

// The client's network layer sends a request once more by itself when the connection closes before any answer, so
// a single dropped request never reaches the caller: the server sees it twice, and applies it twice after a drop
// that came after applying it.
TEST_F(FaultTest, aSingleDropIsResentOnceByTheNetworkLayer)
{
    // Both faults hit request 1 only, so the automatic resend, request 2, gets a normal answer and
    // the caller sees success. The second round names request 1 again, which relies on a new
    // scenario numbering requests from the start.
    for (const Fault &fault : { Fault::drop(), Fault::dropAfter() }) {
        SCOPED_TRACE(int(fault.kind));
        backend.setFaults(FaultScenario().at("PUT", "/items/:id", { 1 }, fault));
        // Empties the log so that the count of two below covers this round alone.
        backend.clearLog();
        handled = 0;
        const Seen seen = send("PUT", "/items/7", "abc");
        EXPECT_EQ(seen.failure, std::nullopt);
        const std::vector<RecordedRequest> requests = backend.requestsTo("PUT", "/items/7");
        ASSERT_EQ(requests.size(), 2u);
        // Equal digests show that the resend carried the whole body again.
        EXPECT_EQ(requests[0].bodySha256, requests[1].bodySha256);
        // After a plain drop only the resend reaches the handler, giving 1; after a drop that
        // follows the handler both do, giving 2.
        EXPECT_EQ(handled, fault.kind == Fault::Kind::DropAfter ? 2 : 1);
    }
}

// Gives three successive requests to one route a different fault each, chosen by request number,
// and checks that code, headers and body arrive as set.
TEST_F(FaultTest, statusFaultsCarryTheirCodeAndRetryHint)
{
    backend.setFaults(FaultScenario()
                          .at("GET", "/items", { 1 }, Fault::tooManyRequests(20))
                          .at("GET", "/items", { 2 }, Fault::withStatus(409, "STALE_UPLOAD_SESSION"))
                          .at("GET", "/items", { 3 }, Fault::badBody(true)));

    const Seen limited = send("GET", "/items");
    EXPECT_EQ(limited.headers.value(u"Retry-After"), "20");
    EXPECT_EQ(limited.body.toMap().value("error"), "RATE_LIMITED");
    const Seen stale = send("GET", "/items");
    EXPECT_EQ(stale.status, 409);
    // A status fault made without a retry time must not send the header at all, since a client may
    // treat its presence as an instruction to wait.
    EXPECT_FALSE(stale.headers.contains(u"Retry-After"));
    EXPECT_EQ(stale.body.toMap().value("error"), "STALE_UPLOAD_SESSION");
    const Seen array = send("GET", "/items"); // a JSON array: the client reads it, the caller must refuse it
    EXPECT_EQ(array.failure, std::nullopt);
    EXPECT_EQ(array.body.typeId(), QMetaType::QVariantList);
    // All three answers were made by the fault in place of the route's own handler.
    EXPECT_EQ(handled, 0);
}

// Covers the two ways a rule chooses requests: by their number on the route, and by a chance drawn
// from the scenario's seed.
TEST_F(FaultTest, rulesPickRequestsByNumberOrBySeededChance)
{
    // Each route counts its own requests.
    backend.setFaults(FaultScenario()
                          .at("PUT", "/items/:id", { 2, 3 }, Fault::serverError(503))
                          .at("GET", "/items", { 1 }, Fault::serverError(500)));
    std::vector<int> statuses;
    statuses.push_back(send("PUT", "/items/1", "x").status);
    statuses.push_back(send("GET", "/items").status);
    for (const char *path : { "/items/2", "/items/3", "/items/4" })
        statuses.push_back(send("PUT", path, "x").status);
    // The PUT requests go to four different ids but share one count, as they match one pattern:
    // number 1 passes, 2 and 3 get 503, 4 passes. The GET sent in between is number 1 of its own
    // route and gets 500, without moving the PUT count.
    EXPECT_EQ(statuses, (std::vector<int> { 200, 500, 503, 503, 200 }));

    // The same seed faults the same requests again; each pattern has both outcomes.
    const auto pattern = [this](std::uint64_t seed) {
        // Installing the scenario anew restarts its draws, so two calls with one seed can be
        // compared. Each call records 24 requests as a string, "." for a 200 and "x" for a fault.
        backend.setFaults(FaultScenario(seed).byChance("GET", "/items", 0.5, Fault::serverError()));
        std::string outcomes;
        for (int i = 0; i < 24; ++i)
            outcomes += send("GET", "/items").status == 200 ? '.' : 'x';
        return outcomes;
    };
    const std::string first = pattern(7);
    EXPECT_EQ(pattern(7), first);
    // With a chance of 0.5 both marks must occur; a rule that faulted everything or nothing would
    // also repeat itself and pass the comparison above.
    EXPECT_NE(first.find('x'), std::string::npos);
    EXPECT_NE(first.find('.'), std::string::npos);
    EXPECT_NE(pattern(8), first);

    backend.clearFaults();
    EXPECT_EQ(send("GET", "/items").status, 200);
}

// Cuts the connection partway through an upload and checks that the log still holds the request,
// with the number of body bytes that had come in by then.
TEST_F(FaultTest, aDroppedRequestIsLoggedWithWhatArrivedOfItsBody)
{
    backend.setFaults(FaultScenario().always("PUT", "/items/:id", Fault::dropMidRequest()));
    const QByteArray upload(200 * 1024, 'u');
    send("PUT", "/items/9", upload);
    const std::vector<RecordedRequest> seen = backend.requestsTo("PUT", "/items/9");
    ASSERT_FALSE(seen.empty());
    // The fault cuts at half the body: of 204800 bytes sent, 102400 are logged. The first entry is
    // used because the network layer may have sent the request again.
    EXPECT_EQ(seen.front().bodySize, std::uint64_t(upload.size() / 2));
}

// Checks the text form of a scenario: method, route, which requests, fault, with rules parted by
// ";" or a line break. "#1,3" picks numbers, "~0.25" a chance and "*" every request. The separator
// left at the end adds no rule, so the text gives 12.
TEST(FaultScenarioText, readsEveryFaultAndRefusesWhatItCannotRead)
{
    const FaultScenario scenario
        = FaultScenario::parse("PUT /api/v1/upload/:uploadId/:chunkIndex #1,3 503:SERVER_ERROR:20;"
                               "POST /api/v1/upload/init ~0.25 drop-after\n"
                               "GET /api/v1/upload/attempts/:attemptId * 429::7;"
                               "GET /a * drop; GET /a * drop-mid-request; GET /a * drop-mid-reply;"
                               "GET /a * slow-head:40000; GET /a * slow-body:50; GET /a * slow-read:60;"
                               "GET /a * bad-json; GET /a * bad-array; GET /a * 409:STALE_UPLOAD_SESSION; ",
            5);
    const std::vector<FaultScenario::Rule> &rules = scenario.rules();
    ASSERT_EQ(rules.size(), 12u);
    EXPECT_EQ(scenario.seed(), 5u);
    EXPECT_EQ(rules[0].method, "PUT");
    EXPECT_EQ(rules[0].route, "/api/v1/upload/:uploadId/:chunkIndex");
    EXPECT_EQ(rules[0].requestNumbers, (std::vector<int> { 1, 3 }));
    EXPECT_EQ(rules[0].fault.kind, Fault::Kind::Status);
    EXPECT_EQ(rules[0].fault.status, 503);
    EXPECT_EQ(rules[0].fault.retryAfterSeconds, 20);
    EXPECT_EQ(rules[1].chance, 0.25);
    EXPECT_EQ(rules[1].fault.kind, Fault::Kind::DropAfter);
    EXPECT_TRUE(rules[2].requestNumbers.empty());
    EXPECT_FALSE(rules[2].chance);
    // The text "429::7" leaves the code empty, and the parser fills in the usual one for that
    // status.
    EXPECT_EQ(rules[2].fault.code, "RATE_LIMITED");
    EXPECT_EQ(rules[2].fault.retryAfterSeconds, 7);
    const Fault::Kind kinds[] = { Fault::Kind::Drop, Fault::Kind::DropMidRequest, Fault::Kind::DropMidReply,
        Fault::Kind::SlowHead, Fault::Kind::SlowBody, Fault::Kind::SlowRead, Fault::Kind::BadBody, Fault::Kind::BadBody,
        Fault::Kind::Status };
    // The nine rules on "/a" start at index 3, after the three upload rules, and must keep the
    // order of the text. Both bad-body forms share one kind and differ in the body they send.
    for (std::size_t i = 0; i < std::size(kinds); ++i)
        EXPECT_EQ(rules[3 + i].fault.kind, kinds[i]) << i;
    EXPECT_EQ(rules[6].fault.pause, 40000ms);
    EXPECT_EQ(rules[10].fault.body, "[]");
    EXPECT_EQ(rules[11].fault.code, "STALE_UPLOAD_SESSION");
    EXPECT_FALSE(rules[11].fault.retryAfterSeconds);

    // Each text breaks one thing: no fault, an unknown fault, an unreadable number, a chance above
    // 1, a route without its slash, a slow fault without its time, a word too many, and a status
    // that isn't a number.
    for (const char *bad : { "GET /a", "GET /a * explode", "GET /a #x 503", "GET /a ~2 503", "GET a * 503",
             "GET /a * slow-head", "GET /a * 503 extra", "GET /a * 5o3" }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(FaultScenario::parse(bad), std::invalid_argument);
    }
}

} // namespace
} // namespace tavoni::fakebackend
