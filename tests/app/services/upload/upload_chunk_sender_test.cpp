/*
 * Sends chunk PUTs through http::Client to a fake backend on loopback and checks how each exchange
 * ends. A request uses UploadChunkSender when that is set as its transport, and the client's own
 * network manager otherwise, so the same faults can be run through both and compared. send folds
 * an answer or a RequestFailure into one Seen value. The later tests look at the bytes and
 * connections on the wire, at cancelling, and at destroying a sender that still holds requests.
 */
#include "app/services/upload/upload_chunk_sender.h"

#include "platform/async/future.h"
#include "platform/http/client.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QNetworkAccessManager>

#include <atomic>
#include <memory>
#include <set>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using fakebackend::Fault;
using fakebackend::FaultScenario;
using fakebackend::RecordedRequest;
using fakebackend::Reply;
using Kind = http::RequestFailure::Kind;

/// What the caller made of one exchange.
struct Seen
{
    std::optional<Kind> failure; // none: a 2xx answer
    // Stays 0 when the failure carries no status. A body that is not JSON still reports its 200.
    int status = 0;
    QVariant body;
    QString message;
};

// Chunk bodies through the backend client against the fake on loopback, put on the wire by the sender or, for
// comparison, by the client's own network manager.
class UploadChunkSenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend.on("PUT", "/upload/:id/:index", [this](const RecordedRequest &request) {
            // Counts runs of this handler, apart from the backend's own log, so a request that
            // arrived but was met with a fault can be told from one that was applied.
            ++handled;
            return Reply::json(200, R"({"chunk_index":)" + request.params.at("index") + "}");
        });
        backend.start();
        // Built after the backend has started, because the base URL is taken from it.
        client = std::make_unique<http::Client>(
            http::ClientOptions { .baseUrl = QUrl(QString::fromStdString(backend.baseUrl())) });
    }

    void TearDown() override
    {
        // The sender and the cached connections of the network manager go first, so that no kept
        // connection is still open to the backend when it stops.
        sender.reset();
        http::threadNetworkManager().clearConnectionCache();
        backend.stop();
    }

    http::Request chunk(QByteArray body, http::RequestOptions options = {}, const char *path = "/upload/up_1/0")
    {
        http::Request request;
        request.method = "PUT";
        request.url = QUrl(QString::fromLatin1(path));
        request.body = std::move(body);
        request.options = std::move(options);
        request.headers.set("Content-Type", "application/octet-stream");
        return request;
    }

    // The request is taken by value, so setting the transport does not touch the caller's copy. A
    // failure is returned and not thrown, which lets the tables compare it like an answer.
    Seen send(http::Request request, bool throughSender)
    {
        if (throughSender)
            request.transport = sender;
        try {
            const http::Response response = test::await(client->send(request));
            return { std::nullopt, response.status, response.body, {} };
        } catch (const http::RequestFailure &failure) {
            return { failure.kind(), failure.status(), failure.body(), failure.message() };
        }
    }

    fakebackend::FakeBackend backend;
    std::unique_ptr<http::Client> client;
    std::shared_ptr<UploadChunkSender> sender = std::make_shared<UploadChunkSender>();
    std::atomic<int> handled { 0 };
};

