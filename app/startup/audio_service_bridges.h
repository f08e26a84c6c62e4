#pragma once

#include "app/services/audio/audio_play_recorder.h"
#include "app/services/audio/audio_storage.h"
#include "app/services/audio/local_audio_storage.h"
#include "app/services/audio/playback_services.h"
#include "app/services/audio/storage_saver_service.h"

#include <functional>

namespace tavoni::state {
class Container;
}

namespace tavoni {

/// Playback as the sign-in state and the lifecycle reach it: the player's state, the video state, the stream
/// registry and the prefetch in the run's container, the recorded play events by the recorder.
class RecordedPlayback final : public PlaybackServices, public AudioPlayback
{
public:
    RecordedPlayback(AudioPlayRecorder &playEvents, std::function<state::Container *()> run)
        : m_playEvents(playEvents)
        , m_run(std::move(run))
    {
    }

    QCoro::Task<void> purgeLecture(QString lectureId) override
    {
        return m_playEvents.purgeLecture(std::move(lectureId));
    }
    void startPrefetch() override;
    void stopPrefetch() override;
    void clearStreamRegistry() override;
    void invalidateAudioProvider() override;
    void invalidateVideoPlaybackProvider() override;
    void invalidateVideoPlayStateProvider() override;
    QCoro::Task<void> pause() override;

private:
    AudioPlayRecorder &m_playEvents;
    std::function<state::Container *()> m_run;
};

/// The run's storage sweeps, each answered by the service that owns it: the storage saver's sweep by the saver, the
/// recordings sweep by the local audio store.
class SaverSweeps final : public StorageSweeps
{
public:
    SaverSweeps(StorageSaverService &saver, LocalAudioStorage &recordings)
        : m_saver(saver)
        , m_recordings(recordings)
    {
    }

    QCoro::Task<void> storageSaverSweep() override { return m_saver.sweep(); }
    QCoro::Task<void> sweepOldRecordings() override { return m_recordings.sweepOldRecordings(); }

private:
    StorageSaverService &m_saver;
    LocalAudioStorage &m_recordings;
};

} // namespace tavoni
