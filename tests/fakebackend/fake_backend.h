#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavoni::fakebackend {

using std::chrono::milliseconds;
using HeaderList = std::vector<std::pair<std::string, std::string>>;

/// One request as the server received it.
struct RecordedRequest
{
    std::string method;
    /// As sent, percent-encoding kept, so a test can see whether an id stayed one segment.
    std::string path;
    /// The raw query after "?", empty without one.
    std::string query;
    HeaderList headers;
    std::string body;
    /// What the ":name" segments of the answering route matched, raw, by name; empty in the log and for exact
    /// routes.
    std::map<std::string, std::string> params;

    /// The first value of a header, its name compared without regard to case.
    std::optional<std::string> header(const std::string &name) const;
};

/// An answer of a route, with the faults it should show on the wire.
struct Reply
{
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    HeaderList headers;
    /// Waits this long before the head is sent.
    milliseconds delay { 0 };
    /// Announces the full length, sends the first half of the body and closes the connection.
    bool dropMidBody = false;
    /// When not empty, the body is sent chunked, one piece per chunk, with `chunkPause` before every piece after
    /// the first; `body` is then ignored.
    std::vector<std::string> chunks;
    milliseconds chunkPause { 0 };
    /// When not zero, the body is a JSON object of this many bytes made while it is sent (so a huge answer costs
    /// the server no memory), with its length announced when `announceLength`, else sent chunked; `body` is then
    /// ignored.
    std::size_t generatedJsonBytes = 0;
    bool announceLength = true;
    /// When set, counts the bytes of a generated body that the connection took before it ended: how far a client
    /// let the body come.
    std::shared_ptr<std::atomic<std::uint64_t>> bodyBytesSent;

    static Reply json(int status, std::string body);
    /// A 5xx with an error body.
    static Reply serverError(int status = 503);
    /// 429 with a "Retry-After" header of `seconds`.
    static Reply tooManyRequests(int seconds);
    /// A success whose body claims to be JSON and is not.
    static Reply malformedJson();
    static Reply stream(
        std::vector<std::string> chunks, milliseconds pause, std::string contentType = "text/event-stream");
    /// A 200 JSON object of `bytes` bytes ({"pad":"xxx…"}), generated as it is sent.
    static Reply largeJson(std::size_t bytes, bool announceLength);
    /// `reply` with its body sent one byte per chunk, `pause` before every byte after the first: an answer that
    /// keeps the connection busy without ever finishing in time.
    static Reply trickle(Reply reply, milliseconds pause);
};

using Handler = std::function<Reply(const RecordedRequest &)>;

/// Faults that must act before the request's body is read.
struct RouteOptions
{
    /// Leaves the request body unread this long, so a client's upload stalls.
    milliseconds readBodyAfter { 0 };
};

/// An HTTP server on 127.0.0.1 for tests and local runs. Routes match method and raw path: a path segment written
/// ":name" matches any one non-empty raw segment (percent-encoding kept, so an encoded "/" stays inside it), every
/// other segment only itself. An exact route wins over a pattern; of two patterns, the one that is literal at the
/// first place where they differ wins. Anything else gets 404 {"error":"NOT_FOUND"}. The server answers on its own
/// threads: handlers run there, and the log and the route table may be used from any thread.
class FakeBackend
{
public:
    FakeBackend();
    ~FakeBackend();
    FakeBackend(const FakeBackend &) = delete;
    FakeBackend &operator=(const FakeBackend &) = delete;

    /// Starts listening on `port` (0: a free one) and returns the port; throws std::runtime_error when it cannot.
    int start(int port = 0);
    /// Stops listening, cuts short every delay and pause in progress, and waits for the server thread.
    void stop();
    int port() const;
    /// "http://127.0.0.1:<port>".
    std::string baseUrl() const;

    /// Answers `method` `path` with `handler` (a later registration of the same route replaces it).
    void on(const std::string &method, const std::string &path, Handler handler, RouteOptions options = {});
    void on(const std::string &method, const std::string &path, Reply reply, RouteOptions options = {});
    /// Answers successive requests with `replies` in turn; the last one answers every request after.
    void onSequence(const std::string &method, const std::string &path, std::vector<Reply> replies);

    /// Every request received so far, in arrival order.
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string &method, const std::string &path) const;
    void clearLog();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tavoni::fakebackend
