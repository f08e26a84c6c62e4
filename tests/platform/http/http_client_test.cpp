/*
 * Drives the HTTP client against a fake backend on loopback and checks requests, decoding, failure
 * kinds, limits, cancelling, streams and interceptors. A typical test registers a reply, sends a
 * request through a client whose base URL is that backend, and looks at the response or failure
 * and often at the backend's log of what arrived. The helpers turn asynchronous results into plain
 * values or caught failures. Time limits are tested either with short real limits or with a clock
 * moved by hand, where a slow machine could otherwise spoil the result.
 */
#include "platform/http/body_stream.h"
#include "platform/http/client.h"
#include "tests/doubles/manual_timers.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QTcpServer>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using tavoni::async::CancelToken;
using tavoni::fakebackend::FakeBackend;
using tavoni::fakebackend::Reply;
using tavoni::fakebackend::RouteOptions;
using tavoni::http::BodyStream;
using tavoni::http::Client;
using tavoni::http::ClientOptions;
using tavoni::http::ErrorStep;
using tavoni::http::Interceptor;
using tavoni::http::Request;
using tavoni::http::RequestFailure;
using tavoni::http::RequestStep;
using tavoni::http::Response;
using tavoni::http::ResponseKind;
using Kind = RequestFailure::Kind;
using tavoni::test::await;
using tavoni::time::Micros;

constexpr Micros shortLimit { 60'000 }; // tens of milliseconds: long enough for loopback, far shorter than the faults

// A plain path is placed under the client's base URL. A full URL goes to its own host and port,
// which the transport fault cases use to reach ports outside the backend.
Request get(const QString &path, ResponseKind kind = ResponseKind::Json)
{
    Request request;
    request.url = QUrl(path);
    request.options.responseKind = kind;
    return request;
}

RequestFailure failureOf(QCoro::Task<Response> task)
{
    try {
        await(std::move(task));
    } catch (const RequestFailure &failure) {
        return failure;
    }
    // A request that succeeds raises another exception type, which no caller here catches, so the
    // test fails instead of going on without a failure to check.
    throw std::logic_error("the request succeeded");
}

// Reads until next() gives no chunk, which marks the normal end. A failure in the middle of the
// stream leaves as an exception, and the chunks read so far are lost with it.
std::vector<QByteArray> readAll(BodyStream stream)
{
    std::vector<QByteArray> chunks;
    while (auto chunk = await(stream.next()))
        chunks.push_back(*chunk);
    return chunks;
}

// A loopback port whose accept queue is full: the kernel drops new connection attempts, so a connect never
// completes and only the connect time-out can end it.
class UnansweredPort
{
public:
    UnansweredPort()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        // The port stays 0 from the zeroed address, so the system picks a free one; getsockname
        // then reads it back into the same struct, which the fillers connect to.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 0);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
        // The fillers take up the little room that a backlog of 0 still leaves. They are
        // non-blocking because a connect that finds the queue full would otherwise hang the
        // constructor. Nothing accepts them, so the queue stays full.
        for (int &filler : m_fillers) {
            filler = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(filler, F_SETFL, O_NONBLOCK);
            ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
        }
    }
    // Closing the sockets ends the effect, so the object has to outlive the requests sent to its
    // port.
    ~UnansweredPort()
    {
        for (int filler : m_fillers)
            ::close(filler);
        ::close(m_listener);
    }
    int port = 0;

private:
    int m_listener = -1;
    int m_fillers[2] = { -1, -1 };
};

int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort(); // closed again when `server` goes
}

class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override { backend.start(); }

    Client client(ClientOptions options = {})
    {
        // Overwrites whatever base URL the options carried. A test that needs another one builds
        // its Client directly.
        options.baseUrl = QUrl(QString::fromStdString(backend.baseUrl()));
        return Client(options);
    }

    FakeBackend backend;
};

