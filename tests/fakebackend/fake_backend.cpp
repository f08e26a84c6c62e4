#include "tests/fakebackend/fake_backend.h"

#include "tests/fakebackend/sha256.h"

#include <httplib.h>

#include <QTemporaryFile>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace tavoni::fakebackend {

namespace {

// Header names compare without regard to case, and names of different length are never equal. The
// casts matter because std::tolower is undefined for negative char values.
bool sameName(const std::string &a, const std::string &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Matches any path, line breaks included, which '.' would not. The server gets one such pattern
// per method, so choosing a route is left to Private::find().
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
    // With a repeated header, the first one in the list is returned.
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
    // The status is 200 though the text stops inside the array, so a client gets as far as its
    // JSON parser before it fails.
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

// Only the size is stored: sendGenerated() makes the bytes piece by piece, so a very large body
// never sits in memory whole.
Reply Reply::largeJson(std::size_t bytes, bool announceLength)
{
    Reply reply;
    reply.contentType = uncompressedJson;
    reply.generatedJsonBytes = bytes;
    reply.announceLength = announceLength;
    return reply;
}

// Splits the body into one-byte chunks: "abc" becomes three chunks with two pauses between them,
// and a multi-byte UTF-8 character is split as well. Earlier chunks are replaced, while status,
// headers and delay are kept. An empty body gives no chunks and is sent as a plain reply.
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

// The pause is added to the reply's delay, so nothing is sent until it is over, whereas slowBody()
// sends the head at once and pauses between the body's bytes.
Fault Fault::slowHead(milliseconds pause)
{
    Fault fault { Kind::SlowHead };
    fault.pause = pause;
    return fault;
}

Fault Fault::slowBody(milliseconds pause)
{
    Fault fault { Kind::SlowBody };
    fault.pause = pause;
    return fault;
}

Fault Fault::slowRead(milliseconds pause)
{
    Fault fault { Kind::SlowRead };
    fault.pause = pause;
    return fault;
}

// Without a value for `retryAfterSeconds` the reply has no Retry-After header, which is different
// from a value of 0.
Fault Fault::withStatus(int status, std::string code, std::optional<int> retryAfterSeconds)
{
    Fault fault { Kind::Status };
    fault.status = status;
    fault.code = std::move(code);
    fault.retryAfterSeconds = retryAfterSeconds;
    return fault;
}

Fault Fault::serverError(int status, std::optional<int> retryAfterSeconds)
{
    return Fault::withStatus(status, "SERVER_ERROR", retryAfterSeconds);
}

Fault Fault::tooManyRequests(std::optional<int> retryAfterSeconds)
{
    return Fault::withStatus(429, "RATE_LIMITED", retryAfterSeconds);
}

Fault Fault::badBody(bool array)
{
    Fault fault { Kind::BadBody };
    // The first is valid JSON of another kind than an object, the second is no JSON at all;
    // faultReply() sends both with status 200.
    fault.body = array ? "[]" : "<html>bad gateway</html>";
    return fault;
}

FaultScenario::FaultScenario(std::uint64_t seed)
    : m_seed(seed)
{
}

// Request numbers count from 1 per route. An empty list fits each request, which is how always()
// is stored, and the order of the rules matters because the first one that fits wins.
FaultScenario &FaultScenario::at(
    const std::string &method, const std::string &route, std::vector<int> requestNumbers, Fault fault)
{
    m_rules.push_back({ method, route, std::move(requestNumbers), std::nullopt, std::move(fault) });
    return *this;
}

FaultScenario &FaultScenario::always(const std::string &method, const std::string &route, Fault fault)
{
    m_rules.push_back({ method, route, {}, std::nullopt, std::move(fault) });
    return *this;
}

FaultScenario &FaultScenario::byChance(const std::string &method, const std::string &route, double chance, Fault fault)
{
    m_rules.push_back({ method, route, {}, chance, std::move(fault) });
    return *this;
}

namespace {

// Empty parts in the middle are kept but a last empty one is not: "503::2" gives "503", "" and
// "2", while "503:" gives only "503". Empty text gives no parts.
std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    return parts;
}

int number(const std::string &text, const std::string &rule)
{
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception &) {
        used = 0;
    }
    // The whole text must have been read: for "12x" std::stoi stops after 2 of 3 characters, so
    // the rule is refused. `rule` is passed along only for the message.
    if (text.empty() || used != text.size())
        throw std::invalid_argument("cannot read the fault rule \"" + rule + "\"");
    return value;
}

// Reads the last word of a rule: a named fault, a named fault with milliseconds such as
// "slow-head:200", or a status with an optional code and Retry-After. Text that fits none of them
// throws std::invalid_argument.
Fault faultOf(const std::string &text, const std::string &rule)
{
    const std::vector<std::string> parts = split(text, ':');
    const std::string &name = parts.at(0);
    // Called only for the slow faults, so a missing number is an error for them and not for the
    // others.
    const auto pause = [&] {
        if (parts.size() != 2)
            throw std::invalid_argument("cannot read the fault rule \"" + rule + "\"");
        return milliseconds(number(parts[1], rule));
    };
    if (name == "drop" && parts.size() == 1)
        return Fault::drop();
    if (name == "drop-after" && parts.size() == 1)
        return Fault::dropAfter();
    if (name == "drop-mid-request" && parts.size() == 1)
        return Fault::dropMidRequest();
    if (name == "drop-mid-reply" && parts.size() == 1)
        return Fault::dropMidReply();
    if (name == "bad-json" && parts.size() == 1)
        return Fault::badBody(false);
    if (name == "bad-array" && parts.size() == 1)
        return Fault::badBody(true);
    if (name == "slow-head")
        return Fault::slowHead(pause());
    if (name == "slow-body")
        return Fault::slowBody(pause());
    if (name == "slow-read")
        return Fault::slowRead(pause());
    if (parts.size() > 3)
        throw std::invalid_argument("cannot read the fault rule \"" + rule + "\"");
    const int status = number(name, rule);
    // A status without its own code gets one by range: 429 RATE_LIMITED, 503 SERVER_ERROR, 404
    // INJECTED_FAILURE. An empty code keeps this default, so "503::2" means SERVER_ERROR with a
    // Retry-After of 2.
    std::string code = status == 429 ? "RATE_LIMITED" : status >= 500 ? "SERVER_ERROR" : "INJECTED_FAILURE";
    if (parts.size() > 1 && !parts[1].empty())
        code = parts[1];
    std::optional<int> retryAfter;
    if (parts.size() > 2)
        retryAfter = number(parts[2], rule);
    return Fault::withStatus(status, code, retryAfter);
}

} // namespace

