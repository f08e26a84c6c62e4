#include "tests/fakebackend/fake_backend.h"

#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tavoni::fakebackend {

namespace {

bool sameName(const std::string &a, const std::string &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

const char *anyPath = "[\\s\\S]*";

// The server compresses a body of type "application/json" (exactly that text) for a client that accepts it, and its
// compressor holds the bytes back until it has enough: a trickle would arrive all at once at the end, and a
// generated body would reach the client as something other than the bytes counted.
const char *uncompressedJson = "application/json; charset=utf-8";

// Its brotli runs at the highest quality, some 3 s per megabyte: a big list would spend seconds in compression that
// a real server spends in milliseconds. Bodies from this size on go out as they are.
constexpr std::size_t largestCompressedBody = 256 * 1024;

} // namespace

std::optional<std::string> RecordedRequest::header(const std::string &name) const
{
    for (const auto &[n, v] : headers) {
        if (sameName(n, name))
            return v;
    }
    return std::nullopt;
}

Reply Reply::json(int status, std::string body)
{
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

Reply Reply::serverError(int status)
{
    return json(status, R"({"error":"SERVER_ERROR","message":"temporarily unavailable"})");
}

Reply Reply::tooManyRequests(int seconds)
{
    Reply reply = json(429, R"({"error":"RATE_LIMITED"})");
    reply.headers.emplace_back("Retry-After", std::to_string(seconds));
    return reply;
}

Reply Reply::malformedJson()
{
    return json(200, R"({"items": [1, 2,)");
}

Reply Reply::stream(std::vector<std::string> chunks, milliseconds pause, std::string contentType)
{
    Reply reply;
    reply.chunks = std::move(chunks);
    reply.chunkPause = pause;
    reply.contentType = std::move(contentType);
    return reply;
}

Reply Reply::largeJson(std::size_t bytes, bool announceLength)
{
    Reply reply;
    reply.contentType = uncompressedJson;
    reply.generatedJsonBytes = bytes;
    reply.announceLength = announceLength;
    return reply;
}

Reply Reply::trickle(Reply reply, milliseconds pause)
{
    reply.chunks.clear();
    for (const char byte : reply.body)
        reply.chunks.emplace_back(1, byte);
    if (reply.contentType == "application/json")
        reply.contentType = uncompressedJson;
    reply.chunkPause = pause;
    return reply;
}

namespace {

// A generated body goes out in pieces of this size.
constexpr std::size_t generatedPiece = 64 * 1024;

// The bytes [offset, offset + length) of {"pad":"xxx…"} that is `total` bytes long.
std::string generatedJsonSlice(std::size_t total, std::size_t offset, std::size_t length)
{
    static const std::string head = R"({"pad":")";
    static const std::string tail = R"("})";
    std::string slice;
    slice.reserve(length);
    for (std::size_t at = offset; at < offset + length; ++at) {
        if (at < head.size())
            slice += head[at];
        else if (at >= total - tail.size())
            slice += tail[at - (total - tail.size())];
        else
            slice += 'x';
    }
    return slice;
}

} // namespace

struct FakeBackend::Private
{
    struct Route
    {
        Handler handler;
        RouteOptions options;
    };

    struct PatternRoute
    {
        std::string method;
        std::string path;
        std::vector<std::string> segments;
        Route route;
    };

    /// A route and what its ":name" segments matched.
    struct Match
    {
        Route route;
        std::map<std::string, std::string> params;
    };

    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    std::map<std::pair<std::string, std::string>, Route> routes;
    // In order of registration, which settles a tie between two equally literal patterns.
    std::vector<PatternRoute> patterns;
    std::vector<RecordedRequest> log;

    // Every wait of a handler goes through here, so stop() never waits out a long test delay.
    std::mutex stopMutex;
    std::condition_variable stopped;
    bool stopping = false;

    /// Waits `duration`; false when the server is stopping.
    bool pause(milliseconds duration)
    {
        std::unique_lock lock(stopMutex);
        return !stopped.wait_for(lock, duration, [this] { return stopping; });
    }

    static std::string rawPath(const httplib::Request &req) { return req.target.substr(0, req.target.find('?')); }

    static bool isParameter(const std::string &segment) { return segment.size() > 1 && segment[0] == ':'; }

