/*
 * Forwards each library call to one of two borrowed objects and returns that object's own task or
 * value, so results and failures are those of the object behind it. No call reaches both: clearing
 * the queue leaves the sync state alone, and clearing the sync state leaves the queue alone, so a
 * caller that needs both has to make both calls. The class adds no state, locking or ordering.
 */
#pragma once

#include "app/services/library/library_services.h"
#include "app/services/library/offline_edit_queue.h"

namespace tavoni {

/// The run's library services while the library lands piece by piece: the offline edit queue's operations go to
/// the real queue, every other operation to `rest`.
class QueueLibraryServices final : public LibraryServices
{
public:
    // Only references are kept, so both objects must outlive this one. The rest must not lead back
    // to this object, or its forwarded calls would recurse without end.
    QueueLibraryServices(LibraryServices &rest, OfflineEditQueue &queue)
        : m_rest(rest)
        , m_queue(queue)
    {
    }

    QCoro::Task<int> reconcileForUser(QString userId) override { return m_queue.reconcileForUser(userId); }
    void startOfflineQueue() override { m_queue.startOfflineQueue(); }
    void stopOfflineQueue() override { m_queue.stopOfflineQueue(); }
    QCoro::Task<void> clearQueue() override { return m_queue.clearQueue(); }
    // Read from the same queue that enqueueRequest hands its request to, so a generation taken
    // here belongs to the queue that receives it there.
    qint64 clearGeneration() const override { return m_queue.clearGeneration(); }
    QCoro::Task<void> dropByPathPrefix(QString pathPrefix) override { return m_queue.dropByPathPrefix(pathPrefix); }
    QCoro::Task<void> enqueueRequest(QueuedRequest request, qint64 clearGeneration, std::optional<QString> ownerUserId,
        std::optional<QString> mergeKey) override
    {
        // The generation goes on unchanged, and a missing owner or merge key stays nullopt; what
        // that means is left to the queue.
        return m_queue.enqueueRequest(std::move(request), clearGeneration, std::move(ownerUserId), std::move(mergeKey));
    }
    QCoro::Task<void> flushIfOnline() override { return m_queue.flushIfOnline(); }
    QCoro::Task<void> rewriteMergeKeyBase(QString mergeKey, std::optional<time::Instant> baseTime) override
    {
        return m_queue.rewriteMergeKeyBase(mergeKey, baseTime);
    }

    QCoro::Task<void> runIfNeeded(QString userId) override { return m_rest.runIfNeeded(userId); }
    QCoro::Task<void> clearSyncState() override { return m_rest.clearSyncState(); }
    void resetLectureCache() override { m_rest.resetLectureCache(); }
    void resetFolderCache() override { m_rest.resetFolderCache(); }
    void invalidateFolderListProvider() override { m_rest.invalidateFolderListProvider(); }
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
    OfflineEditQueue &m_queue;
};

} // namespace tavoni