// Each rule is four words: method, route, when and fault. "GET /items #1,3 503" fails the first
// and third request, '*' in third place means each request and "~0.2" a chance of one in five.
// Rules keep their order in the text.
FaultScenario FaultScenario::parse(const std::string &text, std::uint64_t seed)
{
    FaultScenario scenario(seed);
    std::string normalised = text;
    // Line breaks count as separators too, so rules can stand on lines of their own.
    std::replace(normalised.begin(), normalised.end(), '\n', ';');
    for (const std::string &rule : split(normalised, ';')) {
        std::istringstream words(rule);
        std::string method, route, when, fault, extra;
        if (!(words >> method)) // an empty rule
            continue;
        // A fifth word is refused as well as a missing one, so a stray space inside a rule does
        // not change its meaning unnoticed.
        if (!(words >> route >> when >> fault) || (words >> extra) || !route.starts_with('/'))
            throw std::invalid_argument("cannot read the fault rule \"" + rule + "\"");
        const Fault parsed = faultOf(fault, rule);
        if (when == "*") {
            scenario.always(method, route, parsed);
        } else if (when.starts_with('~')) {
            // Starting below zero makes the range check below also refuse text that std::stod
            // cannot read.
            double chance = -1;
            try {
                chance = std::stod(when.substr(1));
            } catch (const std::exception &) {
            }
            if (chance < 0 || chance > 1)
                throw std::invalid_argument("cannot read the fault rule \"" + rule + "\"");
            scenario.byChance(method, route, chance, parsed);
        } else if (when.starts_with('#')) {
            std::vector<int> numbers;
            for (const std::string &n : split(when.substr(1), ','))
                numbers.push_back(number(n, rule));
            scenario.at(method, route, numbers, parsed);
        } else {
            throw std::invalid_argument("cannot read the fault rule \"" + rule + "\"");
        }
    }
    return scenario;
}