TEST_F(HttpClientTest, SendsWhatTheRequestSaysAndDecodesTheJsonAnswer)
{
    Reply reply = Reply::json(200, R"({"id":"t1","tags":["a","b"]})");
    reply.headers.emplace_back("X-Request-ID", "abc123");
    backend.on("POST", "/api/v1/tasks", reply);
    ClientOptions options;
    options.headers.add(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    // The request sets the same header in another case and with another value. Names are matched
    // without regard to case, so the request's value replaces the client's default.
    options.headers.add(QStringLiteral("X-Default"), QStringLiteral("from-client"));

    Request request;
    request.method = "POST";
    // %26 is an ampersand inside the cursor. Decoded on the way, it would split the query into a
    // different set of parameters, so the backend must receive it still encoded.
    request.url = QUrl(QStringLiteral("/api/v1/tasks?limit=50&cursor=a%26b"));
    request.headers.add(QStringLiteral("x-default"), QStringLiteral("from-request"));
    request.body = R"({"title":"강의"})";
    const Response response = await(client(options).send(request));

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body.toMap().value(QStringLiteral("id")).toString(), QStringLiteral("t1"));
    EXPECT_EQ(response.body.toMap().value(QStringLiteral("tags")).toStringList(), (QStringList { "a", "b" }));
    EXPECT_EQ(response.headers.value(u"x-request-id"), QStringLiteral("abc123"));
    EXPECT_EQ(response.headers.value(u"X-REQUEST-ID"), QStringLiteral("abc123"));

    const auto sent = backend.requestsTo("POST", "/api/v1/tasks");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query, "limit=50&cursor=a%26b");
    EXPECT_EQ(sent[0].body, R"({"title":"강의"})");
    EXPECT_EQ(sent[0].header("content-type"), "application/json");
    EXPECT_EQ(sent[0].header("X-Default"), "from-request");
}

TEST_F(HttpClientTest, TheBaseUrlPathIsKeptInFrontOfTheRequestPath)
{
    backend.on("GET", "/prefix/api/v1/me", Reply::json(200, "{}"));
    ClientOptions options;
    // The base ends in a slash and the request path begins with one, and they must join with a
    // single slash. Ordinary URL resolution would drop "/prefix", since an absolute path replaces
    // the base path.
    options.baseUrl = QUrl(QString::fromStdString(backend.baseUrl() + "/prefix/"));

    await(Client(options).send(get(QStringLiteral("/api/v1/me"))));

    EXPECT_EQ(backend.requestsTo("GET", "/prefix/api/v1/me").size(), 1u);
}

