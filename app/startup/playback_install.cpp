/*
 * Builds the audio store, the play recorder, the storage saver and the playback once, then
 * registers them with a container. These are lent through borrowing services, so the container and
 * the composition work on the same instances; the start recorder, the fetch settings, the prefetch
 * and the player settings are made when their provider is built and belong to the container. Most
 * factories capture this, so the install must outlive the container.
 */
#include "app/startup/playback_install.h"

#include "app/providers/audio/audio_fetch_settings.h"
#include "app/providers/audio/audio_prefetch_service.h"
#include "app/providers/audio/audio_providers.h"
#include "app/services/study/study_services.h"
#include "app/shell/connectivity_client.h"
#include "app/widgets/video/youtube_player_settings.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"

namespace tavoni {

// m_basics must stay the first member: basics is moved into it, and the later initialisers read
// its clock, preferences and run.
PlaybackInstall::PlaybackInstall(CompositionBasics basics, Neighbours neighbours)
    : m_basics(std::move(basics))
    , m_accountFileJournal(neighbours.accountFiles)
    , m_audioStorage({ .originals = neighbours.originals,
          .accountFiles = m_accountFileJournal,
          .clock = m_basics.clock,
          .shareFolder = [run = m_basics.run]() -> StudyServices * {
              // Asked at each call, since no container exists at construction; until one does, the
              // answer is null.
              state::Container *container = run();
              return container ? container->read(studyServicesProvider)->get() : nullptr;
          } })
    , m_playEvents({ .preferences = m_basics.preferences, .clock = m_basics.clock, .api = neighbours.usageReports })
    , m_storageSaver({ .preferences = m_basics.preferences,
          .clock = m_basics.clock,
          .freeLectureAudio = [this](QString serverTaskId) -> QCoro::Task<qint64> {
              // qint64 and std::int64_t can be different types of the same width, so the task is
              // awaited and its number converted instead of being returned as it is. The captured
              // this is read before the first suspension.
              QCoro::Task<std::int64_t> freed = m_audioStorage.deleteAudio(std::move(serverTaskId));
              co_return co_await std::move(freed);
          },
          .api = neighbours.usageReports })
    , m_playback(m_playEvents, m_basics.run)
{
}

void PlaybackInstall::install(state::Overrides &overrides)
{
    overrides
        .install(audioStorageProvider,
            [this](state::Ref &) { return state::Service<AudioStorage>::borrowing(&m_audioStorage); })
        .install(pendingUserFilesProvider,
            [this](state::Ref &) { return state::Service<PendingUserFiles>::borrowing(&m_audioStorage); })
        .install(playEventFlushProvider,
            [this](state::Ref &) { return state::Service<PlayEventFlush>::borrowing(&m_playEvents); })
        .install(playbackServicesProvider,
            [this](state::Ref &) { return state::Service<PlaybackServices>::borrowing(&m_playback); })
        .install(playStartRecorderProvider,
            [this](state::Ref &) {
                return new state::Service<PlayStartRecorder>(
                    std::make_unique<PlayStartRecorder>([this](const QString &source, const QString &taskId) {
                        // The callback gives its caller nothing to await, so the recording is
                        // spawned and the play start does not wait for it.
                        async::spawn(m_playEvents.recordPlayStart(source, taskId), QStringLiteral("[audio] "));
                    }));
            })
        .install(audioFetchSettingsProvider,
            [this](state::Ref &ref) {
                return new state::Service<AudioFetchSettings>(std::make_unique<AudioFetchSettings>(
                    ref.watch(connectivityClientProvider)->get(), &m_basics.preferences));
            })
        .install(audioPrefetchServiceProvider,
            [this](state::Ref &ref) {
                // The container supplies the parts first; then the preferences and the seven-day
                // question are pointed at this composition's own objects, so the prefetch asks the
                // same recorder that notes the play starts.
                AudioPrefetchService::Parts parts = audioPrefetchPartsOf(ref);
                parts.preferences = &m_basics.preferences;
                parts.playedWithin7d = [this](QString taskId) { return m_playEvents.wasPlayedWithin7d(taskId); };
                return new state::Service<AudioPrefetchService>(
                    std::make_unique<AudioPrefetchService>(std::move(parts)));
            })
        .install(
            storageSweepsProvider, [this](state::Ref &) { return state::Service<StorageSweeps>::borrowing(&m_sweeps); })
        .install(storageSaverServiceProvider,
            [this](state::Ref &) { return state::Service<StorageSaverService>::borrowing(&m_storageSaver); })
        // The host of a build with the web view started its engine before anything else.
        .install(youtubePlayerSettingsProvider, [](state::Ref &) {
            return new state::Service<YoutubePlayerSettings>(
                std::make_unique<YoutubePlayerSettings>(YoutubePlayerSettings::ofThisBuild(youtubeWebViewBuiltIn())));
        });
}

} // namespace tavoni