namespace {

// A generated body goes out in pieces of this size.
constexpr std::size_t generatedPiece = 64 * 1024;

// The bytes [offset, offset + length) of {"pad":"xxx…"} that is `total` bytes long.
std::string generatedJsonSlice(std::size_t total, std::size_t offset, std::size_t length)
{
    // The head has 8 bytes and the tail 2, so `total` must be at least 10 for a complete object;
    // 12 gives {"pad":"xx"}. Each byte depends only on its position, so slices join into the same
    // text wherever they are cut.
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

// The server, its routes and its log. Handlers run on the server's threads, so routes, patterns,
// log and the fault members are used under `mutex`, while `stopping` belongs to `stopMutex`.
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
        // The path split once at registration, to be compared with the segments of each request.
        std::vector<std::string> segments;
        Route route;
    };

    /// A route and what its ":name" segments matched.
    struct Match
    {
        Route route;
        // Keys are without the colon: "/users/:id" against "/users/7" gives "id" with the value
        // "7".
        std::map<std::string, std::string> params;
        /// The route's path as registered.
        std::string routePath;
    };

    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    std::map<std::pair<std::string, std::string>, Route> routes;
    // In order of registration, which settles a tie between two equally literal patterns.
    std::vector<PatternRoute> patterns;
    std::vector<RecordedRequest> log;
    FaultScenario faults;
    std::map<std::pair<std::string, std::string>, int> faultCounts; // route → requests since the scenario was set
    // Seeded by setFaults(), so the same scenario and the same order of requests draw the same
    // numbers.
    std::mt19937_64 faultChance;

    // Every wait of a handler goes through here, so stop() never waits out a long test delay.
    std::mutex stopMutex;
    std::condition_variable stopped;
    bool stopping = false;

    /// Waits `duration`; false when the server is stopping.
    bool pause(milliseconds duration)
    {
        std::unique_lock lock(stopMutex);
        // The predicate is tested before sleeping, so a wait begun after stop() returns at once.
        return !stopped.wait_for(lock, duration, [this] { return stopping; });
    }

    // Cut from the target as sent, without decoding, so "/files/a%2Fb" still has two segments and
    // the escaped slash stays inside the second.
    static std::string rawPath(const httplib::Request &req) { return req.target.substr(0, req.target.find('?')); }

    // A lone ":" has no name and is treated as literal text.
    static bool isParameter(const std::string &segment) { return segment.size() > 1 && segment[0] == ':'; }

    /// The segments between the slashes of a path, empty ones kept.
    static std::vector<std::string> segmentsOf(const std::string &path)
    {
        // "/a//b/" gives "a", "", "b" and "", and "/" gives one empty segment. So "/a" and "/a/"
        // have different lengths and do not match each other.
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
                // A parameter needs at least one character: "/users/:id" does not match "/users/".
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
        // For "/users/me/posts", the pattern "/users/me/:what" beats "/users/:id/posts": they
        // first differ in kind at the second segment, where the former is literal. Later segments
        // no longer count.
        for (size_t i = 0; i < a.segments.size() && i < b.segments.size(); ++i) {
            const bool aParameter = isParameter(a.segments[i]);
            if (aParameter != isParameter(b.segments[i]))
                return !aParameter;
        }
        return false;
    }