TEST_F(HttpClientTest, EachResponseKindDecodesTheBodyItsOwnWay)
{
    const struct
    {
        const char *name;
        // A std::string with an explicit length, since the bytes case begins with a NUL that would
        // end a C string at once.
        std::string body;
        ResponseKind kind;
        QVariant expected;
    } cases[] = {
        { "object", R"({"a":1})", ResponseKind::Json, QVariantMap { { "a", 1 } } },
        { "list", R"([1,"x"])", ResponseKind::Json, QVariantList { 1, "x" } },
        { "scalar", R"("plain")", ResponseKind::Json, QStringLiteral("plain") },
        { "empty", "", ResponseKind::Json, QVariant() },
        { "bytes", std::string("\x00\xff{", 3), ResponseKind::Bytes, QByteArray("\x00\xff{", 3) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass registers the same path again, and the newest reply is the one served.
        backend.on("GET", "/kind", Reply::json(200, c.body));
        const Response response = await(client().send(get(QStringLiteral("/kind"), c.kind)));
        EXPECT_EQ(response.body, c.expected);
    }
}

TEST_F(HttpClientTest, AnErrorStatusFailsAsABadResponseWithItsBodyAndHeaders)
{
    const struct
    {
        const char *name;
        Reply reply;
        int status;
        // A body that is not JSON is handed over as text, so the 502 still arrives as a bad
        // response and not as a decoding error.
        QVariant body;
        std::optional<QString> retryAfter;
    } cases[] = {
        { "server error", Reply::serverError(503), 503,
            QVariantMap { { "error", "SERVER_ERROR" }, { "message", "temporarily unavailable" } }, std::nullopt },
        { "rate limited", Reply::tooManyRequests(12), 429, QVariantMap { { "error", "RATE_LIMITED" } },
            QStringLiteral("12") },
        { "not JSON", Reply::json(502, "<html>bad gateway</html>"), 502, QStringLiteral("<html>bad gateway</html>"),
            std::nullopt },
        { "bad request", Reply::json(400, R"({"error":"INVALID"})"), 400, QVariantMap { { "error", "INVALID" } },
            std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        backend.on("GET", "/fails", c.reply);
        // The query carries a value that must not turn up in the failure's text, which is likely
        // to be logged.
        const RequestFailure failure = failureOf(client().send(get(QStringLiteral("/fails?token=secret-in-query"))));
        EXPECT_EQ(failure.kind(), Kind::BadResponse);
        EXPECT_EQ(failure.status(), c.status);
        EXPECT_EQ(failure.body(), c.body);
        EXPECT_EQ(failure.headers().value(u"retry-after"), c.retryAfter);
        EXPECT_FALSE(failure.toString().contains(QStringLiteral("secret")));
    }
}

TEST_F(HttpClientTest, ASuccessWhoseBodyIsNotJsonIsNotTakenForASuccess)
{
    backend.on("GET", "/broken", Reply::malformedJson());

    const RequestFailure failure = failureOf(client().send(get(QStringLiteral("/broken"))));

    // The status stays available, though the kind says that no usable answer came: a 200 alone is
    // not enough.
    EXPECT_EQ(failure.kind(), Kind::Unknown);
    EXPECT_EQ(failure.status(), 200);
}

TEST_F(HttpClientTest, EachTransportFaultFailsWithItsOwnKind)
{
    // Declared outside the loop so that its queue is still full when its case runs.
    UnansweredPort unanswered;
    Reply slow = Reply::json(200, "{}");
    // Five seconds against a limit of 60 milliseconds, so the client gives up long before the
    // answer would come.
    slow.delay = 5s;
    backend.on("GET", "/slow", slow);
    backend.on("PUT", "/upload", Reply::json(200, "{}"), RouteOptions { .readBodyAfter = 5s });
    Reply dropped = Reply::json(200, std::string(100'000, ' ') + "{}");
    // The body is cut short after the head has arrived, so the failure has to come from the
    // missing rest.
    dropped.dropMidBody = true;
    backend.on("GET", "/dropped", dropped);

    const auto url = [](int port, const char *path) {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path)));
    };
    Request upload = get(QStringLiteral("/upload"));
    upload.method = "PUT";
    upload.body = QByteArray(64 * 1024 * 1024, 'x'); // more than the socket buffers hold, so sending must stall

    const struct
    {
        const char *name;
        Request request;
        Kind kind;
    } cases[] = {
        { "nothing listens", get(url(closedPort(), "/").toString()), Kind::ConnectionError },
        { "the connection is never accepted", get(url(unanswered.port, "/").toString()), Kind::ConnectionTimeout },
        { "the server does not read the body", upload, Kind::SendTimeout },
        // Connected at once but answered late: a receive time-out, not a connection time-out.
        { "the answer is late", get(QStringLiteral("/slow")), Kind::ReceiveTimeout },
        { "the connection drops mid-body", get(QStringLiteral("/dropped")), Kind::ConnectionError },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Request request = c.request;
        // All three limits have the same length, so the reported kind has to come from the phase
        // the request was stuck in, not from which limit is the shortest.
        request.options.connectTimeout = shortLimit;
        request.options.sendTimeout = shortLimit;
        request.options.receiveTimeout = shortLimit;
        EXPECT_EQ(failureOf(client().send(request)).kind(), c.kind);
    }
}

// A body that trickles in keeps every pause short, so only the deadline can end it; a streamed answer has none.
TEST_F(HttpClientTest, AnAnswerThatTricklesFailsAtItsDeadlineWhileAStreamRunsOn)
{
    // From here on the client's limits follow this clock, which moves only through advance(). The
    // backend's pauses still run in real time.
    tavoni::async::ManualTime time;
    backend.on("GET", "/trickle", Reply::trickle(Reply::json(200, std::string(600, ' ') + "{}"), 1s));
    const struct
    {
        const char *name;
        ResponseKind kind;
    } cases[] = { { "json", ResponseKind::Json }, { "bytes", ResponseKind::Bytes } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second pass would find the first pass's request in the log and stop
        // waiting before its own had arrived.
        backend.clearLog();
        Request request = get(QStringLiteral("/trickle"), c.kind);
        // Twice the deadline, so a pause limit cannot be what ends the request.
        request.options.receiveTimeout = 30s;
        request.options.deadline = 15s;
        // As a future the request runs on while the test moves the clock; awaiting it here would
        // block before the deadline could be reached.
        const auto pending = tavoni::async::toFuture(client().send(request));
        ASSERT_TRUE(tavoni::test::spinUntil([&] { return !backend.requestsTo("GET", "/trickle").empty(); }));
        tavoni::test::spinUntil([] { return false; }, 200ms); // the head and the first byte come in

        // Stops at 14.999 s, where the request must still be running. The next millisecond reaches
        // the 15 s deadline exactly and ends it, so the limit is neither early nor late.
        time.advance(15s - 1ms);
        tavoni::test::drainEvents();
        EXPECT_FALSE(pending.isFinished());
        time.advance(1ms);
        ASSERT_TRUE(tavoni::test::spinUntil([&] { return pending.isFinished(); }, 2s));
        try {
            pending.result();
            ADD_FAILURE() << "the trickling answer was taken";
        } catch (const RequestFailure &failure) {
            // Named after the phase it cut short: receiving here, unless a busy machine had not let the head in yet.
            EXPECT_TRUE(failure.kind() == Kind::ReceiveTimeout || failure.kind() == Kind::ConnectionTimeout);
            // The kinds are shared with the ordinary time-outs, so only the message tells that the
            // deadline was the cause.
            EXPECT_TRUE(failure.message().contains(QStringLiteral("deadline"))) << failure.toString().toStdString();
        }
    }

    Request streamed = get(QStringLiteral("/trickle"), ResponseKind::Stream);
    streamed.options.receiveTimeout = 30s;
    streamed.options.deadline = 15s;
    BodyStream stream = *tavoni::http::bodyStreamOf(await(client().send(streamed)).body);
    // At 20 s the 15 s deadline has passed, but the 30 s pause limit has not. Chunks that still
    // arrive show that the deadline does not apply to a stream.
    time.advance(20s); // past the deadline, within the pause limit
    for (int i = 0; i < 2; ++i) {
        const std::optional<QByteArray> chunk = await(stream.next());
        ASSERT_TRUE(chunk);
        EXPECT_TRUE(chunk->trimmed().isEmpty()); // spaces only: the head of the trickled body
    }
}

// 50 MB where at most 16 MiB of JSON is taken: announced or not, the client stops reading near the cap, so the
// server gets to send only a part of it.
TEST_F(HttpClientTest, AnAnswerPastItsByteCapFailsAsTooLargeAndIsNotReadToTheEnd)
{
    constexpr std::size_t huge = 50'000'000;
    const struct
    {
        const char *name;
        Reply reply;
        std::uint64_t mostSent;
    } cases[] = {
        // Refused on its head: nothing of the body is wanted.
        { "length announced", Reply::largeJson(huge, true), 16 * 1024 * 1024 },
        // Refused while it comes in: the cap plus what the socket buffers held.
        { "chunked", Reply::largeJson(huge, false), 32 * 1024 * 1024 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Reply reply = c.reply;
        // A new counter for each case. The registered reply shares it, so the test can read
        // through its own copy how much the server sent.
        reply.bodyBytesSent = std::make_shared<std::atomic<std::uint64_t>>(0);
        backend.on("GET", "/huge", reply);

        const RequestFailure failure = failureOf(client().send(get(QStringLiteral("/huge"))));

        EXPECT_EQ(failure.kind(), Kind::ResponseTooLarge);
        EXPECT_FALSE(failure.hasResponse());
        tavoni::test::spinUntil([] { return false; }, 100ms); // the server notices the closed connection
        // Both bounds lie below the full 50,000,000 bytes (32 MiB is 33,554,432), so a client that
        // read to the end would fail either case.
        EXPECT_LT(reply.bodyBytesSent->load(), c.mostSent);
    }
}

TEST_F(HttpClientTest, EachResponseKindHasItsByteCapAndACallerMayNameAnother)
{
    using tavoni::http::effectiveMaxResponseBytes;
    using tavoni::http::RequestOptions;
    constexpr qint64 mib = 1024 * 1024;
    const auto capOf = [](ResponseKind kind, std::optional<qint64> named) {
        RequestOptions options;
        options.responseKind = kind;
        options.maxResponseBytes = named;
        return effectiveMaxResponseBytes(options);
    };
    EXPECT_EQ(capOf(ResponseKind::Json, std::nullopt), 16 * mib);
    // For JSON a caller can lower the cap but not raise it: 1024 MiB is brought back to 16 MiB,
    // while 1000 bytes stands. For bytes, 256 MiB is only the default, and a larger number is
    // taken as given.
    EXPECT_EQ(capOf(ResponseKind::Json, 1024 * mib), 16 * mib);
    EXPECT_EQ(capOf(ResponseKind::Json, 1000), 1000);
    EXPECT_EQ(capOf(ResponseKind::Bytes, std::nullopt), 256 * mib);
    EXPECT_EQ(capOf(ResponseKind::Bytes, 1024 * mib), 1024 * mib);
    EXPECT_EQ(capOf(ResponseKind::Stream, 4096), 4096);

    // Exactly the cap is taken, one byte more is not, whether the length is announced or the body is chunked.
    for (const bool announced : { true, false }) {
        SCOPED_TRACE(announced ? "announced" : "chunked");
        Request request = get(QStringLiteral("/sized"), ResponseKind::Bytes);
        request.options.maxResponseBytes = 1000;
        // The number is the size of the whole body, so 1000 lands exactly on the cap and 1001 is
        // the smallest body that goes over it.
        backend.on("GET", "/sized", Reply::largeJson(1000, announced));
        EXPECT_EQ(await(client().send(request)).body.toByteArray().size(), 1000);
        backend.on("GET", "/sized", Reply::largeJson(1001, announced));
        EXPECT_EQ(failureOf(client().send(request)).kind(), Kind::ResponseTooLarge);
    }
    // A body of exactly the default JSON cap. The wrapping {"pad":""} takes 10 bytes, so the text
    // inside is 16 MiB less 10.
    backend.on("GET", "/sized", Reply::largeJson(16 * mib, false));
    EXPECT_EQ(
        await(client().send(get(QStringLiteral("/sized")))).body.toMap().value("pad").toString().size(), 16 * mib - 10);
}

TEST_F(HttpClientTest, AStreamPastItsByteCapEndsWithTooLargeAfterTheChunksWithinIt)
{
    // The first chunk brings the total to 60 and fits under the cap of 100. The second would make
    // it 120, so the reader gets the first one whole and then the failure.
    backend.on("GET", "/events", Reply::stream({ std::string(60, 'a'), std::string(60, 'b') }, 20ms));
    Request request = get(QStringLiteral("/events"), ResponseKind::Stream);
    request.options.maxResponseBytes = 100;

    BodyStream stream = *tavoni::http::bodyStreamOf(await(client().send(request)).body);

    EXPECT_EQ(await(stream.next()), QByteArray(60, 'a'));
    try {
        await(stream.next());
        FAIL() << "the stream went past its cap";
    } catch (const RequestFailure &failure) {
        EXPECT_EQ(failure.kind(), Kind::ResponseTooLarge);
    }
}

TEST_F(HttpClientTest, ACancelledRequestFailsWithTheTokensReason)
{
    backend.on("GET", "/hang", Reply::stream({ "first", "never" }, 30s));
    CancelToken before;
    // Cancelled before sending, so the request has to fail without reaching the network, which the
    // empty log below confirms.
    before.cancel(QStringLiteral("the account signed out"));
    Request early = get(QStringLiteral("/early"));
    early.cancelToken = before;

    const RequestFailure notSent = failureOf(client().send(early));
    EXPECT_EQ(notSent.kind(), Kind::Cancelled);
    EXPECT_EQ(notSent.message(), QStringLiteral("the account signed out"));
    EXPECT_TRUE(backend.requestsTo("GET", "/early").empty());

    CancelToken during;
    // As bytes, the request completes only with the whole body. The second chunk is 30 s away, so
    // it is still pending when the cancel comes.
    Request late = get(QStringLiteral("/hang"), ResponseKind::Bytes);
    late.cancelToken = during;
    auto pending = client().send(late);
    // Once the backend has logged the request, the cancel is sure to hit one that is under way.
    // The token kept here shares its state with the copy in the request.
    ASSERT_TRUE(tavoni::test::spinUntil([&] { return !backend.requestsTo("GET", "/hang").empty(); }));
    during.cancel(QStringLiteral("the screen closed"));

    const RequestFailure cut = failureOf(std::move(pending));
    EXPECT_EQ(cut.kind(), Kind::Cancelled);
    EXPECT_EQ(cut.message(), QStringLiteral("the screen closed"));
}

TEST_F(HttpClientTest, StreamedChunksArriveInOrderAndTheStreamEnds)
{
    backend.on("GET", "/events", Reply::stream({ "data: 1\n\n", "data: 2\n\n", "data: 3\n\n" }, 20ms));

    const Response response = await(client().send(get(QStringLiteral("/events"), ResponseKind::Stream)));
    const auto stream = tavoni::http::bodyStreamOf(response.body);
    ASSERT_TRUE(stream);
    QByteArray joined;
    // Only the joined bytes are compared, because the transport may split or merge what the server
    // wrote as separate chunks.
    for (const QByteArray &chunk : readAll(*stream))
        joined += chunk;

    EXPECT_EQ(response.headers.value(u"content-type"), QStringLiteral("text/event-stream"));
    EXPECT_EQ(joined, "data: 1\n\ndata: 2\n\ndata: 3\n\n");
}

TEST_F(HttpClientTest, AChunkIsHandedOverWhileTheRestOfTheBodyIsPendingAndCancelCutsItShort)
{
    backend.on("GET", "/events", Reply::stream({ "data: first\n\n", "data: much later\n\n" }, 30s));
    CancelToken token;
    Request request = get(QStringLiteral("/events"), ResponseKind::Stream);
    request.cancelToken = token;

    const Response response = await(client().send(request));
    BodyStream stream = *tavoni::http::bodyStreamOf(response.body);
    // Arrives although the next chunk is 30 s away, so chunks are not held back until the body is
    // complete.
    EXPECT_EQ(await(stream.next()), QByteArray("data: first\n\n"));
    // The response was delivered long before, yet the request's token still governs the stream
    // that came with it.
    token.cancel(QStringLiteral("left the chat"));

    try {
        await(stream.next());
        FAIL() << "the stream went on after the cancel";
    } catch (const RequestFailure &failure) {
        EXPECT_EQ(failure.kind(), Kind::Cancelled);
        EXPECT_EQ(failure.message(), QStringLiteral("left the chat"));
    }
}

TEST_F(HttpClientTest, AStreamThatFallsSilentFailsWithAReceiveTimeoutAfterItsEarlierChunks)
{
    // On hand-moved time: a busy machine must not let the limit pass before the first chunk is in.
    tavoni::async::ManualTime time;
    backend.on("GET", "/events", Reply::stream({ "data: first\n\n", "data: much later\n\n" }, 30s));
    Request request = get(QStringLiteral("/events"), ResponseKind::Stream);
    request.options.receiveTimeout = 5s;

    BodyStream stream = *tavoni::http::bodyStreamOf(await(client().send(request)).body);

    EXPECT_EQ(await(stream.next()), QByteArray("data: first\n\n"));
    // Moves the clock by exactly the limit, and only after the first chunk has been read, so the
    // silence being measured is the one that follows it.
    time.advance(5s);
    try {
        await(stream.next());
        FAIL() << "the stream ended normally";
    } catch (const RequestFailure &failure) {
        EXPECT_EQ(failure.kind(), Kind::ReceiveTimeout);
    }
}

TEST_F(HttpClientTest, AnErrorAnswerToAStreamedRequestCarriesItsBodyAsAStream)
{
    backend.on("POST", "/chat", Reply::json(426, R"({"error":"APP_UPDATE_REQUIRED"})"));
    Request request = get(QStringLiteral("/chat"), ResponseKind::Stream);
    request.method = "POST";

    const RequestFailure failure = failureOf(client().send(request));
    // The failure carries the stream in its body, and it can still be read after the request has
    // failed. The error's JSON is not decoded for the caller.
    const auto stream = tavoni::http::bodyStreamOf(failure.body());

    EXPECT_EQ(failure.kind(), Kind::BadResponse);
    EXPECT_EQ(failure.status(), 426);
    ASSERT_TRUE(stream);
    QByteArray joined;
    for (const QByteArray &chunk : readAll(*stream))
        joined += chunk;
    EXPECT_EQ(joined, R"({"error":"APP_UPDATE_REQUIRED"})");
}

// Retries a 503 once, marking the resend in its extras and its headers; the resend runs the whole chain again.
class RetryOnce : public Interceptor
{
public:
    explicit RetryOnce(Client client)
        : m_client(std::move(client))
    {
    }
    QCoro::Task<RequestStep> onRequest(Request request) override
    {
        // Replaces the header instead of adding a second one. The extras travel with the request,
        // so the resend passes this step with the mark already set.
        request.headers.set(QStringLiteral("X-Attempt"), request.extras.value("retried").toBool() ? "2" : "1");
        co_return RequestStep::next(std::move(request));
    }
    QCoro::Task<ErrorStep> onError(Request request, RequestFailure failure) override
    {
        // The resend goes through this same step, so without the mark a server that keeps
        // answering 503 would be asked again without end.
        if (failure.status() != 503 || request.extras.value("retried").toBool())
            co_return ErrorStep::next(std::move(failure));
        request.extras.insert("retried", true);
        try {
            // Resolving gives the caller the resend's response as if the first try had succeeded.
            // If the resend fails, the exception is caught below, and the second failure takes the
            // place of the first.
            co_return ErrorStep::resolve(co_await m_client.send(request));
        } catch (const RequestFailure &second) {
            co_return ErrorStep::next(second);
        }
    }

private:
    Client m_client;
};

// Records which error steps ran, to show where the chain stopped.
class Witness : public Interceptor
{
public:
    QCoro::Task<ErrorStep> onError(Request, RequestFailure failure) override
    {
        sawError = true;
        co_return ErrorStep::next(std::move(failure));
    }
    bool sawError = false;
};

TEST_F(HttpClientTest, AnErrorStepRetriesOnceAfterA503ThroughTheWholeChain)
{
    backend.onSequence("GET", "/flaky", { Reply::serverError(503), Reply::json(200, R"({"ok":true})") });
    Client chained = client();
    // The copy is taken before the interceptor is added, yet the resend sent through it passes
    // onRequest again and carries X-Attempt 2. Copies of a Client therefore share one chain.
    chained.addInterceptor(std::make_shared<RetryOnce>(chained));
    auto witness = std::make_shared<Witness>();
    chained.addInterceptor(witness);

    const Response response = await(chained.send(get(QStringLiteral("/flaky"))));

    EXPECT_EQ(response.body.toMap().value("ok"), true);
    const auto sent = backend.requestsTo("GET", "/flaky");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].header("x-attempt"), "1");
    EXPECT_EQ(sent[1].header("x-attempt"), "2");
    // The retry's resolve ended the first failure's error steps; the later interceptor saw it only on the resend's
    // way, where the resend succeeded.
    EXPECT_FALSE(witness->sawError);
}

