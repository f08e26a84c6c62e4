#pragma once

#include "platform/state/service.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>

class QNetworkAccessManager;
class QNetworkReply;

namespace tavoni {

class CachingAudioSource;

/// Hands caching sources to the media player as loopback links: an HTTP server on 127.0.0.1 (a free port, started
/// on first use) answers GET and HEAD, with or without one byte range, under a random 128-bit path per source;
/// every other path and method gets 404. Bytes the download has written (or will write soon) come from its file
/// as it grows; a range far beyond them (an MP4 index at the end, say) is fetched from the signed link with a range
/// request and passed through without being stored, so a lecture is still downloaded only once. The server's
/// handlers run on its own threads and read sources only through their thread-safe progress; the fetches of
/// passed-through ranges run on this object's thread and hand their bytes over through a guarded buffer.
class AudioCacheRelay : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        /// A range that starts at most this far past the downloaded bytes waits for the download; one further on
        /// is fetched from the signed link.
        std::int64_t waitAheadBytes = 512 * 1024;
        /// An answer that gets no new byte for this long ends (the player then asks again or reports an error).
        std::chrono::milliseconds stallLimit = std::chrono::seconds(20);
    };

    explicit AudioCacheRelay(QObject *parent = nullptr);
    explicit AudioCacheRelay(Options options, QObject *parent = nullptr);
    /// Stops the server first.
    ~AudioCacheRelay() override;

    /// The loopback link the player opens for `source` ("http://127.0.0.1:<port>/<32 hex digits>"); empty when
    /// the server cannot listen. The source's progress stays served until withdrawn or stopped, even after the
    /// source object is gone, so the player can still seek in a finished download.
    QUrl serve(const CachingAudioSource &source);
    /// Ends serving the source behind `link`; its path answers 404 from now on.
    void withdraw(const QUrl &link);
    /// Stops listening, ends every answer in progress and waits for the server's threads; served links die. A
    /// later `serve` starts a new server.
    void stop();
    /// The port listened on; 0 when stopped.
    int port() const { return m_port; }

private:
    struct Core;
    struct Server;
    struct Fetch;

    bool ensureListening();
    void beginFetch(std::uint64_t id, QUrl url, std::int64_t first, std::int64_t last);
    void readFetch(std::uint64_t id);
    void endFetch(std::uint64_t id);

    const std::shared_ptr<Core> m_core;
    std::unique_ptr<Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    QNetworkAccessManager *m_network;
    std::map<std::uint64_t, std::unique_ptr<Fetch>> m_fetches;
};

/// The run's relay, made on first use and kept for the container's life.
extern const state::ServiceProvider<AudioCacheRelay> audioCacheRelayProvider;

} // namespace tavoni
