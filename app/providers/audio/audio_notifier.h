#pragma once

#include "app/core/account_boundary.h"
#include "app/core/provider_cycle.h"
#include "app/providers/audio/audio_state.h"
#include "app/providers/audio/live_stream_sources.h"
#include "app/services/audio/audio_player.h"
#include "platform/async/future.h"
#include "platform/async/timers.h"
#include "platform/state/provider.h"
#include "platform/state/ref.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

class ApiService;
class AudioCacheRelay;
class AudioFetchSettings;
class AudioStorage;
class AudioStreamRegistry;

/// Records that playback of a lecture started, from "local" or "stream"; never waited for.
using PlayStartRecorder = std::function<void(const QString &source, const QString &taskId)>;

/// The app's one audio player and what every screen reads of it. A lecture plays from its local file or streams
/// from a short-lived signed link while a caching source keeps it for next time. Loads are fenced twice: a newer
/// load makes every older one stale, and a server load also ends with the account it began under, so a late answer
/// never changes the player or what the screen shows.
class AudioNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    // One signal per field, so a position tick re-evaluates only what reads the position.
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(double positionSeconds READ positionSeconds NOTIFY positionChanged)
    Q_PROPERTY(double durationSeconds READ durationSeconds NOTIFY durationChanged)
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY loadedChanged)
    Q_PROPERTY(bool needsWifi READ needsWifi NOTIFY loadedChanged)
    Q_PROPERTY(int playEpoch READ playEpoch NOTIFY playEpochChanged)

public:
    struct Parts
    {
        AudioPlayerFactory players;
        QPointer<ApiService> api;
        AudioStorage *storage = nullptr;
        AudioCacheRelay *relay = nullptr;
        AudioStreamRegistry *registry = nullptr;
        LiveStreamSources *liveSources = nullptr;
        AudioFetchSettings *fetch = nullptr;
        PlayStartRecorder recordPlayStart;
    };

    static constexpr std::chrono::milliseconds skipStep { 5000 };
    static constexpr int serverAttempts = 3;

    AudioNotifier(state::Ref ref, Parts parts);
    ~AudioNotifier() override;

    const AudioState &state() const { return m_state; }
    bool isPlaying() const { return m_state.isPlaying; }
    double positionSeconds() const { return m_state.positionSeconds(); }
    double durationSeconds() const { return double(m_state.duration.count()) / 1000.0; }
    double speed() const { return m_state.speed; }
    bool isLoaded() const { return m_state.isLoaded; }
    bool needsWifi() const { return m_state.needsWifi; }
    int playEpoch() const { return m_state.playEpoch; }

    QCoro::Task<void> loadFile(QString path, QString taskId);
    QCoro::Task<void> loadFromServer(QString taskId);
    /// A usable source of the lecture is loaded: a local file, or a stream whose link still lives or whose cache
    /// file is complete. False while any load is under way.
    bool hasLoadedTask(const QString &taskId) const;

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void togglePlay();
    /// A jump by the user: counts as one (`playEpoch`), to whole milliseconds.
    Q_INVOKABLE void seekToSeconds(double seconds);
    /// The seek bar's drag: seeks without counting as a jump.
    Q_INVOKABLE void scrubTo(qint64 milliseconds);
    Q_INVOKABLE void rewind();
    /// Never jumps to the end: a step past it does nothing.
    Q_INVOKABLE void forward();
    Q_INVOKABLE void setSpeed(double speed);

    /// Ends when the seek loop has drained; tests and callers that must know the player is there await it.
    async::Future<void> seekSettled() const;

    /// Waits for the download, then forgets the stream and, when the account it began under has left or the lecture
    /// was purged meanwhile, deletes what it left: the cache file, ".mime" and ".part".
    static QCoro::Task<void> discardStreamingCacheIfAccountLeft(AccountStamp stamp, QString cacheFile,
        std::shared_ptr<CachingAudioSource> source, QString taskId,
        std::weak_ptr<QHash<QString, time::Instant>> registry);

Q_SIGNALS:
    void isPlayingChanged();
    void positionChanged();
    void durationChanged();
    void speedChanged();
    void loadedChanged();
    void playEpochChanged();

private:
    struct LoadedAudio
    {
        QString taskId;
        int epoch = 0;
        std::optional<time::Instant> issuedAt;
        std::optional<QString> cacheFile;
    };

    int beginLoad();
    void endLoad(int epoch);
    bool current(int epoch) const { return m_epoch == epoch && !m_disposed; }
    bool current(int epoch, const AccountStamp &stamp) const;
    QCoro::Task<void> loadFromServer(QString taskId, int epoch);
    /// False when the load turned stale while it waited.
    QCoro::Task<bool> backOff(int attempt, int epoch, AccountStamp stamp);
    void cancelRetryWait();
    void setLoaded(bool loaded, bool needsWifi);

    void runSeek(std::chrono::milliseconds target);
    QCoro::Task<void> seekLoop();
    std::chrono::milliseconds seekAnchor() const;
    void bumpPlayEpoch();
    void onPlayerError();
    void dispose();

    Parts m_parts;
    std::unique_ptr<AudioPlayer> m_player;
    AudioState m_state;
    std::optional<LoadedAudio> m_loaded;
    int m_epoch = 0;
    std::optional<int> m_inFlight;
    ProviderCycle m_cycle;
    std::optional<async::Timers::Id> m_retryTimer;
    std::optional<async::Promise<void>> m_retryWait;
    std::optional<std::chrono::milliseconds> m_pendingSeek;
    bool m_seeking = false;
    async::Promise<void> m_seekDrained;
    QUrl m_servedLink;
    bool m_disposed = false;
};

/// The run's player state: kept for the container's life; the sign-in flow drops it (a fresh one has a new player).
extern const state::Provider<AudioNotifier> audioProvider;

} // namespace tavoni
