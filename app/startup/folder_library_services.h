/*
 * Puts several library parts behind the one LibraryServices interface. Calls about the sync, the
 * folder cache and the folder list are defined in the source file and go to their own parts; the
 * inline overrides pass their arguments to `rest` and return its result. The class keeps no state
 * of its own beyond the references and the callback it was given.
 */
#pragma once

#include "app/services/library/library_services.h"

#include <functional>

namespace tavoni {

// Declarations are enough here, because the header only holds references; the overrides that call
// into these types are defined where the full types are known.
class FolderRepository;
class SyncService;

/// The run's library services while the library lands piece by piece: the folder cache, the folder list and the
/// initial sync are the real ones, every other operation goes to `rest`.
class FolderLibraryServices final : public LibraryServices
{
public:
    // None of the three references is owned, so `rest`, `folders` and `sync` must outlive this
    // object.
    FolderLibraryServices(LibraryServices &rest, FolderRepository &folders, std::function<void()> invalidateFolderList,
        SyncService &sync);

    QCoro::Task<int> reconcileForUser(QString userId) override { return m_rest.reconcileForUser(userId); }
    void startOfflineQueue() override { m_rest.startOfflineQueue(); }
    void stopOfflineQueue() override { m_rest.stopOfflineQueue(); }
    QCoro::Task<void> clearQueue() override { return m_rest.clearQueue(); }
    // Read from the same object that enqueueRequest() passes its `clearGeneration` to, so a number
    // obtained here goes back to where it came from. Sending only one of the two elsewhere would
    // mix unrelated counters.
    qint64 clearGeneration() const override { return m_rest.clearGeneration(); }
    QCoro::Task<void> dropByPathPrefix(QString pathPrefix) override { return m_rest.dropByPathPrefix(pathPrefix); }
    QCoro::Task<void> enqueueRequest(QueuedRequest request, qint64 clearGeneration, std::optional<QString> ownerUserId,
        std::optional<QString> mergeKey) override
    {
        return m_rest.enqueueRequest(std::move(request), clearGeneration, std::move(ownerUserId), std::move(mergeKey));
    }
    QCoro::Task<void> flushIfOnline() override { return m_rest.flushIfOnline(); }
    // A missing `baseTime` is passed on as missing; no time is put in its place.
    QCoro::Task<void> rewriteMergeKeyBase(QString mergeKey, std::optional<time::Instant> baseTime) override
    {
        return m_rest.rewriteMergeKeyBase(mergeKey, baseTime);
    }
    QCoro::Task<void> runIfNeeded(QString userId) override;
    QCoro::Task<void> clearSyncState() override;
    void resetLectureCache() override { m_rest.resetLectureCache(); }
    void resetFolderCache() override;
    void invalidateFolderListProvider() override;
    // The arguments arrive by value and are moved on, as nothing here needs them after the call.
    QCoro::Task<void> clearAccountFiles(QString folder, std::optional<QString> ownerUserId,
        QSet<QString> keptResultNames, ProtectedPathsSource protectedPaths, QStringList topFolders) override
    {
        return m_rest.clearAccountFiles(folder, std::move(ownerUserId), std::move(keptResultNames),
            std::move(protectedPaths), std::move(topFolders));
    }
    QCoro::Task<void> retryAccountFiles(QString folder, ProtectedPathsSource protectedPaths) override
    {
        return m_rest.retryAccountFiles(folder, std::move(protectedPaths));
    }

private:
    LibraryServices &m_rest;
    FolderRepository &m_folders;
    // Held as a function so that this class needs to know neither the container nor the folder
    // list provider.
    std::function<void()> m_invalidateFolderList;
    SyncService &m_sync;
};

} // namespace tavoni