    // A route without parameters wins by exact lookup before patterns are tried. The result holds
    // a copy of the route, so its handler runs without the mutex and on() may replace the route
    // meanwhile.
    std::optional<Match> find(const std::string &method, const std::string &path) const
    {
        std::lock_guard lock(mutex);
        if (const auto it = routes.find({ method, path }); it != routes.end())
            return Match { it->second, {}, path };
        const std::vector<std::string> segments = segmentsOf(path);
        const PatternRoute *best = nullptr;
        std::map<std::string, std::string> bestParams;
        for (const PatternRoute &pattern : patterns) {
            if (pattern.method != method)
                continue;
            auto params = matchPattern(pattern, segments);
            // Only a strictly more literal pattern replaces the best one, so in a tie the pattern
            // registered first stays.
            if (params && (!best || moreLiteral(pattern, *best))) {
                best = &pattern;
                bestParams = std::move(*params);
            }
        }
        if (!best)
            return std::nullopt;
        return Match { best->route, std::move(bestParams), best->path };
    }

    /// A request's body as it was read: in memory, or in a temporary file for a route that spools.
    struct Body
    {
        std::string text;
        // The temporary file is deleted together with this object, when handle() returns, so a
        // handler must read or copy it during its call.
        std::unique_ptr<QTemporaryFile> file;
        std::uint64_t size = 0;
        std::string sha256;
    };

    /// The fault the scenario gives this request of `match`'s route; counts the request.
    std::optional<Fault> faultFor(const std::string &method, const std::optional<Match> &match)
    {
        if (!match)
            return std::nullopt;
        std::lock_guard lock(mutex);
        // Raised before the rules are read, so the first request is number 1. The key is the
        // registered path: with "/users/:id", requests for users 1 and 2 share one count.
        const int number = ++faultCounts[{ method, match->routePath }];
        // The first rule that applies ends the search. A chance rule that misses lets later rules
        // try, and a number is drawn only when such a rule is reached.
        for (const FaultScenario::Rule &rule : faults.rules()) {
            if (rule.method != method || rule.route != match->routePath)
                continue;
            if (rule.chance) {
                // The draw lies from 0 up to but not including 1, so a chance of 0 never fires and
                // 1 does each time.
                if (std::uniform_real_distribution<double>(0, 1)(faultChance) < *rule.chance)
                    return rule.fault;
                continue;
            }
            if (rule.requestNumbers.empty()
                || std::find(rule.requestNumbers.begin(), rule.requestNumbers.end(), number)
                    != rule.requestNumbers.end())
                return rule.fault;
        }
        return std::nullopt;
    }

