/*
 * Puts a layer over another `LibraryServices`: clearing and retrying account files go to an
 * `AccountFileCleanup`, and the other operations are forwarded with their arguments unchanged. The
 * layer keeps no state of its own beyond two references. The free function declared last serves
 * the lecture purge and does not use the class.
 */
#pragma once

#include "app/services/library/account_file_cleanup.h"
#include "app/services/library/lecture_data_purge.h"
#include "app/services/library/library_services.h"

namespace tavoni {

namespace state {
class Container;
}

/// The run's library services with the real account file clean-up; every other operation goes to `rest`.
class AccountFileLibraryServices final : public LibraryServices
{
public:
    // Neither argument is owned, and `rest` must be a different object from this one, or the
    // forwarders would call themselves without end.
    AccountFileLibraryServices(LibraryServices &rest, AccountFileCleanup &cleanup)
        : m_rest(rest)
        , m_cleanup(cleanup)
    {
    }

    // The forwarders return the inner task and do not await it, so no second coroutine holds
    // `this` or the arguments, and an error reaches the caller straight from `rest`.
    QCoro::Task<int> reconcileForUser(QString userId) override { return m_rest.reconcileForUser(userId); }
    void startOfflineQueue() override { m_rest.startOfflineQueue(); }
    void stopOfflineQueue() override { m_rest.stopOfflineQueue(); }
    QCoro::Task<void> clearQueue() override { return m_rest.clearQueue(); }
    qint64 clearGeneration() const override { return m_rest.clearGeneration(); }
    QCoro::Task<void> dropByPathPrefix(QString pathPrefix) override { return m_rest.dropByPathPrefix(pathPrefix); }
    // The generation is passed on as the caller gave it and not read afresh from
    // `clearGeneration`, so `rest` sees the value the caller had.
    QCoro::Task<void> enqueueRequest(QueuedRequest request, qint64 clearGeneration, std::optional<QString> ownerUserId,
        std::optional<QString> mergeKey) override
    {
        return m_rest.enqueueRequest(std::move(request), clearGeneration, std::move(ownerUserId), std::move(mergeKey));
    }
    QCoro::Task<void> flushIfOnline() override { return m_rest.flushIfOnline(); }
    QCoro::Task<void> rewriteMergeKeyBase(QString mergeKey, std::optional<time::Instant> baseTime) override
    {
        return m_rest.rewriteMergeKeyBase(mergeKey, baseTime);
    }
    QCoro::Task<void> runIfNeeded(QString userId) override { return m_rest.runIfNeeded(userId); }
    QCoro::Task<void> clearSyncState() override { return m_rest.clearSyncState(); }
    void resetLectureCache() override { m_rest.resetLectureCache(); }
    void resetFolderCache() override { m_rest.resetFolderCache(); }
    void invalidateFolderListProvider() override { m_rest.invalidateFolderListProvider(); }
    // `rest` has this operation too, but it is never reached through this object.
    QCoro::Task<void> clearAccountFiles(QString folder, std::optional<QString> ownerUserId,
        QSet<QString> keptResultNames, ProtectedPathsSource protectedPaths, QStringList topFolders) override
    {
        return m_cleanup.clear(folder, std::move(ownerUserId), std::move(keptResultNames), std::move(protectedPaths),
            std::move(topFolders));
    }
    // Only the folder and the protected paths are given here. The owner, kept names and top
    // folders that `clear` receives are not, so a retry that depends on them must get them from
    // the clean-up itself.
    QCoro::Task<void> retryAccountFiles(QString folder, ProtectedPathsSource protectedPaths) override
    {
        return m_cleanup.retry(folder, std::move(protectedPaths));
    }

private:
    // Whoever builds this object must keep both referenced objects alive for as long as it is
    // used, unfinished tasks included.
    LibraryServices &m_rest;
    AccountFileCleanup &m_cleanup;
};

/// What a lecture purge clears, as the run's container serves it; nothing while there is no container.
LecturePurgeNeighbours lecturePurgeNeighboursIn(state::Container *container);

} // namespace tavoni