TEST_F(UploadChunkSenderTest, eachEventOnTheWireEndsAsTheNetworkManagerEndsIt)
{
    const QByteArray small(256 * 1024, 'u');
    // Larger than what the loopback connection buffers, so a server that does not read stalls the sender.
    const QByteArray large(16 * 1024 * 1024, 'u');
    // 300 ms is well below the pauses of the faults it is paired with, 2 s before the head and 1 s
    // in the body, so the time-out comes first.
    const http::RequestOptions quick { .receiveTimeout = 300ms };
    const http::RequestOptions impatient { .sendTimeout = 300ms };
    // The handler's answer {"chunk_index":0} has 17 bytes, so a cap of 8 is exceeded by an
    // otherwise good reply.
    const http::RequestOptions tinyAnswers { .maxResponseBytes = 8 };
    struct Case
    {
        const char *name;
        FaultScenario faults;
        http::RequestOptions options;
        std::optional<Kind> failure;
        int status;
        // Sends the server saw, and how many of them it handled.
        int seen;
        // A chunk can be applied twice: when the connection closes after the handler ran but
        // before the answer, the resend runs it again, giving 2 seen and 2 applied. The server has
        // to accept the same chunk index more than once.
        int applied;
        // A connection closed before any answer: the sender sends the request once more on a new connection, so
        // such a drop alone never fails a chunk. Qt's layer does the same or not depending on the socket's timing,
        // so the comparison leaves these cases out.
        bool resent = false;
    };
    // This one hits the resend as well, so the chunk fails; the next one hits only the first send
    // and lets the resend through.
    const auto always = [](Fault fault) { return FaultScenario().always("PUT", "/upload/:id/:index", fault); };
    const auto first = [](Fault fault) { return FaultScenario().at("PUT", "/upload/:id/:index", { 1 }, fault); };
    const Case cases[] = {
        { "answered", FaultScenario(), {}, std::nullopt, 200, 1, 1 },
        { "closed before an answer", always(Fault::drop()), {}, Kind::ConnectionError, 0, 2, 0, true },
        { "closed before an answer once", first(Fault::drop()), {}, std::nullopt, 200, 2, 1, true },
        { "applied, then closed before an answer once", first(Fault::dropAfter()), {}, std::nullopt, 200, 2, 2, true },
        { "closed while the body goes out", always(Fault::dropMidRequest()), {}, Kind::ConnectionError, 0, 2, 0, true },
        { "closed within the answer", always(Fault::dropMidReply()), {}, Kind::ConnectionError, 0, 1, 1 },
        { "no head within the receive time-out", always(Fault::slowHead(2s)), quick, Kind::ReceiveTimeout, 0, 1, 1 },
        { "an answer that trickles", always(Fault::slowBody(1s)), quick, Kind::ReceiveTimeout, 0, 1, 1 },
        { "a server that does not read", always(Fault::slowRead(3s)), impatient, Kind::SendTimeout, 0, 0, 0 },
        { "server error", always(Fault::serverError(502)), {}, Kind::BadResponse, 502, 1, 0 },
        { "too many requests", always(Fault::tooManyRequests(20)), {}, Kind::BadResponse, 429, 1, 0 },
        { "no JSON", always(Fault::badBody()), {}, Kind::Unknown, 200, 1, 0 },
        { "an answer past its cap", FaultScenario(), tinyAnswers, Kind::ResponseTooLarge, 0, 1, 1 },
    };
    for (const Case &c : cases) {
        for (const bool throughSender : { false, true }) {
            if (c.resent && !throughSender)
                continue;
            SCOPED_TRACE(std::string(c.name) + (throughSender ? ", sender" : ", network manager"));
            backend.setFaults(c.faults);
            // The log and the counter are emptied for each run, since both transports use the same
            // path and their requests would add up.
            backend.clearLog();
            handled = 0;
            const Seen seen = send(chunk(c.failure == Kind::SendTimeout ? large : small, c.options), throughSender);
            EXPECT_EQ(seen.failure, c.failure) << seen.message.toStdString();
            EXPECT_EQ(seen.status, c.status);
            if (c.status == 502)
                EXPECT_EQ(seen.body.toMap().value("error"), "SERVER_ERROR");
            // A server that never read the body may still log the request once its pause is over.
            if (c.failure != Kind::SendTimeout) {
                EXPECT_EQ(int(backend.requestsTo("PUT", "/upload/up_1/0").size()), c.seen);
                EXPECT_EQ(handled, c.applied);
            }
        }
    }
}