    /// The segments between the slashes of a path, empty ones kept.
    static std::vector<std::string> segmentsOf(const std::string &path)
    {
        std::vector<std::string> segments;
        size_t start = path.starts_with('/') ? 1 : 0;
        while (true) {
            const size_t slash = path.find('/', start);
            segments.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos)
                return segments;
            start = slash + 1;
        }
    }

    static std::optional<std::map<std::string, std::string>> matchPattern(
        const PatternRoute &pattern, const std::vector<std::string> &segments)
    {
        if (pattern.segments.size() != segments.size())
            return std::nullopt;
        std::map<std::string, std::string> params;
        for (size_t i = 0; i < segments.size(); ++i) {
            if (isParameter(pattern.segments[i])) {
                if (segments[i].empty())
                    return std::nullopt;
                params[pattern.segments[i].substr(1)] = segments[i];
            } else if (pattern.segments[i] != segments[i]) {
                return std::nullopt;
            }
        }
        return params;
    }

    /// Whether `a` is literal at the first place where it and `b` differ in kind.
    static bool moreLiteral(const PatternRoute &a, const PatternRoute &b)
    {
        for (size_t i = 0; i < a.segments.size() && i < b.segments.size(); ++i) {
            const bool aParameter = isParameter(a.segments[i]);
            if (aParameter != isParameter(b.segments[i]))
                return !aParameter;
        }
        return false;
    }

    std::optional<Match> find(const std::string &method, const std::string &path) const
    {
        std::lock_guard lock(mutex);
        if (const auto it = routes.find({ method, path }); it != routes.end())
            return Match { it->second, {} };
        const std::vector<std::string> segments = segmentsOf(path);
        const PatternRoute *best = nullptr;
        std::map<std::string, std::string> bestParams;
        for (const PatternRoute &pattern : patterns) {
            if (pattern.method != method)
                continue;
            auto params = matchPattern(pattern, segments);
            if (params && (!best || moreLiteral(pattern, *best))) {
                best = &pattern;
                bestParams = std::move(*params);
            }
        }
        if (!best)
            return std::nullopt;
        return Match { best->route, std::move(bestParams) };
    }

    void handle(const httplib::Request &req, std::string body, httplib::Response &res)
    {
        RecordedRequest recorded;
        recorded.method = req.method;
        recorded.path = rawPath(req);
        const auto question = req.target.find('?');
        if (question != std::string::npos)
            recorded.query = req.target.substr(question + 1);
        for (const auto &[name, value] : req.headers)
            recorded.headers.emplace_back(name, value);
        recorded.body = std::move(body);
        {
            std::lock_guard lock(mutex);
            log.push_back(recorded);
        }

        std::optional<Match> match = find(recorded.method, recorded.path);
        if (match)
            recorded.params = std::move(match->params);
        const Reply reply = match ? match->route.handler(recorded) : Reply::json(404, R"({"error":"NOT_FOUND"})");
        if (reply.delay.count() > 0 && !pause(reply.delay)) {
            res.status = 503;
            return;
        }
        res.status = reply.status;
        for (const auto &[name, value] : reply.headers)
            res.set_header(name, value);

        if (reply.generatedJsonBytes > 0) {
            sendGenerated(reply, res);
        } else if (!reply.chunks.empty()) {
            res.set_chunked_content_provider(reply.contentType,
                [this, chunks = reply.chunks, pauseLength = reply.chunkPause](size_t, httplib::DataSink &sink) {
                    for (size_t i = 0; i < chunks.size(); ++i) {
                        if (i > 0 && pauseLength.count() > 0 && !pause(pauseLength))
                            return false;
                        if (!sink.write(chunks[i].data(), chunks[i].size()))
                            return false;
                    }
                    sink.done();
                    return true;
                });
        } else if (reply.dropMidBody) {
            res.set_content_provider(reply.body.size(), reply.contentType,
                [half = reply.body.substr(0, reply.body.size() / 2)](size_t, size_t, httplib::DataSink &sink) {
                    sink.write(half.data(), half.size());
                    return false; // the server drops the connection here
                });
        } else {
            const bool json = reply.contentType == "application/json";
            res.set_content(
                reply.body, json && reply.body.size() >= largestCompressedBody ? uncompressedJson : reply.contentType);
        }
    }

    static void sendGenerated(const Reply &reply, httplib::Response &res)
    {
        const std::size_t total = reply.generatedJsonBytes;
        const auto counter = reply.bodyBytesSent;
        // Writes from `offset` on, one piece per call, until the connection refuses a write or the body is done.
        const auto write = [total, counter](std::size_t offset, httplib::DataSink &sink) {
            const std::size_t length = std::min(generatedPiece, total - offset);
            const std::string slice = generatedJsonSlice(total, offset, length);
            if (!sink.write(slice.data(), slice.size()))
                return false;
            if (counter)
                *counter += length;
            return true;
        };
        if (reply.announceLength) {
            res.set_content_provider(total, reply.contentType,
                [write](std::size_t offset, std::size_t, httplib::DataSink &sink) { return write(offset, sink); });
        } else {
            const auto sent = std::make_shared<std::size_t>(0);
            res.set_chunked_content_provider(
                reply.contentType, [write, total, sent](std::size_t, httplib::DataSink &sink) {
                    if (*sent >= total) {
                        sink.done();
                        return true;
                    }
                    if (!write(*sent, sink))
                        return false;
                    *sent += std::min(generatedPiece, total - *sent);
                    return true;
                });
        }
    }

    void withBody(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader)
    {
        if (const auto match = find(req.method, rawPath(req));
            match && match->route.options.readBodyAfter.count() > 0) {
            if (!pause(match->route.options.readBodyAfter))
                return;
        }
        std::string body;
        reader([&body](const char *data, size_t length) {
            body.append(data, length);
            return true;
        });
        handle(req, std::move(body), res);
    }
};

