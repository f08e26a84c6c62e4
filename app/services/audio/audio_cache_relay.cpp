#include "app/services/audio/audio_cache_relay.h"

#include "app/services/audio/caching_audio_source.h"
#include "platform/async/guard.h"
#include "platform/log/log.h"

#include <httplib.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <unistd.h>

namespace tavoni {

namespace {

const QString audioCacheRelayTag = QStringLiteral("[audio] ");

using Clock = std::chrono::steady_clock;
using Snapshot = CacheProgress::Snapshot;
using Phase = CacheProgress::Phase;

// Waits are cut into slices so a stopping relay is noticed at once, whatever the wait is for.
constexpr auto waitSlice = std::chrono::milliseconds(100);
// One read of the cache file per write to the player.
constexpr std::int64_t readPiece = 64 * 1024;
// Bytes of a passed-through range held between the network and the player; beyond it the fetch stops reading.
constexpr qint64 passBufferBytes = 256 * 1024;

/// The bytes of one passed-through range on their way from the signed link (UI thread) to the player (a handler).
struct PassThrough
{
    std::mutex mutex;
    std::condition_variable changed;
    std::string bytes;
    bool ended = false;
};

/// A descriptor of the cache file, opened by the first read of an answer and closed with it.
struct FileReader
{
    int fd = -1;
    ~FileReader()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

/// The first and last byte of the one range asked, inside `total` bytes; none when it asks none of them.
std::optional<std::pair<std::int64_t, std::int64_t>> rangeWithin(const httplib::Range &range, std::int64_t total)
{
    const auto [first, last] = range;
    if (first < 0) {
        if (last <= 0 || total == 0)
            return std::nullopt;
        return std::pair(std::max<std::int64_t>(0, total - last), total - 1);
    }
    if (first >= total)
        return std::nullopt;
    const std::int64_t end = last < 0 ? total - 1 : std::min<std::int64_t>(last, total - 1);
    if (first > end)
        return std::nullopt;
    return std::pair<std::int64_t, std::int64_t>(first, end);
}

std::string hexPath()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return "/" + QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex().toStdString();
}

} // namespace

/// What the server's threads share with the relay: every member is guarded or atomic.
struct AudioCacheRelay::Core
{
    explicit Core(Options o)
        : options(o)
    {
    }

    const Options options;
    std::atomic<bool> stopping { false };
    std::atomic<std::uint64_t> nextPass { 1 };
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const CacheProgress>> sources; // by path
    std::map<std::uint64_t, std::shared_ptr<PassThrough>> passes; // by fetch id, while its answer runs

    std::shared_ptr<const CacheProgress> source(const std::string &path)
    {
        std::lock_guard lock(mutex);
        const auto found = sources.find(path);
        return found == sources.end() ? nullptr : found->second;
    }
    std::shared_ptr<PassThrough> pass(std::uint64_t id)
    {
        std::lock_guard lock(mutex);
        const auto found = passes.find(id);
        return found == passes.end() ? nullptr : found->second;
    }