TEST_F(HttpClientTest, ARetryThatFailsAgainHandsTheCallerTheSecondFailure)
{
    // The 503 triggers the resend. The 500 that answers it is not retried and comes back through
    // the interceptor's catch, so exactly two requests are logged.
    backend.onSequence("GET", "/down", { Reply::serverError(503), Reply::serverError(500) });
    Client chained = client();
    chained.addInterceptor(std::make_shared<RetryOnce>(chained));

    const RequestFailure failure = failureOf(chained.send(get(QStringLiteral("/down"))));

    EXPECT_EQ(failure.status(), 500);
    EXPECT_EQ(backend.requestsTo("GET", "/down").size(), 2u);
}

// Ends the request in its request step, with a failure of its own choosing.
class Refuse : public Interceptor
{
public:
    QCoro::Task<RequestStep> onRequest(Request) override
    {
        co_return RequestStep::reject(RequestFailure(Kind::Cancelled, QStringLiteral("stale account")));
    }
};

TEST_F(HttpClientTest, ARequestStepThatRejectsEndsTheRequestUnsentAndSkipsTheErrorSteps)
{
    Client chained = client();
    auto witness = std::make_shared<Witness>();
    // Added ahead of the refusing interceptor, so the request has already passed it when the
    // refusal comes. Its error step must still not run.
    chained.addInterceptor(witness);
    chained.addInterceptor(std::make_shared<Refuse>());

    const RequestFailure failure = failureOf(chained.send(get(QStringLiteral("/anything"))));

    EXPECT_EQ(failure.kind(), Kind::Cancelled);
    EXPECT_EQ(failure.message(), QStringLiteral("stale account"));
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_FALSE(witness->sawError);
}

