#include "app/services/upload/upload_chunk_wire.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tavoni {

namespace {

using WireKind = http::RequestFailure::Kind;

// Bytes written between two progress reports: often enough for the send time-out and a progress bar, rare
// enough that the reports cost nothing beside the bytes.
constexpr std::size_t progressStep = 256 * 1024;
// The wire's own limits trail the UI thread's by this much, so a time-out is always the UI thread's, with its
// kind; a request without a limit still ends some day.
constexpr std::chrono::seconds wireLimitMargin { 5 };
constexpr std::chrono::hours wireLimitWithoutLimit { 24 };

std::chrono::microseconds wireLimit(time::Micros limit)
{
    return limit.count() > 0 ? limit + wireLimitMargin : std::chrono::microseconds(wireLimitWithoutLimit);
}

ChunkWireOutcome failed(WireKind kind, const std::string &what)
{
    return ChunkWireOutcome { .failure = kind, .message = QString::fromStdString(what) };
}

// The kind Qt's network layer gives the same event: a connection that cannot be made or that breaks is a
// connection error, a refused handshake or certificate a bad certificate.
WireKind kindOf(httplib::Error error)
{
    switch (error) {
    case httplib::Error::Connection:
    case httplib::Error::BindIPAddress:
    case httplib::Error::Read:
    case httplib::Error::Write:
        return WireKind::ConnectionError;
    case httplib::Error::ConnectionTimeout:
        return WireKind::ConnectionTimeout;
    case httplib::Error::SSLConnection:
    case httplib::Error::SSLLoadingCerts:
    case httplib::Error::SSLServerVerification:
        return WireKind::BadCertificate;
    case httplib::Error::Canceled:
        return WireKind::Cancelled;
    default:
        return WireKind::Unknown;
    }
}

} // namespace

struct ChunkWire::Private
{
    struct Queued
    {
        std::shared_ptr<ChunkExchange> exchange;
        ChunkWireEvents events;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Queued> queue;
    bool closing = false;
    // Swapped and dropped by the wire thread under the mutex; stopped from the UI thread under it too, which is
    // the one thing the client allows while another thread sends through it.
    std::unique_ptr<httplib::Client> client;
    std::string clientOrigin;
    std::shared_ptr<ChunkExchange> onTheWire;
    std::thread thread;