    /// Waits until `ready` holds, the download ends, the relay stops or no byte came for the stall limit.
    Snapshot await(const CacheProgress &progress, const std::function<bool(const Snapshot &)> &ready) const
    {
        Clock::time_point lastChange = Clock::now();
        qint64 lastWritten = -1;
        while (true) {
            const Snapshot now = progress.waitFor(ready, waitSlice);
            if (ready(now) || now.isFinal() || stopping)
                return now;
            if (now.written != lastWritten) {
                lastWritten = now.written;
                lastChange = Clock::now();
            } else if (Clock::now() - lastChange > options.stallLimit) {
                return now;
            }
        }
    }
};

struct AudioCacheRelay::Server
{
    httplib::Server http;
};

/// A passed-through range's request, on the UI thread.
struct AudioCacheRelay::Fetch
{
    QPointer<QNetworkReply> reply;
    std::shared_ptr<PassThrough> pass;
    std::int64_t first = 0;
    bool headChecked = false;
};

namespace {

/// What a handler asks of the UI thread for a passed-through range, each a queued call.
struct Courier
{
    std::function<void(std::uint64_t id, QUrl url, std::int64_t first, std::int64_t last)> begin;
    std::function<void(std::uint64_t id)> more;
    std::function<void(std::uint64_t id)> end;
};

template<class CoreT>
httplib::ContentProvider fromFile(
    std::shared_ptr<CoreT> core, std::shared_ptr<const CacheProgress> progress, std::int64_t first)
{
    auto reader = std::make_shared<FileReader>();
    return [core, progress, reader, first](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
        const std::int64_t at = first + std::int64_t(offset);
        const Snapshot now = core->await(*progress, [at](const Snapshot &s) { return s.written > at; });
        if (now.written <= at || core->stopping)
            return false; // failed, stalled or stopping: the player sees the answer end early
        if (reader->fd < 0 && (reader->fd = progress->openForReading()) < 0)
            return false;
        std::string piece(
            std::size_t(std::min<std::int64_t>({ std::int64_t(length), std::int64_t(now.written - at), readPiece })),
            '\0');
        const ssize_t got = ::pread(reader->fd, piece.data(), piece.size(), at);
        return got > 0 && sink.write(piece.data(), std::size_t(got));
    };
}

/// The download as it grows, for an answer whose length is not known yet: it ends with the download, and early
/// when the download fails, stalls or the relay stops.
template<class CoreT>
httplib::ContentProviderWithoutLength growingFile(
    std::shared_ptr<CoreT> core, std::shared_ptr<const CacheProgress> progress)
{
    auto reader = std::make_shared<FileReader>();
    return [core, progress, reader](std::size_t offset, httplib::DataSink &sink) {
        const std::int64_t at = std::int64_t(offset);
        const Snapshot now = core->await(*progress, [at](const Snapshot &s) { return s.written > at; });
        if (core->stopping)
            return false;
        if (now.written <= at) {
            if (now.phase != Phase::Complete)
                return false;
            sink.done();
            return true;
        }
        if (reader->fd < 0 && (reader->fd = progress->openForReading()) < 0)
            return false;
        std::string piece(std::size_t(std::min<std::int64_t>(now.written - at, readPiece)), '\0');
        const ssize_t got = ::pread(reader->fd, piece.data(), piece.size(), at);
        return got > 0 && sink.write(piece.data(), std::size_t(got));
    };
}

template<class CoreT>
httplib::ContentProvider passedThrough(std::shared_ptr<CoreT> core, std::shared_ptr<PassThrough> pass,
    const Courier &courier, QUrl url, std::uint64_t id, std::int64_t first, std::int64_t last)
{
    // Started by the first write, so a HEAD never fetches anything.
    auto started = std::make_shared<bool>(false);
    return
        [core, pass, courier, url, id, first, last, started](std::size_t, std::size_t length, httplib::DataSink &sink) {
            if (!*started) {
                *started = true;
                courier.begin(id, url, first, last);
            }
            std::string chunk;
            {
                std::unique_lock lock(pass->mutex);
                const Clock::time_point giveUp = Clock::now() + core->options.stallLimit;
                while (pass->bytes.empty() && !pass->ended && !core->stopping && Clock::now() < giveUp)
                    pass->changed.wait_for(lock, waitSlice);
                chunk.swap(pass->bytes);
            }
            if (chunk.empty())
                return false;
            courier.more(id);
            if (chunk.size() > length)
                chunk.resize(length);
            return sink.write(chunk.data(), chunk.size());
        };
}

template<class CoreT>
void answer(std::shared_ptr<CoreT> core, const httplib::Request &req, httplib::Response &res, const Courier &courier)
{
    const std::shared_ptr<const CacheProgress> progress = core->source(req.path);
    if (!progress) {
        res.status = 404;
        return;
    }
    const Snapshot head = core->await(*progress, [](const Snapshot &s) { return s.phase != Phase::Waiting; });
    std::optional<std::int64_t> announced = head.total;
    if (!announced && head.phase == Phase::Complete)
        announced = head.written;
    if (head.phase == Phase::Failed || head.phase == Phase::Waiting) {
        res.status = head.phase == Phase::Waiting ? 504 : 502;
        return;
    }
    const std::string type
        = head.contentType.isEmpty() ? std::string("application/octet-stream") : head.contentType.toStdString();
    if (!announced) {
        // Storage that announced no length: the whole body as it comes, without ranges (a server may answer a range
        // request with the whole body), rather than an answer that waits for the end of the download.
        const_cast<httplib::Request &>(req).ranges.clear();
        res.status = 200;
        res.set_chunked_content_provider(type, growingFile(core, progress));
        return;
    }
    const std::int64_t total = *announced;
    res.set_header("Accept-Ranges", "bytes");

    // The server cuts whatever it is given to the request's range once more, so the range is applied here and the
    // server's copy of it emptied (the request object is the server's own, only handed over as const).
    auto &ranges = const_cast<httplib::Request &>(req).ranges;
    std::int64_t first = 0;
    std::int64_t last = total - 1;
    if (!ranges.empty()) {
        const auto asked = ranges.size() == 1 ? rangeWithin(ranges.front(), total) : std::nullopt;
        ranges.clear();
        if (!asked) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(total));
            return;
        }
        std::tie(first, last) = *asked;
        res.status = 206;
        res.set_header("Content-Range",
            "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(total));
    } else {
        res.status = 200;
    }
    if (total == 0) {
        res.set_content(std::string(), type);
        return;
    }
    const std::size_t length = std::size_t(last - first + 1);
    if (head.phase == Phase::Complete || first <= head.written + core->options.waitAheadBytes) {
        res.set_content_provider(length, type, fromFile(core, progress, first));
        return;
    }
    const std::uint64_t id = core->nextPass++;
    auto pass = std::make_shared<PassThrough>();
    {
        std::lock_guard lock(core->mutex);
        core->passes[id] = pass;
    }
    res.set_content_provider(length, type, passedThrough(core, pass, courier, progress->signedUrl(), id, first, last),
        [core, id, courier](bool) {
            {
                std::lock_guard lock(core->mutex);
                core->passes.erase(id);
            }
            courier.end(id);
        });
}

} // namespace