    /// Closes the request's connection under the server, so it sends nothing more: the server hands handlers no
    /// socket, so the one to close is found by its two ends (both on this process's loopback).
    static void dropConnection(const httplib::Request &req)
    {
        DIR *fds = opendir("/proc/self/fd");
        if (!fds)
            return;
        while (const dirent *entry = readdir(fds)) {
            const int fd = std::atoi(entry->d_name);
            struct stat info;
            // Descriptors up to 2 are the standard streams, and the entries "." and ".." read as
            // 0, so this skips them too, along with whatever is not a socket.
            if (fd <= 2 || fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
                continue;
            sockaddr_in local {}, peer {};
            socklen_t localLength = sizeof local, peerLength = sizeof peer;
            if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) != 0
                || getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0
                || local.sin_family != AF_INET)
                continue;
            // Both ports are compared from the server's side. A client socket in the same process
            // has the two ports the other way round and is left alone. The connection is shut down
            // rather than closed, because the descriptor still belongs to the server, which closes
            // it itself.
            if (ntohs(local.sin_port) == req.local_port && ntohs(peer.sin_port) == req.remote_port) {
                ::shutdown(fd, SHUT_RDWR);
                break;
            }
        }
        closedir(fds);
    }

    static Reply faultReply(const Fault &fault)
    {
        if (fault.kind == Fault::Kind::BadBody)
            return Reply::json(200, fault.body);
        // The code is put into the JSON text as it is, so it must not contain characters that need
        // escaping.
        Reply reply = Reply::json(fault.status, R"({"error":")" + fault.code + R"(","message":"injected fault"})");
        if (fault.retryAfterSeconds)
            reply.headers.emplace_back("Retry-After", std::to_string(*fault.retryAfterSeconds));
        return reply;
    }

    // The common end of all requests that are to be logged. The fault comes as an argument, so
    // withBody() can pass one of its own for a cut or oversized body in place of the scenario's.
    void handle(const httplib::Request &req, Body body, const std::optional<Match> &match,
        const std::optional<Fault> &fault, httplib::Response &res)
    {
        RecordedRequest recorded;
        recorded.method = req.method;
        recorded.path = rawPath(req);
        const auto question = req.target.find('?');
        if (question != std::string::npos)
            recorded.query = req.target.substr(question + 1);
        for (const auto &[name, value] : req.headers)
            recorded.headers.emplace_back(name, value);
        recorded.body = std::move(body.text);
        recorded.bodySize = body.size;
        recorded.bodySha256 = std::move(body.sha256);
        {
            // Logging comes before faults and the handler, so dropped requests appear in the log
            // too. The copy has neither params nor a body file name, which are filled in
            // afterwards for the handler only.
            std::lock_guard lock(mutex);
            log.push_back(recorded);
        }
        if (body.file)
            recorded.bodyFile = body.file->fileName().toStdString();

        using Kind = Fault::Kind;
        const auto is = [&fault](Kind kind) { return fault && fault->kind == kind; };
        // The connection goes before the handler runs, so the request has no effect; with
        // DropAfter below, the handler has done its work and the client just never learns of it.
        if (is(Kind::Drop)) {
            dropConnection(req);
            return;
        }
        if (match)
            recorded.params = match->params;
        Reply reply;
        // These faults take the handler's place: it is not called, so whatever it would have
        // changed stays as it was.
        if (is(Kind::Status) || is(Kind::BadBody))
            reply = faultReply(*fault);
        else
            reply = match ? match->route.handler(recorded) : Reply::json(404, R"({"error":"NOT_FOUND"})");
        if (is(Kind::DropAfter)) {
            dropConnection(req);
            return;
        }
        // Added to the delay the handler asked for, not put in its place.
        if (is(Kind::SlowHead))
            reply.delay += fault->pause;
        if (is(Kind::SlowBody))
            reply = Reply::trickle(std::move(reply), fault->pause);
        if (is(Kind::DropMidReply))
            reply.dropMidBody = true;

        // When stop() cuts the wait short, the prepared reply is given up for a bare 503.
        if (reply.delay.count() > 0 && !pause(reply.delay)) {
            res.status = 503;
            return;
        }
        res.status = reply.status;
        for (const auto &[name, value] : reply.headers)
            res.set_header(name, value);

        // The first form that applies decides how the body is sent. So `chunks` has no effect
        // beside a script, and `dropMidBody` counts only for a reply that none of the earlier
        // branches takes.
        if (reply.generatedJsonBytes > 0) {
            sendGenerated(reply, res);
        } else if (reply.bytesPerSecond > 0 || reply.cutAt || reply.rangeOfBody) {
            sendMeasured(reply, res);
        } else if (!reply.script.empty()) {
            sendScript(reply, res);
        } else if (!reply.chunks.empty()) {
            res.set_chunked_content_provider(reply.contentType,
                [this, chunks = reply.chunks, pauseLength = reply.chunkPause](size_t, httplib::DataSink &sink) {
                    // One call sends all chunks, with pauses only between them. Returning false
                    // instead of calling done() breaks the body off, so the client can tell it is
                    // incomplete.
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
            // The full length is announced but half is sent: for 10 bytes the client is told 10,
            // receives 5 and then loses the connection.
            res.set_content_provider(reply.body.size(),
                reply.contentType == "application/json" ? uncompressedJson : reply.contentType,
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

    /// Waits for a test's go-ahead; false when the server is stopping.
    bool waitFor(const GoAhead &goAhead)
    {
        // Polls every 2 ms through pause() instead of blocking on the test, so stop() can end the
        // wait even if the go-ahead never comes.
        while (!goAhead.released()) {
            if (!pause(milliseconds(2)))
                return false;
        }
        return true;
    }

    void sendScript(const Reply &reply, httplib::Response &res)
    {
        // The script is copied into the provider because the server calls it after handle() has
        // returned and `reply` is gone.
        res.set_chunked_content_provider(
            reply.contentType,
            [this, script = reply.script, drop = reply.dropAtEnd](size_t, httplib::DataSink &sink) {
                for (const ScriptStep &step : script) {
                    // Within a step the order is pause, go-ahead, bytes. A step without bytes can
                    // therefore serve as a mere wait.
                    if (step.pauseBefore.count() > 0 && !pause(step.pauseBefore))
                        return false;
                    if (step.goAhead && !waitFor(*step.goAhead))
                        return false;
                    if (!step.bytes.empty() && !sink.write(step.bytes.data(), step.bytes.size()))
                        return false;
                }
                if (drop)
                    return false; // the server drops the connection here, inside the body
                sink.done();
                return true;
            },
            [onEnd = reply.onScriptEnd](bool finished) {
                if (onEnd)
                    onEnd(finished);
            });
    }

    static void sendGenerated(const Reply &reply, httplib::Response &res)
    {
        const std::size_t total = reply.generatedJsonBytes;
        const auto counter = reply.bodyBytesSent;
        // Writes from `offset` on, one piece per call, until the connection refuses a write or the body is done.
        const auto write = [total, counter](std::size_t offset, httplib::DataSink &sink) {
            // For a total of 100000 the pieces are 65536 and then 34464 bytes.
            const std::size_t length = std::min(generatedPiece, total - offset);
            const std::string slice = generatedJsonSlice(total, offset, length);
            if (!sink.write(slice.data(), slice.size()))
                return false;
            // Raised only after a write the connection took, so a test can see how far a client
            // let the body run before it broke off.
            if (counter)
                *counter += length;
            return true;
        };
        if (reply.announceLength) {
            res.set_content_provider(total, reply.contentType,
                [write](std::size_t offset, std::size_t, httplib::DataSink &sink) { return write(offset, sink); });
        } else {
            // Without an announced length the position is kept here. It is shared because the
            // provider may be copied and each copy must go on from the same place.
            const auto sent = std::make_shared<std::size_t>(0);
            res.set_chunked_content_provider(
                reply.contentType, [write, total, sent](std::size_t, httplib::DataSink &sink) {
                    // The end is reported in a call of its own, after the one that wrote the last
                    // piece.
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

    /// A plain body through a content provider, which the server cuts to the request's range, paced and cut short
    /// as the reply asks.
    void sendMeasured(const Reply &reply, httplib::Response &res)
    {
        // Shared, so copying the provider does not copy the text.
        const auto body = std::make_shared<const std::string>(reply.body);
        // At 50000 bytes per second, a piece of 5000 goes out and a pause of 100 ms follows. The
        // lower limit of one byte keeps a very low rate from giving empty pieces, which would make
        // no progress.
        const bool paced = reply.bytesPerSecond > 0;
        // A tenth of a second's worth per piece, so the pace holds for small bodies too.
        const std::size_t piece = paced ? std::max<std::size_t>(1, reply.bytesPerSecond / 10) : generatedPiece;
        // A cut beyond the end is the same as none. For a body of 1000 bytes with a cut at 300,
        // bytes 0 to 299 are sent; the full length has been announced, so the client sees that the
        // rest is missing.
        const std::size_t cut = std::min(reply.cutAt.value_or(body->size()), body->size());
        res.set_content_provider(body->size(), reply.contentType,
            [this, body, piece, cut, paced](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                if (offset >= cut)
                    return false; // the server drops the connection here
                // `length` is what is still wanted of the requested range, so a piece stops at the
                // range's end as well as at the cut.
                const std::size_t count = std::min({ piece, length, cut - offset });
                if (!sink.write(body->data() + offset, count))
                    return false;
                return !paced || pause(milliseconds(100));
            });
    }

    /// A request without a body to read (GET, OPTIONS).
    void withoutBody(const httplib::Request &req, httplib::Response &res)
    {
        const std::optional<Match> match = find(req.method, rawPath(req));
        const std::optional<Fault> fault = faultFor(req.method, match);
        Body body;
        body.text = req.body;
        body.size = req.body.size();
        Sha256 hash;
        hash.add(req.body.data(), req.body.size());
        body.sha256 = hash.hex();
        handle(req, std::move(body), match, fault, res);
    }

    // Reads the body itself, so that it can be delayed, cut, limited or written to a file. Route
    // and fault are settled first, which also means that a request whose body never completes is
    // counted by faultFor().
    void withBody(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader)
    {
        const std::optional<Match> match = find(req.method, rawPath(req));
        const std::optional<Fault> fault = faultFor(req.method, match);
        // Waits before the first byte of the body is taken. If the server is stopped meanwhile,
        // the request is neither logged nor handled.
        if (match && match->route.options.readBodyAfter.count() > 0 && !pause(match->route.options.readBodyAfter))
            return;
        const bool slowRead = fault && fault->kind == Fault::Kind::SlowRead;
        if (slowRead && !pause(fault->pause))
            return;
        const bool dropMidway = fault && fault->kind == Fault::Kind::DropMidRequest;
        // A body sent without Content-Length counts as 0 announced bytes, so the completeness
        // check further down does not apply to it.
        const std::uint64_t announced
            = req.has_header("Content-Length") ? std::stoull(req.get_header_value("Content-Length")) : 0;
        // A limit of 0 means that the body is kept in memory without a limit; a larger value both
        // sends it to a file and caps it.
        const std::uint64_t limit = match ? match->route.options.spoolBodyLimit : 0;

        Body body;
        if (limit > 0) {
            body.file = std::make_unique<QTemporaryFile>();
            if (!body.file->open()) {
                res.status = 500;
                return;
            }
        }
        Sha256 hash;
        bool tooLarge = false;
        bool cut = false;
        // Hash and size cover exactly the bytes that were kept, whether in memory or in the file.
        const auto keep = [&](const char *data, std::size_t length) {
            hash.add(data, length);
            if (body.file)
                body.file->write(data, qint64(length));
            else
                body.text.append(data, length);
            body.size += length;
        };
        reader([&](const char *data, std::size_t length) {
            // For 1000 announced bytes arriving 400 at a time, the first piece is kept whole and
            // the second gives 100, so reading stops at exactly 500. The kept size stays below
            // half until then, so the subtraction cannot wrap.
            if (dropMidway && body.size + length >= announced / 2) {
                keep(data, announced / 2 - body.size);
                cut = true;
                return false;
            }
            // The piece that would pass the limit is dropped whole, so the kept body never exceeds
            // it. A body of exactly the limit is accepted.
            if (limit > 0 && body.size + length > limit) {
                tooLarge = true;
                return false;
            }
            keep(data, length);
            return true;
        });
        // The handler opens the file by name, so bytes still in this object's buffer would be
        // missing for it.
        if (body.file)
            body.file->flush();
        body.sha256 = hash.hex();
        if (cut) {
            // Logged like any request, so a test sees that it arrived; never handled.
            handle(req, std::move(body), match, Fault::drop(), res);
            return;
        }
        // An oversized body also stops short of its announced length, so it has to be left out
        // here to reach its 413 below.
        if (!tooLarge && body.size < announced) {
            // The client went away before its body was complete: nothing to apply, nobody to answer.
            return;
        }
        if (tooLarge) {
            // The 413 replaces a fault chosen by the scenario. The handler does not run, but the
            // request is logged with the bytes kept so far.
            handle(req, std::move(body), match, Fault::withStatus(413, "PAYLOAD_TOO_LARGE"), res);
            return;
        }
        handle(req, std::move(body), match, fault, res);
    }
};

FakeBackend::FakeBackend()
    : d(std::make_unique<Private>())
{
    // GET and OPTIONS go through the plain form. The other methods are given a reader, so their
    // body stays unread until withBody() asks for it.
    auto plain = [this](const httplib::Request &req, httplib::Response &res) { d->withoutBody(req, res); };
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
    // The server thread uses `d`, so it must be joined before the members go; destroying a
    // std::thread that is still joinable would end the program.
    stop();
}

void FakeBackend::setRequestsPerConnection(std::size_t count)
{
    // Replaces the limit of 1 set in the constructor. With more than one, an idle connection may
    // keep stop() waiting.
    d->server.set_keep_alive_max_count(count);
}

// Starts the server and returns its port once it accepts connections. A call while it is running
// returns the current port and ignores the argument. Port 0 lets the system choose a free one.
int FakeBackend::start(int port)
{
    if (d->thread.joinable())
        return d->port;
    {
        // An earlier stop() left the flag set; without this, each pause() after a restart would
        // end at once.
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
    // Binding was done on the caller's thread, so the port is known and a failure is thrown there;
    // only the accept loop runs on the new thread.
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // A stop() before the server thread reached its accept loop would be lost and the join would never return.
    for (int waited = 0; !d->server.is_running(); ++waited) {
        // Gives up after 5000 sleeps of at least 1 ms, and joins the thread before throwing so
        // that none is left behind.
        if (waited == 5000) {
            d->server.stop();
            d->thread.join();
            throw std::runtime_error("the fake backend did not start listening");
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    return d->port;
}

// Ends waits first, then the server, then joins its thread. In another order the join could last
// as long as the longest delay a handler is waiting out. A call when nothing runs returns at once.
void FakeBackend::stop()
{
    if (!d->thread.joinable())
        return;
    {
        // Set under the mutex that pause() waits with, so a handler between testing the flag and
        // falling asleep cannot miss the wake-up.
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
    // Before start() the port is still 0, so the address is of use only afterwards.
    return "http://127.0.0.1:" + std::to_string(d->port);
}

// Registering the same method and path again replaces the handler and options. Routes may be added
// while the server runs; a request that has already found its route keeps the old one.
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
        // The replaced pattern keeps its place in the list, and so its rank in a tie. The text
        // must be equal: "/a/:x" and "/a/:y" are two patterns.
        if (pattern.method == method && pattern.path == path) {
            pattern.route = std::move(route);
            return;
        }
    }
    d->patterns.push_back({ method, path, std::move(segments), std::move(route) });
}

void FakeBackend::on(const std::string &method, const std::string &path, Reply reply, RouteOptions options)
{
    // Each request gets its own copy, so what handle() does to a reply does not carry over to the
    // next.
    on(
        method, path, [reply](const RecordedRequest &) { return reply; }, options);
}

void FakeBackend::onSequence(const std::string &method, const std::string &path, std::vector<Reply> replies)
{
    if (replies.empty())
        throw std::invalid_argument("onSequence needs at least one reply");
    // The counter has its own mutex because handlers run without the backend's. It is shared
    // because a mutex cannot be copied, and copies of the handler must go through one sequence.
    auto next = std::make_shared<std::pair<std::mutex, size_t>>();
    on(method, path, [replies = std::move(replies), next](const RecordedRequest &) {
        std::lock_guard lock(next->first);
        // The last reply repeats: with two replies, requests get the first, the second, and then
        // the second again.
        const size_t index = std::min(next->second++, replies.size() - 1);
        return replies[index];
    });
}

void FakeBackend::setFaults(FaultScenario scenario)
{
    std::lock_guard lock(d->mutex);
    // The seed is read before the scenario is moved away. Reseeding and clearing the counts make a
    // scenario that is set again run from its beginning.
    d->faultChance.seed(scenario.seed());
    d->faults = std::move(scenario);
    d->faultCounts.clear();
}

void FakeBackend::clearFaults()
{
    // A scenario without rules gives no faults; request counts start again as well.
    setFaults(FaultScenario());
}

std::vector<RecordedRequest> FakeBackend::requests() const
{
    std::lock_guard lock(d->mutex);
    // Returned as a copy, so the caller can look through it while further requests arrive.
    return d->log;
}

std::vector<RecordedRequest> FakeBackend::requestsTo(const std::string &method, const std::string &path) const
{
    std::vector<RecordedRequest> found;
    for (const RecordedRequest &request : requests()) {
        // Compares the path as sent, without its query, and not the registered one: a request
        // served by "/users/:id" is found under "/users/7".
        if (request.method == method && request.path == path)
            found.push_back(request);
    }
    return found;
}

void FakeBackend::clearLog()
{
    std::lock_guard lock(d->mutex);
    // Only the log is emptied; the counts that fault rules go by continue.
    d->log.clear();
}

} // namespace tavoni::fakebackend
