/*
 * Defines the providers through which the app reaches the local audio store, its pending clean-ups
 * and its sweeps, and forwards the media check to audiofiles. The providers have no default
 * implementation, so each must be installed before its first read.
 */
#include "app/services/audio/audio_storage.h"
#include "app/services/audio/audio_file_names.h"
#include "app/services/installed_service.h"

namespace tavoni {

bool AudioStorage::isPreservableMedia(const QString &path)
{
    return audiofiles::isPreservableMedia(path);
}

const state::ServiceProvider<AudioStorage> audioStorageProvider { QStringLiteral("audioStorage"),
    state::Lifetime::KeepAlive, requireInstalled<AudioStorage>("the audio storage") };

const state::ServiceProvider<PendingUserFiles> pendingUserFilesProvider { QStringLiteral("pendingUserFiles"),
    state::Lifetime::KeepAlive, requireInstalled<PendingUserFiles>("the pending file clean-ups") };

const state::ServiceProvider<StorageSweeps> storageSweepsProvider { QStringLiteral("storageSweeps"),
    state::Lifetime::KeepAlive, requireInstalled<StorageSweeps>("the storage sweeps") };

} // namespace tavoni
