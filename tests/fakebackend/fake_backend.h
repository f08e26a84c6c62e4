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
    /// The body's size and SHA-256 (64 lower-case hex digits), kept in the log even where the body is not.
    std::uint64_t bodySize = 0;
    std::string bodySha256;
    /// For a route that spools its body: the file holding it while the handler runs (`body` is then empty).
    std::string bodyFile;

    /// The first value of a header, its name compared without regard to case.
    std::optional<std::string> header(const std::string &name) const;
};

/// A test's permission for a scripted piece of a body to go out. Thread-safe; a server that stops releases every
/// wait on it.
class GoAhead
{
public:
    void release() { m_released = true; }
    bool released() const { return m_released; }

private:
    std::atomic<bool> m_released { false };
};

/// One piece of a scripted body: its bytes go out after the pause and, when given, after the test's go-ahead.
struct ScriptStep
{
    std::string bytes;
    milliseconds pauseBefore { 0 };
    std::shared_ptr<GoAhead> goAhead;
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
    /// When not empty, the body is sent chunked, one chunk per step in turn; `body` and `chunks` are then ignored.
    std::vector<ScriptStep> script;
    /// After the last step the connection closes without ending the body.
    bool dropAtEnd = false;
    /// Told once, on a server thread, when a scripted body is over: true when every step went out and the body
    /// ended, false when the client went away, the server stopped or the script dropped the connection.
    std::function<void(bool finished)> onScriptEnd;
    /// When not zero, the body is a JSON object of this many bytes made while it is sent (so a huge answer costs
    /// the server no memory), with its length announced when `announceLength`, else sent chunked; `body` is then
    /// ignored.
    std::size_t generatedJsonBytes = 0;
    bool announceLength = true;
    /// When set, counts the bytes of a generated body that the connection took before it ended: how far a client
    /// let the body come.
    std::shared_ptr<std::atomic<std::uint64_t>> bodyBytesSent;
    /// When not zero, `body` goes out with its full length announced at about this many bytes per second.
    std::size_t bytesPerSecond = 0;
    /// When set, the connection closes once the body reached this position (counted from the body's first byte,
    /// whatever range was asked), its full length having been announced.
    std::optional<std::size_t> cutAt;
    /// A "Range" header of the request is applied to `body`: the route answers 206 with the whole body and the
    /// server sends the asked bytes with their "Content-Range". The route must have checked the range.
    bool rangeOfBody = false;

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

/// How a route takes the request's body.
struct RouteOptions
{
    /// Leaves the request body unread this long, so a client's upload stalls.
    milliseconds readBodyAfter { 0 };
    /// When not zero, the body is written to a temporary file as it arrives, never held in memory nor in the log,
    /// and the handler finds it in `bodyFile`; a body longer than this is refused with 413 before the handler runs.
    std::uint64_t spoolBodyLimit = 0;
};

/// A fault the server shows on the wire instead of, or on top of, a route's answer.
struct Fault
{
    enum class Kind {
        Drop, // the request is read, not handled, and the connection closed without an answer
        DropAfter, // the request is handled, then the connection closed without an answer
        DropMidRequest, // the connection is closed after half of the request's body was read; not handled
        DropMidReply, // handled; the answer's full length is announced, half of it sent, the connection closed
        SlowHead, // handled; the answer waits `pause` before its head
        SlowBody, // handled; the answer's body goes out one byte at a time, `pause` before each byte after the first
        SlowRead, // the request's body is left unread for `pause`, so a large upload stalls; then read and handled
        Status, // not handled; answered `status` with {"error": code} and a Retry-After when `retryAfterSeconds`
        BadBody, // not handled; answered 200 with `body`, which a JSON reader refuses or finds to be no object
    };

    Kind kind = Kind::Drop;
    int status = 503;
    std::string code = "SERVER_ERROR";
    std::optional<int> retryAfterSeconds;
    milliseconds pause { 0 };
    std::string body;