TEST_F(HttpClientTest, APathFromSegmentsKeepsEachSegmentWhole)
{
    const struct
    {
        QString segment;
        std::string sent;
    } cases[] = {
        { QStringLiteral("a/b"), "/items/a%2Fb" },
        { QStringLiteral("../user"), "/items/..%2Fuser" },
        { QStringLiteral("x?y#z"), "/items/x%3Fy%23z" },
        { QStringLiteral("%2e%2e"), "/items/%252e%252e" },
        { QStringLiteral("강의 1"), "/items/%EA%B0%95%EC%9D%98%201" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sent);
        // A percent sign in the segment is itself encoded, so "%2e%2e" is sent as "%252e%252e" and
        // cannot turn into ".." when the server decodes it once.
        backend.on("GET", c.sent, Reply::json(200, "{}"));
        await(client().send(get(tavoni::http::pathFromSegments({ QStringLiteral("items"), c.segment }))));
        EXPECT_EQ(backend.requestsTo("GET", c.sent).size(), 1u);
    }
    // Encoding cannot help these. Dots are unreserved characters, so "." and ".." would still be
    // read as steps in the path, and an empty segment would name the parent collection.
    for (const QString &refused : { QString(), QStringLiteral("."), QStringLiteral("..") })
        EXPECT_THROW(tavoni::http::pathFromSegments({ QStringLiteral("items"), refused }), std::invalid_argument);
}

} // namespace
