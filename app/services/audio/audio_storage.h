#pragma once

#include "app/core/message_error.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavoni {

// What the rest of the app asks of the local audio and result files. The composition root makes the local store
// (local_audio_storage.h) and lends it through the providers below; tests hand recording fakes.

/// A lecture audio file could not be named or written: a task id that cannot be a file name, or a failed copy.
/// The message is a Korean sentence.
class AudioStorageError : public MessageError
{
public:
    using MessageError::MessageError;
};

/// The local audio and result files of lectures, kept per account.
class AudioStorage
{
public:
    virtual ~AudioStorage() = default;
    /// True when the file at `path` may be kept as lecture audio: no extension, or one of the known audio ones.
    static bool isPreservableMedia(const QString &path);

    /// Removes the leaving account's files: the shared export files, then (for a given id) its media assets,
    /// then its audio, recording and result files except those named in `keptResultNames` and the protected paths.
    virtual QCoro::Task<void> clearUserData(std::optional<QString> leavingUserId, QSet<QString> keptResultNames) = 0;
    /// Deletes the lecture's local audio files and unlinks it from the active account's media assets; single
    /// failures are ignored.
    virtual QCoro::Task<void> purgeLecture(QString lectureId) = 0;
    /// The paths no clean-up may delete: the files of active uploads and of protected media assets.
    virtual QCoro::Task<QSet<QString>> protectedPaths() = 0;
    /// Keeps the local media file at `sourcePath` as the source audio of the server task's lecture (linking its
    /// owned media asset, or copying it into the lecture audio store); false when the file is not media that can be
    /// kept. Fails when the copy fails.
    virtual QCoro::Task<bool> save(QString sourcePath, QString serverTaskId) = 0;
    /// Where the lecture's audio with `extension` is written (a stream's cache, a download, a kept copy); the folder
    /// is made, the file is not. Fails with AudioStorageError for a task id that cannot name a file.
    virtual QCoro::Task<QString> fileForSave(QString serverTaskId, QString extension) = 0;
    /// The lecture's local audio: its owned original, else a kept or cached copy, else the audio in its result
    /// folder; none when there is none or the id cannot name a file.
    virtual QCoro::Task<std::optional<QString>> resolve(QString serverTaskId) = 0;
    /// Frees the lecture's local audio (its owned original when only it uses it, and its cached copy; never its
    /// result folder) and answers the bytes freed.
    virtual QCoro::Task<std::int64_t> deleteAudio(QString serverTaskId) = 0;
};

/// Local file clean-ups that could not finish before (shared exports, asset deletions, account files).
class PendingUserFiles
{
public:
    virtual ~PendingUserFiles() = default;
    /// Fails when one of the clean-ups fails; the list of pending files then stays for the next start.
    virtual QCoro::Task<void> retryPendingUserFiles() = 0;
};

/// The sweeps that free local storage.
class StorageSweeps
{
public:
    virtual ~StorageSweeps() = default;
    /// Removes the local audio of lectures not played for long, at most once per six hours, when the storage
    /// saver is on.
    virtual QCoro::Task<void> storageSaverSweep() = 0;
    /// Removes stale files of old recordings that no upload or asset still needs.
    virtual QCoro::Task<void> sweepOldRecordings() = 0;
};

/// The run's audio storage; the composition root installs it (reading it from a container without one throws).
extern const state::ServiceProvider<AudioStorage> audioStorageProvider;
/// The run's pending file clean-ups, installed the same way.
extern const state::ServiceProvider<PendingUserFiles> pendingUserFilesProvider;
/// The run's storage sweeps, installed the same way.
extern const state::ServiceProvider<StorageSweeps> storageSweepsProvider;

} // namespace tavoni
