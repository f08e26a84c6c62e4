#pragma once

#include "app/services/audio/audio_storage.h"

#include <functional>

namespace tavoni {

class LocalAudioStorage;

/// The run's storage sweeps, each answered by the service that owns it: the storage saver's sweep by the function
/// it is handed, the recordings sweep by the local audio store. Both must outlive it.
class StorageSweepsForwarder final : public StorageSweeps
{
public:
    StorageSweepsForwarder(std::function<QCoro::Task<void>()> saverSweep, LocalAudioStorage &recordings);

    QCoro::Task<void> storageSaverSweep() override;
    QCoro::Task<void> sweepOldRecordings() override;

private:
    std::function<QCoro::Task<void>()> m_saverSweep;
    LocalAudioStorage &m_recordings;
};

} // namespace tavoni
