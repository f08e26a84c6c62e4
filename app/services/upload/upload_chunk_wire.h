#pragma once

#include "platform/http/request_failure.h"
#include "platform/time/instant.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavoni {

/// One request as the wire thread sends it: plain copies made on the UI thread and only read afterwards, and the
/// flag that stops it.
struct ChunkExchange
{
    /// "scheme://host:port".
    std::string origin;
    std::string method;
    /// Path and query, percent-encoded as they go out.
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    QByteArray body;
    qint64 maxResponseBytes = 0;
    /// The request's own limits; zero or less for none. The UI thread's timers hold them; the wire's are a
    /// backstop a little behind them.
    time::Micros connectTimeout { 0 };
    time::Micros sendTimeout { 0 };
    time::Micros receiveTimeout { 0 };
    std::atomic<bool> stopped { false };
};

/// How an exchange ended on the wire: a transport failure, or the whole answer.
struct ChunkWireOutcome
{
    std::optional<http::RequestFailure::Kind> failure;
    QString message;
    int status = 0;
    QByteArray body;
    http::Headers headers;
};

/// What the wire tells about an exchange, in order, on its own thread.
struct ChunkWireEvents
{
    /// The connection stands and the body begins to go out.
    std::function<void()> started;
    /// Bytes of the body written so far, of all.
    std::function<void(qint64 sent, qint64 total)> progress;
    /// Told exactly once.
    std::function<void(ChunkWireOutcome outcome)> finished;
};

/// A worker thread that sends one exchange at a time over one kept-alive connection, reused while the next request
/// goes to the same origin and made again after any failure. A request whose connection closed before any answer
/// is sent once more on a new connection, as Qt's network layer does, so a reused connection the server had just
/// let go costs no failure. Every method may be called from the UI thread.
class ChunkWire
{
public:
    ChunkWire();
    /// Stops the exchange on the wire and joins the thread; every exchange not finished ends as cancelled.
    ~ChunkWire();
    ChunkWire(const ChunkWire &) = delete;
    ChunkWire &operator=(const ChunkWire &) = delete;

    /// Queues `exchange` behind those already queued.
    void submit(std::shared_ptr<ChunkExchange> exchange, ChunkWireEvents events);
    /// Stops `exchange`: it is not sent when its turn comes, and one on the wire has its connection cut.
    void stop(const std::shared_ptr<ChunkExchange> &exchange);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tavoni