AudioCacheRelay::AudioCacheRelay(QObject *parent)
    : AudioCacheRelay(Options {}, parent)
{
}

AudioCacheRelay::AudioCacheRelay(Options options, QObject *parent)
    : QObject(parent)
    , m_core(std::make_shared<Core>(options))
    , m_network(new QNetworkAccessManager(this))
{
}

AudioCacheRelay::~AudioCacheRelay()
{
    stop();
}

QUrl AudioCacheRelay::serve(const CachingAudioSource &source)
{
    if (!ensureListening())
        return {};
    const std::string path = hexPath();
    {
        std::lock_guard lock(m_core->mutex);
        m_core->sources[path] = source.shared();
    }
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QString::fromStdString(path)));
}

void AudioCacheRelay::withdraw(const QUrl &link)
{
    std::lock_guard lock(m_core->mutex);
    m_core->sources.erase(link.path().toStdString());
}

bool AudioCacheRelay::ensureListening()
{
    if (m_server)
        return true;
    m_core->stopping = false;
    auto server = std::make_unique<Server>();
    // One answer per connection: an idle kept-alive connection would hold stop() for its whole time-out.
    server->http.set_keep_alive_max_count(1);
    // Queued onto this object: the handlers never touch it themselves, and stop() joins them before it goes.
    Courier courier {
        .begin =
            [this](std::uint64_t id, QUrl url, std::int64_t first, std::int64_t last) {
                QMetaObject::invokeMethod(this,
                    async::guarded(audioCacheRelayTag, [=, this] { beginFetch(id, url, first, last); }),
                    Qt::QueuedConnection);
            },
        .more =
            [this](std::uint64_t id) {
                QMetaObject::invokeMethod(
                    this, async::guarded(audioCacheRelayTag, [=, this] { readFetch(id); }), Qt::QueuedConnection);
            },
        .end =
            [this](std::uint64_t id) {
                QMetaObject::invokeMethod(
                    this, async::guarded(audioCacheRelayTag, [=, this] { endFetch(id); }), Qt::QueuedConnection);
            },
    };
    server->http.Get(".*", [core = m_core, courier](const httplib::Request &req, httplib::Response &res) {
        answer(core, req, res, courier);
    });
    const int port = server->http.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        log::write(QStringLiteral("[audio] 재생 중계 서버를 열지 못했어요"));
        return false;
    }
    httplib::Server *http = &server->http;
    m_thread = std::thread([http] { http->listen_after_bind(); });
    // A stop before the thread reached its accept loop would be lost and the join would never return.
    for (int waited = 0; !http->is_running(); ++waited) {
        if (waited == 5000) {
            http->stop();
            m_thread.join();
            log::write(QStringLiteral("[audio] 재생 중계 서버가 시작되지 않았어요"));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_server = std::move(server);
    m_port = port;
    return true;
}

void AudioCacheRelay::stop()
{
    if (!m_server)
        return;
    m_core->stopping = true;
    m_server->http.stop();
    m_thread.join();
    m_server.reset();
    m_port = 0;
    for (auto &[id, fetch] : m_fetches) {
        if (fetch->reply) {
            fetch->reply->disconnect(this);
            fetch->reply->abort();
            fetch->reply->deleteLater();
        }
    }
    m_fetches.clear();
    std::lock_guard lock(m_core->mutex);
    m_core->sources.clear();
    m_core->passes.clear();
}

void AudioCacheRelay::beginFetch(std::uint64_t id, QUrl url, std::int64_t first, std::int64_t last)
{
    std::shared_ptr<PassThrough> pass = m_core->pass(id);
    if (!pass)
        return; // its answer has already ended
    QNetworkRequest request(url);
    request.setRawHeader("Range", QStringLiteral("bytes=%1-%2").arg(first).arg(last).toLatin1());
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply *reply = m_network->get(request);
    reply->setReadBufferSize(passBufferBytes);
    auto fetch = std::make_unique<Fetch>();
    fetch->reply = reply;
    fetch->pass = std::move(pass);
    fetch->first = first;
    m_fetches[id] = std::move(fetch);
    connect(reply, &QNetworkReply::readyRead, this, async::guarded(audioCacheRelayTag, [this, id] { readFetch(id); }));
    connect(reply, &QNetworkReply::finished, this, async::guarded(audioCacheRelayTag, [this, id] { readFetch(id); }));
}

void AudioCacheRelay::readFetch(std::uint64_t id)
{
    const auto found = m_fetches.find(id);
    if (found == m_fetches.end() || !found->second->reply)
        return;
    Fetch &fetch = *found->second;
    QNetworkReply *reply = fetch.reply;
    bool refused = false;
    if (!fetch.headChecked) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const bool redirect = status.isValid() && status.toInt() >= 300 && status.toInt() < 400;
        if ((!status.isValid() || redirect) && !reply->isFinished())
            return;
        // Only the asked bytes may reach the player: a link that ignores the range would hand it the file's start.
        const QByteArray expected = QStringLiteral("bytes %1-").arg(fetch.first).toLatin1();
        refused = status.toInt() != 206 || !reply->rawHeader("Content-Range").startsWith(expected);
        fetch.headChecked = true;
    }
    {
        std::lock_guard lock(fetch.pass->mutex);
        const qint64 room = passBufferBytes - qint64(fetch.pass->bytes.size());
        if (!refused && room > 0 && reply->bytesAvailable() > 0)
            fetch.pass->bytes += reply->read(room).toStdString();
        if (refused || (reply->isFinished() && reply->bytesAvailable() == 0))
            fetch.pass->ended = true;
    }
    fetch.pass->changed.notify_all();
    if (refused) {
        log::write(QStringLiteral("[audio] 재생 중계 구간 받기 실패 (%1): HTTP %2")
                       .arg(reply->url().host())
                       .arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()));
        reply->disconnect(this);
        reply->abort();
    }
}

void AudioCacheRelay::endFetch(std::uint64_t id)
{
    const auto found = m_fetches.find(id);
    if (found == m_fetches.end())
        return;
    if (QNetworkReply *reply = found->second->reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_fetches.erase(found);
}

/// The run's relay.
const state::ServiceProvider<AudioCacheRelay> audioCacheRelayProvider { QStringLiteral("audioCacheRelay"),
    state::Lifetime::KeepAlive,
    [](state::Ref &) { return new state::Service<AudioCacheRelay>(std::make_unique<AudioCacheRelay>()); } };

} // namespace tavoni
