/*
 * Passes each storage sweep straight to its owner and returns that owner's task unchanged, so the
 * caller awaits the sweep itself and receives its failures.
 */
#include "app/services/audio/storage_sweeps_forwarder.h"

#include "app/services/audio/local_audio_storage.h"

namespace tavoni {

StorageSweepsForwarder::StorageSweepsForwarder(
    std::function<QCoro::Task<void>()> saverSweep, LocalAudioStorage &recordings)
    : m_saverSweep(std::move(saverSweep))
    , m_recordings(recordings)
{
}

QCoro::Task<void> StorageSweepsForwarder::storageSaverSweep()
{
    return m_saverSweep();
}

QCoro::Task<void> StorageSweepsForwarder::sweepOldRecordings()
{
    return m_recordings.sweepOldRecordings();
}

} // namespace tavoni
