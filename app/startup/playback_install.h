#pragma once

#include "app/services/audio/audio_play_recorder.h"
#include "app/services/audio/local_audio_storage.h"
#include "app/services/audio/storage_saver_service.h"
#include "app/services/audio/usage_report_client.h"
#include "app/startup/audio_service_bridges.h"
#include "app/startup/composition_basics.h"
#include "app/startup/local_audio_neighbours.h"

namespace tavoni {

class AccountFileCleanup;
namespace state {
class Overrides;
}

/// The playback of one composition: the local audio store, the play event recorder, the storage saver and its
/// sweeps, made with the composition since the start-up sweeps and retries before the run's container exists, and
/// lent to that container; the player's settings, the fetch settings and the prefetch, which the container makes.
class PlaybackInstall
{
public:
    struct Neighbours
    {
        /// The lectures' original files, which the uploads keep.
        AudioOriginals &originals;
        AccountFileCleanup &accountFiles;
        /// Where the recorder and the saver report usage.
        UsageReportClient usageReports;
    };

    PlaybackInstall(CompositionBasics basics, Neighbours neighbours);
    PlaybackInstall(const PlaybackInstall &) = delete;
    PlaybackInstall &operator=(const PlaybackInstall &) = delete;

    void install(state::Overrides &overrides);

    LocalAudioStorage &audioStorage() { return m_audioStorage; }
    AudioPlayRecorder &playEvents() { return m_playEvents; }
    RecordedPlayback &playback() { return m_playback; }
    StorageSweeps &sweeps() { return m_sweeps; }

private:
    CompositionBasics m_basics;
    CleanupAccountFileJournal m_accountFileJournal;
    // Made before the container, since the start-up retries the pending clean-ups first; the export share folder
    // is the container's once that exists.
    LocalAudioStorage m_audioStorage;
    AudioPlayRecorder m_playEvents;
    StorageSaverService m_storageSaver;
    RecordedPlayback m_playback;
    SaverSweeps m_sweeps { m_storageSaver, m_audioStorage };
};

} // namespace tavoni