// Sends three chunks one after the other, then compares what the server recorded with what was
// handed in.
TEST_F(UploadChunkSenderTest, chunksGoOutWhole_WithTheirHeaders_OverOneKeptConnection_ReportingEachStep)
{
    QList<QByteArray> bodies;
    for (const char fill : { 'a', 'b', 'c' })
        bodies.append(QByteArray(1'514'240, fill));
    // Five is more than the three chunks sent, so the server gives no cause to open a second
    // connection.
    backend.setRequestsPerConnection(5);
    QList<std::pair<qint64, qint64>> progress;
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        // The first chunk carries a query, which must arrive apart from the path. The other two go
        // to index 1, so the echoed indexes are 0, 1 and 1.
        http::Request request = chunk(bodies[i], {}, i == 0 ? "/upload/up_1/0?session_generation=3" : "/upload/up_1/1");
        request.headers.set("X-Chunk-SHA256",
            QString::fromLatin1(QCryptographicHash::hash(bodies[i], QCryptographicHash::Sha256).toHex()));
        if (i == 0)
            request.options.uploadProgress = [&](qint64 sent, qint64 total) { progress.append({ sent, total }); };
        const Seen seen = send(request, true);
        ASSERT_EQ(seen.failure, std::nullopt) << seen.message.toStdString();
        EXPECT_EQ(seen.body.toMap().value("chunk_index"), i == 0 ? 0 : 1);
    }

    const std::vector<RecordedRequest> puts = backend.requests();
    ASSERT_EQ(puts.size(), 3u);
    std::set<std::string> ports;
    for (std::size_t i = 0; i < puts.size(); ++i) {
        EXPECT_EQ(puts[i].body, bodies[qsizetype(i)].toStdString());
        EXPECT_EQ(puts[i].header("Content-Type"), "application/octet-stream");
        EXPECT_EQ(puts[i].header("Content-Length"), "1514240");
        // The header was computed from the bytes before sending and is compared with the hash of
        // the body as the server recorded it.
        EXPECT_EQ(puts[i].header("X-Chunk-SHA256"), puts[i].bodySha256);
        // A new connection would normally come from another local port, so a set with one entry
        // stands for one connection.
        ports.insert(puts[i].header("REMOTE_PORT").value_or(""));
    }
    EXPECT_EQ(puts[0].query, "session_generation=3");
    EXPECT_EQ(ports.size(), 1u) << "each chunk opened a connection of its own";

    ASSERT_FALSE(progress.isEmpty());
    const std::pair<qint64, qint64> whole { 1'514'240, 1'514'240 };
    EXPECT_EQ(progress.constLast(), whole);
    // Strictly rising: no step may be reported twice or go backwards, and the last one is the
    // whole body.
    for (qsizetype i = 1; i < progress.size(); ++i)
        EXPECT_LT(progress[i - 1].first, progress[i].first);
}

TEST_F(UploadChunkSenderTest, aCancelEndsTheChunkOnTheWireAndTheNextOneGoesThrough)
{
    // Only the first request is slowed, so the second can show that the sender still works after a
    // cancel.
    backend.setFaults(FaultScenario().at("PUT", "/upload/:id/:index", { 1 }, Fault::slowRead(20s)));
    async::CancelToken cancel;
    http::Request stalled = chunk(QByteArray(16 * 1024 * 1024, 's'));
    stalled.cancelToken = cancel;
    // Cancels from inside the progress callback, so some bytes are already reported as sent while
    // the rest of the 16 MiB is still held up by the server.
    stalled.options.uploadProgress = [cancel](qint64, qint64) { cancel.cancel(QStringLiteral("user")); };
    const Seen seen = send(stalled, true);
    EXPECT_EQ(seen.failure, Kind::Cancelled);
    EXPECT_TRUE(seen.message.startsWith(QStringLiteral("user"))) << seen.message.toStdString();

    const Seen next = send(chunk("next"), true);
    EXPECT_EQ(next.failure, std::nullopt) << next.message.toStdString();
    // Only the second chunk reached the handler; the cancelled one was never applied.
    EXPECT_EQ(handled, 1);
}

// Two requests are given to one sender, and neither future may stay pending once it is destroyed.
TEST_F(UploadChunkSenderTest, aSenderThatGoesEndsWhatItHeldAsCancelled)
{
    backend.setFaults(FaultScenario().always("PUT", "/upload/:id/:index", Fault::slowRead(20s)));
    const http::Request stalled = client->prepare(chunk(QByteArray(16 * 1024 * 1024, 's')));
    // Given to the sender directly and not through request.transport, so the request holds no
    // share in the sender and the reset below really destroys it.
    const async::Future<http::Response> first = sender->send(stalled);
    const async::Future<http::Response> second = sender->send(stalled);
    sender.reset();

    for (const async::Future<http::Response> &answer : { first, second }) {
        // The end may be delivered through the event loop, so the test spins it before asking for
        // the result.
        ASSERT_TRUE(test::spinUntil([&] { return answer.isFinished(); }));
        try {
            answer.result();
            ADD_FAILURE() << "a request of a closed sender was answered";
        } catch (const http::RequestFailure &failure) {
            EXPECT_EQ(failure.kind(), Kind::Cancelled);
        }
    }
}

} // namespace
} // namespace tavoni
