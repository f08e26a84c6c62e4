#pragma once

#include "app/services/upload/upload_records.h"
#include "platform/db/change_watcher.h"
#include "platform/state/service.h"
#include "platform/time/instant.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

class AudioAssetStore;
class OwnedPaths;
class UploadAccountScope;
class UploadFolders;

namespace time {
class Clock;
}

/// A sidecar of the recordings folder that can be believed, with what it says.
struct TrustedSidecar
{
    /// The sidecar file, absolute and normalised.
    QString path;
    /// "filePath" as the sidecar wrote it; empty when it names none.
    QString storedFilePath;
    /// The account the sidecar names; empty when it names none, which lets every account take it.
    QString ownerUserId;
    /// The recording it describes, its file rebased onto this device: right beside the sidecar.
    PendingRecordingEntity recording;

    /// The sidecar names no account or this one.
    bool isFor(const std::optional<QString> &owner) const { return ownerUserId.isEmpty() || ownerUserId == owner; }
};

/// Reads the ".pending.json" sidecar at `path`. A sidecar is only a description read from disk, so it is believed
/// only where it cannot lead elsewhere: a JSON object naming a file of the recordings folder that, once rebased,
/// sits right beside the sidecar, with both passing the owned-path guard (no link anywhere below the documents
/// folder). None for any other file; a stored path the path rule refuses throws its error. `now` is the start of a
/// recording whose sidecar names none.
std::optional<TrustedSidecar> readTrustedSidecar(const QString &path, const OwnedPaths &owned, time::Instant now);

/// The recordings an older version left in the recordings folder, each an audio file with its ".pending.json"
/// sidecar, until they are uploaded, taken over by an upload job or thrown away. The folder is read afresh on every
/// call. Only sidecars that readTrustedSidecar believes are listed or touched, and nothing another one names is ever
/// deleted.
class PendingRecordingService
{
public:
    /// Everything handed in must outlive the service.
    PendingRecordingService(
        AudioAssetStore &assets, UploadFolders &folders, UploadAccountScope &scope, time::Clock &clock);

    /// The owner's recordings (and those whose sidecar names no owner), oldest start first; with none, the active
    /// upload owner's, or only owner-less ones while no owner is active. Recordings an upload job already holds
    /// (by the stored or the rebased path) are left out; a sidecar whose audio file is gone is deleted. A sidecar
    /// that cannot be read or rebased drops out alone; a recordings folder that cannot be made throws.
    QList<PendingRecordingEntity> getAll(std::optional<QString> ownerUserId = std::nullopt) const;
    /// Deletes the sidecar of the active owner's first listed recording with this id (the audio file stays: an
    /// upload job holds it now), then tells. An id not listed changes nothing and tells nothing.
    void remove(const QString &localId);
    /// Deletes the audio file and then the sidecar of that recording, then tells. A file the asset store still
    /// keeps is left in place; deletion failures are ignored.
    void discard(const QString &localId);
    /// Tells, on a later turn of the event loop, after each `remove` or `discard` that found its recording.
    db::ChangeWatcher &watchChanges() { return m_changes; }

private:
    void forget(const QString &localId, bool withAudio);
    void deleteBestEffort(const QString &path) const;

    AudioAssetStore &m_assets;
    UploadFolders &m_folders;
    UploadAccountScope &m_scope;
    time::Clock &m_clock;
    db::ChangeWatcher m_changes;
};

/// The run's pending recordings; the composition root installs them.
extern const state::ServiceProvider<PendingRecordingService> pendingRecordingServiceProvider;

} // namespace tavoni