    static Fault drop() { return { Kind::Drop }; }
    static Fault dropAfter() { return { Kind::DropAfter }; }
    static Fault dropMidRequest() { return { Kind::DropMidRequest }; }
    static Fault dropMidReply() { return { Kind::DropMidReply }; }
    static Fault slowHead(milliseconds pause);
    static Fault slowBody(milliseconds pause);
    static Fault slowRead(milliseconds pause);
    /// Any status with an error code: 5xx, 401, or a code of the protocol such as 409 "STALE_UPLOAD_SESSION".
    static Fault withStatus(int status, std::string code, std::optional<int> retryAfterSeconds = std::nullopt);
    static Fault serverError(int status = 503, std::optional<int> retryAfterSeconds = std::nullopt);
    /// 429 "RATE_LIMITED", with a Retry-After header when a hint is given.
    static Fault tooManyRequests(std::optional<int> retryAfterSeconds = std::nullopt);
    /// 200 with a body that is not JSON, or with "[]" when `array`.
    static Fault badBody(bool array = false);
};

/// Which requests of which routes get which faults: rules per route (method and path as registered, ":name"
/// segments included), each for given request numbers of that route (1 is the first request after the scenario
/// was set), for every request, or by chance from the scenario's seed. The first rule that applies to a request
/// wins. A copyable value; the backend draws its chances in the order requests arrive.
class FaultScenario
{
public:
    explicit FaultScenario(std::uint64_t seed = 1);

    FaultScenario &at(
        const std::string &method, const std::string &route, std::vector<int> requestNumbers, Fault fault);
    FaultScenario &always(const std::string &method, const std::string &route, Fault fault);
    /// Each request of the route gets the fault with probability `chance` (0..1).
    FaultScenario &byChance(const std::string &method, const std::string &route, double chance, Fault fault);

    /// Rules written as text, separated by ";" or new lines, each "METHOD ROUTE WHEN FAULT": WHEN is "#1,3"
    /// (request numbers), "*" (every request) or "~0.25" (chance); FAULT is drop, drop-after, drop-mid-request,
    /// drop-mid-reply, slow-head:MS, slow-body:MS, slow-read:MS, bad-json, bad-array, or a status
    /// "STATUS[:CODE][:RETRY_AFTER]" ("503", "429:RATE_LIMITED:20", "409:STALE_UPLOAD_SESSION"). Throws
    /// std::invalid_argument naming the rule it cannot read.
    static FaultScenario parse(const std::string &text, std::uint64_t seed = 1);

    struct Rule
    {
        std::string method;
        std::string route;
        std::vector<int> requestNumbers; // empty: every request, or by chance when `chance` is set
        std::optional<double> chance;
        Fault fault;
    };
    const std::vector<Rule> &rules() const { return m_rules; }
    std::uint64_t seed() const { return m_seed; }

private:
    std::uint64_t m_seed;
    std::vector<Rule> m_rules;
};

/// An HTTP server on 127.0.0.1 for tests and local runs. Routes match method and raw path: a path segment written
/// ":name" matches any one non-empty raw segment (percent-encoding kept, so an encoded "/" stays inside it), every
/// other segment only itself. An exact route wins over a pattern; of two patterns, the one that is literal at the
/// first place where they differ wins. Anything else gets 404 {"error":"NOT_FOUND"}. A fault scenario may make
/// any route drop, stall or refuse given requests; a request whose client went away before its body was complete is
/// never handled. The server answers on its own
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
    /// How many requests one connection may carry before the server closes it; 1 unless set. A client that keeps
    /// an idle connection open must close it before `stop`, which otherwise waits out the keep-alive time-out.
    void setRequestsPerConnection(std::size_t count);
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

    /// Faults from now on, request numbers counted afresh; an empty scenario ends them.
    void setFaults(FaultScenario scenario);
    void clearFaults();

    /// Every request received so far, in arrival order.
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string &method, const std::string &path) const;
    void clearLog();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tavoni::fakebackend
