#pragma once

#include "app/services/audio/audio_play_recorder.h"
#include "app/services/audio/audio_storage.h"
#include "app/services/audio/local_audio_storage.h"
#include "app/services/audio/playback_services.h"
#include "app/services/audio/storage_saver_service.h"

namespace tavoni {

// Playback and the storage sweeps are partly built: these join the real services to the stand-ins of the rest
// until every part has landed.

/// The player and the prefetch of `player`; the recorded play events are the recorder's.
class RecordedPlayback final : public PlaybackServices
{
public:
    RecordedPlayback(PlaybackServices &player, AudioPlayRecorder &playEvents)
        : m_player(player)
        , m_playEvents(playEvents)
    {
    }

    QCoro::Task<void> purgeLecture(QString lectureId) override
    {
        return m_playEvents.purgeLecture(std::move(lectureId));
    }
    void startPrefetch() override { m_player.startPrefetch(); }
    void stopPrefetch() override { m_player.stopPrefetch(); }
    void clearStreamRegistry() override { m_player.clearStreamRegistry(); }
    void invalidateAudioProvider() override { m_player.invalidateAudioProvider(); }
    void invalidateVideoPlaybackProvider() override { m_player.invalidateVideoPlaybackProvider(); }
    void invalidateVideoPlayStateProvider() override { m_player.invalidateVideoPlayStateProvider(); }

private:
    PlaybackServices &m_player;
    AudioPlayRecorder &m_playEvents;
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
