#pragma once

#include "app/services/audio/audio_storage.h"
#include "app/services/audio/audio_storage_neighbours.h"
#include "platform/paths/app_paths.h"

#include <functional>

namespace tavoni {

class StudyServices;

namespace time {
class Clock;
}

/// The lecture audio on this device, kept in files under the data root with no state of its own: the originals
/// the upload side owns, copies in "audio_cache" (kept after upload, streamed, prefetched), an older "audio" folder
/// that is read and cleaned but never written, and each lecture's folder under "results". Lookups visit them in
/// that order. A server task id reaches a path only as one safe file name, and nothing a running upload or an owned
/// asset still needs is ever deleted: every clean-up reads that protected set and deletes in one synchronous
/// stretch. UI thread only (the bytes of a kept copy alone are written on a worker); the composition root makes one
/// and lends it as the run's audio storage, its pending file clean-ups and its recordings sweep.
class LocalAudioStorage final : public AudioStorage, public PendingUserFiles
{
public:
    struct Parts
    {
        AudioOriginals &originals;
        AccountFileJournal &accountFiles;
        time::Clock &clock;
        /// The export share folder's owner; null until it exists.
        std::function<StudyServices *()> shareFolder;
        QString documentsRoot = paths::dataRoot();
    };

    explicit LocalAudioStorage(Parts parts);

    QCoro::Task<void> clearUserData(std::optional<QString> leavingUserId, QSet<QString> keptResultNames) override;
    QCoro::Task<void> purgeLecture(QString lectureId) override;
    QCoro::Task<QSet<QString>> protectedPaths() override;
    /// A copy that finishes after its account stopped being the active one is removed again and answers false.
    QCoro::Task<bool> save(QString sourcePath, QString serverTaskId) override;
    QCoro::Task<QString> fileForSave(QString serverTaskId, QString extension) override;
    QCoro::Task<std::optional<QString>> resolve(QString serverTaskId) override;
    QCoro::Task<std::int64_t> deleteAudio(QString serverTaskId) override;
    /// Shared export files, then the owned assets, then the journalled account files; the first failure stops it.
    QCoro::Task<void> retryPendingUserFiles() override;
    /// Deletes recordings not modified for more than a day, unless a ".pending.json" sidecar still waits beside
    /// them or they are protected; sidecars stay. Failures end the sweep, logged. Also removes what a copy into the
    /// audio cache left behind when the process ended in the middle of it.
    QCoro::Task<void> sweepOldRecordings();

    /// The folders a sign-out clears.
    static const QStringList accountFolders;

    /// Tests: runs on the copy's thread just before a kept copy is written.
    void setCopyHook(std::function<void()> hook) { m_copyHook = std::move(hook); }

private:
    QSet<QString> protectedNow();
    QString folder(const QString &name) const;
    QString fileForSaveNow(const QString &serverTaskId, const QString &extension);
    /// Removes the copy a save placed at `target` once its account is no longer the active one.
    void removePlacedCopy(const QString &target);
    std::optional<QString> resolveInAudioFolders(const QString &serverTaskId) const;
    std::optional<QString> resolveInResults(const QString &serverTaskId) const;
    std::int64_t deleteNow(const QString &serverTaskId);
    void purgeNow(const QString &lectureId);
    void sweepRecordingsNow();
    void sweepCopyLeftoversNow();
    AccountFileJournal::ProtectedPaths protectedSource();

    Parts m_parts;
    std::function<void()> m_copyHook;
};

} // namespace tavoni