FakeBackend::FakeBackend()
    : d(std::make_unique<Private>())
{
    auto plain = [this](const httplib::Request &req, httplib::Response &res) { d->handle(req, req.body, res); };
    auto reading = [this](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
        d->withBody(req, res, reader);
    };
    // One request per connection: an idle kept-alive connection would hold stop() for the keep-alive time-out.
    d->server.set_keep_alive_max_count(1);
    d->server.Get(anyPath, plain);
    d->server.Options(anyPath, plain);
    d->server.Post(anyPath, reading);
    d->server.Put(anyPath, reading);
    d->server.Patch(anyPath, reading);
    d->server.Delete(anyPath, reading);
}

FakeBackend::~FakeBackend()
{
    stop();
}

int FakeBackend::start(int port)
{
    if (d->thread.joinable())
        return d->port;
    {
        std::lock_guard lock(d->stopMutex);
        d->stopping = false;
    }
    if (port == 0) {
        d->port = d->server.bind_to_any_port("127.0.0.1");
    } else {
        d->port = d->server.bind_to_port("127.0.0.1", port) ? port : -1;
    }
    if (d->port <= 0)
        throw std::runtime_error("the fake backend cannot listen on 127.0.0.1:" + std::to_string(port));
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // A stop() before the server thread reached its accept loop would be lost and the join would never return.
    for (int waited = 0; !d->server.is_running(); ++waited) {
        if (waited == 5000) {
            d->server.stop();
            d->thread.join();
            throw std::runtime_error("the fake backend did not start listening");
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    return d->port;
}

void FakeBackend::stop()
{
    if (!d->thread.joinable())
        return;
    {
        std::lock_guard lock(d->stopMutex);
        d->stopping = true;
    }
    d->stopped.notify_all();
    d->server.stop();
    d->thread.join();
}

int FakeBackend::port() const
{
    return d->port;
}

std::string FakeBackend::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(d->port);
}

void FakeBackend::on(const std::string &method, const std::string &path, Handler handler, RouteOptions options)
{
    Private::Route route { std::move(handler), options };
    std::vector<std::string> segments = Private::segmentsOf(path);
    std::lock_guard lock(d->mutex);
    if (std::none_of(segments.begin(), segments.end(), Private::isParameter)) {
        d->routes[{ method, path }] = std::move(route);
        return;
    }
    for (Private::PatternRoute &pattern : d->patterns) {
        if (pattern.method == method && pattern.path == path) {
            pattern.route = std::move(route);
            return;
        }
    }
    d->patterns.push_back({ method, path, std::move(segments), std::move(route) });
}

void FakeBackend::on(const std::string &method, const std::string &path, Reply reply, RouteOptions options)
{
    on(
        method, path, [reply](const RecordedRequest &) { return reply; }, options);
}

void FakeBackend::onSequence(const std::string &method, const std::string &path, std::vector<Reply> replies)
{
    if (replies.empty())
        throw std::invalid_argument("onSequence needs at least one reply");
    auto next = std::make_shared<std::pair<std::mutex, size_t>>();
    on(method, path, [replies = std::move(replies), next](const RecordedRequest &) {
        std::lock_guard lock(next->first);
        const size_t index = std::min(next->second++, replies.size() - 1);
        return replies[index];
    });
}

std::vector<RecordedRequest> FakeBackend::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->log;
}

std::vector<RecordedRequest> FakeBackend::requestsTo(const std::string &method, const std::string &path) const
{
    std::vector<RecordedRequest> found;
    for (const RecordedRequest &request : requests()) {
        if (request.method == method && request.path == path)
            found.push_back(request);
    }
    return found;
}

void FakeBackend::clearLog()
{
    std::lock_guard lock(d->mutex);
    d->log.clear();
}

} // namespace tavoni::fakebackend
