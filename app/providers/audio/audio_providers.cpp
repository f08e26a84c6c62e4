/*
 * Builds the app's audio player and the two per-lecture objects that QML reads. AudioLoadNotifier
 * looks for a local file through the resolver and has the shared AudioNotifier load that file or
 * the server's stream. PlayerStatusNotifier listens to that load, the player and the connection,
 * and folds them into one status. The providers at the end wire these together: watching an
 * enabled status also watches the load of the same lecture, and so starts it.
 */
#include "app/providers/audio/audio_providers.h"

#include "platform/async/guard.h"
#include "platform/state/ref.h"

#include "app/providers/audio/audio_fetch_settings.h"
#include "app/providers/audio/audio_stream_registry.h"
#include "app/services/api/api_service.h"
#include "app/services/audio/audio_cache_relay.h"
#include "app/services/audio/audio_storage.h"
#include "app/shell/connectivity_providers.h"
#include "platform/async/spawn.h"

namespace tavoni {

namespace {
const QString audioProvidersTag = QStringLiteral("[audio] ");

// A free coroutine with value parameters, so that storage and id live in its own frame and not in
// the closure that called it. Without a store it answers none, which sends the caller to the
// server.
QCoro::Task<std::optional<QString>> resolveWith(AudioStorage *storage, QString taskId)
{
    if (!storage)
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> resolving = storage->resolve(std::move(taskId));
    co_return co_await std::move(resolving);
}
} // namespace

AudioLoadNotifier::AudioLoadNotifier(state::Ref ref, AudioNotifier &audio, AudioFileResolver resolve, QString taskId)
{
    // The coroutine runs inside this constructor up to its first real wait. If the lecture is
    // loaded already, loading() is false before anyone could connect to the signal, so listeners
    // must also read the value once.
    async::spawn(load(ref, &audio, std::move(resolve), std::move(taskId)), audioProvidersTag);
}

QCoro::Task<void> AudioLoadNotifier::load(
    state::Ref ref, QPointer<AudioNotifier> audio, AudioFileResolver resolve, QString taskId)
{
    const QPointer<AudioLoadNotifier> self(this);
    try {
        // With the player gone or the lecture already loaded, the code falls through to the end:
        // loading turns false and the error stays empty.
        if (audio && !audio->hasLoadedTask(taskId)) {
            QCoro::Task<std::optional<QString>> resolving = resolve(taskId);
            const std::optional<QString> file = co_await std::move(resolving);
            // The screen may have closed while the file was looked up. A load of a disposed
            // provider must not replace what the player holds by now.
            if (ref.alive() && audio) {
                QCoro::Task<void> loading = file ? audio->loadFile(*file, taskId) : audio->loadFromServer(taskId);
                co_await std::move(loading);
            }
        }
    } catch (const std::exception &error) {
        // Set before the signal below, because `error` and `loading` share loadingChanged as their
        // notification.
        if (self)
            m_error = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    m_loading = false;
    Q_EMIT loadingChanged();
}

// Connects to nothing, so the status keeps its initial value for the object's life.
PlayerStatusNotifier::PlayerStatusNotifier(QObject *parent)
    : QObject(parent)
{
}

PlayerStatusNotifier::PlayerStatusNotifier(
    AudioNotifier &audio, AudioLoadNotifier &load, IsOfflineNotifier &offline, QString taskId)
    : m_audio(&audio)
    , m_load(&load)
    , m_offline(&offline)
    , m_taskId(std::move(taskId))
{
    connect(&audio, &AudioNotifier::loadedChanged, this,
        async::guarded(audioProvidersTag, this, &PlayerStatusNotifier::update));
    connect(&load, &AudioLoadNotifier::loadingChanged, this,
        async::guarded(audioProvidersTag, this, &PlayerStatusNotifier::update));
    connect(&offline, &IsOfflineNotifier::offlineChanged, this,
        async::guarded(audioProvidersTag, this, &PlayerStatusNotifier::update));
    // Gives the first status without waiting for a signal, which may never come if the load ended
    // before the connections were made.
    update();
}

void PlayerStatusNotifier::update()
{
    // Without player or load the last status stays. A missing connection notifier does not stop
    // the update; it counts as online.
    if (!m_audio || !m_load)
        return;
    const PlayerStatus next = resolvePlayerStatus(
        m_load->loading(), m_audio->needsWifi(), m_offline && m_offline->offline(), m_audio->hasLoadedTask(m_taskId));
    // Several signals can lead to the same status; QML is told only when the result differs.
    if (next == m_status)
        return;
    m_status = next;
    Q_EMIT statusChanged();
}

const state::ServiceProvider<AudioFileResolver> audioFileResolverProvider { QStringLiteral("audioFileResolver"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        AudioStorage *storage = ref.watch(audioStorageProvider)->get();
        return new state::Service<AudioFileResolver>(std::make_unique<AudioFileResolver>(
            [storage](QString taskId) { return resolveWith(storage, std::move(taskId)); }));
    } };

const state::ServiceProvider<PlayStartRecorder> playStartRecorderProvider { QStringLiteral("playStartRecorder"),
    state::Lifetime::KeepAlive, [](state::Ref &) {
        // A recorder that does nothing stands here in place of an empty std::function, which would
        // throw when called.
        return new state::Service<PlayStartRecorder>(
            std::make_unique<PlayStartRecorder>([](const QString &, const QString &) {}));
    } };

// Kept alive and shared: the loads and the statuses below watch this same player, so a load
// started by one shows in the other.
const state::Provider<AudioNotifier> audioProvider { QStringLiteral("audio"), state::Lifetime::KeepAlive,
    [](state::Ref &ref) {
        AudioNotifier::Parts parts;
        parts.players = *ref.watch(audioPlayerFactoryProvider)->get();
        parts.api = ref.watch(apiServiceProvider);
        parts.storage = ref.watch(audioStorageProvider)->get();
        parts.relay = ref.watch(audioCacheRelayProvider)->get();
        parts.registry = ref.watch(audioStreamRegistryProvider)->get();
        parts.liveSources = ref.watch(liveStreamSourcesProvider)->get();
        parts.fetch = ref.watch(audioFetchSettingsProvider)->get();
        parts.recordPlayStart = *ref.watch(playStartRecorderProvider)->get();
        return new AudioNotifier(ref, std::move(parts));
    } };

const state::Family<AudioLoadNotifier, QString> audioLoadProvider { QStringLiteral("audioLoad"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const QString &taskId) {
        // The Ref goes along so that the load can tell, after its wait, whether this provider was
        // disposed.
        return new AudioLoadNotifier(
            ref, *ref.watch(audioProvider), *ref.watch(audioFileResolverProvider)->get(), taskId);
    } };

const state::Family<PlayerStatusNotifier, std::pair<QString, bool>> playerStatusProvider { QStringLiteral(
                                                                                               "playerStatus"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const std::pair<QString, bool> &key) {
        // Returns before watching anything, so a lecture that is not enabled neither starts a load
        // nor touches the player.
        if (!key.second)
            return new PlayerStatusNotifier();
        return new PlayerStatusNotifier(*ref.watch(audioProvider), *ref.watch(audioLoadProvider, key.first),
            *ref.watch(isOfflineProvider), key.first);
    } };

} // namespace tavoni