    void run()
    {
        for (;;) {
            Queued next;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return closing || !queue.empty(); });
                if (closing)
                    break;
                next = std::move(queue.front());
                queue.pop_front();
                onTheWire = next.exchange;
            }
            ChunkWireOutcome outcome = send(*next.exchange, next.events);
            {
                std::lock_guard lock(mutex);
                onTheWire.reset();
            }
            next.events.finished(std::move(outcome));
        }
        std::deque<Queued> left;
        {
            std::lock_guard lock(mutex);
            left.swap(queue);
            client.reset();
        }
        for (Queued &queued : left)
            queued.events.finished(failed(WireKind::Cancelled, "the sender was closed"));
    }

    httplib::Client &clientFor(const std::string &origin)
    {
        if (!client || clientOrigin != origin) {
            auto made = std::make_unique<httplib::Client>(origin);
            made->set_keep_alive(true);
            made->set_follow_location(false);
            made->enable_server_certificate_verification(true);
            std::lock_guard lock(mutex);
            client = std::move(made);
            clientOrigin = origin;
        }
        return *client;
    }

    void dropClient()
    {
        std::lock_guard lock(mutex);
        client.reset();
    }

    ChunkWireOutcome send(ChunkExchange &exchange, const ChunkWireEvents &events)
    {
        for (int attempt = 1;; ++attempt) {
            if (exchange.stopped)
                return failed(WireKind::Cancelled, "cancelled");
            Trace trace;
            ChunkWireOutcome outcome = sendOnce(exchange, events, trace);
            if (!outcome.failure)
                return outcome;
            dropClient();
            if (trace.tooLarge)
                return failed(WireKind::ResponseTooLarge,
                    "the answer is larger than its cap of " + std::to_string(exchange.maxResponseBytes) + " bytes");
            if (exchange.stopped)
                return failed(WireKind::Cancelled, "cancelled");
            const bool closedBeforeAnswer = outcome.failure == WireKind::ConnectionError && !trace.answerBegan;
            if (!closedBeforeAnswer || attempt > 1)
                return outcome;
        }
    }

    // What became of one send beside its error.
    struct Trace
    {
        bool answerBegan = false;
        bool tooLarge = false;
        bool writeFailed = false;
    };

    ChunkWireOutcome sendOnce(ChunkExchange &exchange, const ChunkWireEvents &events, Trace &trace)
    {
        httplib::Client &wire = clientFor(exchange.origin);
        wire.set_connection_timeout(wireLimit(exchange.connectTimeout));
        wire.set_write_timeout(wireLimit(exchange.sendTimeout));
        wire.set_read_timeout(wireLimit(exchange.receiveTimeout));

        httplib::Request request;
        request.method = exchange.method;
        request.path = exchange.target;
        for (const auto &[name, value] : exchange.headers)
            request.headers.emplace(name, value);
        const qint64 total = exchange.body.size();
        const char *bytes = exchange.body.constData();
        if (total > 0) {
            request.content_length_ = std::size_t(total);
            request.content_provider_ = [&exchange, &events, &trace, bytes, total](
                                            std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                if (exchange.stopped)
                    return false;
                if (offset == 0)
                    events.started();
                const std::size_t piece = std::min(length, progressStep);
                if (!sink.write(bytes + offset, piece)) {
                    trace.writeFailed = true;
                    return false;
                }
                events.progress(qint64(offset + piece), total);
                return true;
            };
        } else {
            events.started();
        }
        const std::size_t cap = std::size_t(std::max<qint64>(exchange.maxResponseBytes, 0));
        request.response_handler = [&trace, cap](const httplib::Response &head) {
            trace.answerBegan = true;
            // An answer that announces more than the cap is refused before a byte of its body is taken.
            if (head.has_header("Content-Length") && head.get_header_value<std::uint64_t>("Content-Length") > cap)
                trace.tooLarge = true;
            return !trace.tooLarge;
        };
        std::string body;
        request.content_receiver
            = [&exchange, &body, &trace, cap](const char *data, std::size_t size, uint64_t, uint64_t) {
                  if (body.size() + size > cap) {
                      trace.tooLarge = true;
                      return false;
                  }
                  body.append(data, size);
                  return !exchange.stopped.load();
              };

        httplib::Response response;
        httplib::Error error = httplib::Error::Success;
        if (!wire.send(request, response, error)) {
            // A body the socket refused is a broken connection, though the client names it a cancel.
            if (trace.writeFailed && !exchange.stopped)
                error = httplib::Error::Write;
            return failed(kindOf(error), httplib::to_string(error));
        }
        ChunkWireOutcome outcome { .status = response.status, .body = QByteArray::fromStdString(body) };
        for (const auto &[name, value] : response.headers)
            outcome.headers.add(QString::fromStdString(name), QString::fromStdString(value));
        return outcome;
    }
};

ChunkWire::ChunkWire()
    : d(std::make_unique<Private>())
{
}

ChunkWire::~ChunkWire()
{
    {
        std::lock_guard lock(d->mutex);
        d->closing = true;
        if (d->onTheWire) {
            d->onTheWire->stopped = true;
            if (d->client)
                d->client->stop();
        }
    }
    d->wake.notify_all();
    if (d->thread.joinable())
        d->thread.join();
}

void ChunkWire::submit(std::shared_ptr<ChunkExchange> exchange, ChunkWireEvents events)
{
    // The thread starts with the first exchange: most runs send nothing.
    if (!d->thread.joinable())
        d->thread = std::thread([this] { d->run(); });
    {
        std::lock_guard lock(d->mutex);
        d->queue.push_back({ std::move(exchange), std::move(events) });
    }
    d->wake.notify_one();
}

void ChunkWire::stop(const std::shared_ptr<ChunkExchange> &exchange)
{
    std::lock_guard lock(d->mutex);
    exchange->stopped = true;
    if (d->onTheWire == exchange && d->client)
        d->client->stop();
}

} // namespace tavoni
