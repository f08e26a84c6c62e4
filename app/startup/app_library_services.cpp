/*
 * Forwards library calls to the queue, the sync service, the two repositories and the account file
 * cleanup, adding no checks, locks or state of its own. Arguments taken by value are moved on, and
 * the methods that return a task hand back the part's own task instead of awaiting it. Ordering
 * and failures are therefore those of the part called. Resetting a cache and invalidating the
 * folder list are separate calls, and neither triggers the other here.
 */
#include "app/startup/app_library_services.h"

#include "app/services/library/account_file_cleanup.h"
#include "app/services/library/folder_repository.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/library/offline_edit_queue.h"
#include "app/services/library/sync_service.h"

namespace tavoni {

AppLibraryServices::AppLibraryServices(Parts parts)
    : m_parts(std::move(parts))
{
}

QCoro::Task<int> AppLibraryServices::reconcileForUser(QString userId)
{
    // This is a plain function, not a coroutine: the id is moved into the queue's call and the
    // caller awaits the queue's task directly, so no frame here has to stay alive.
    return m_parts.queue.reconcileForUser(std::move(userId));
}

void AppLibraryServices::startOfflineQueue()
{
    m_parts.queue.startOfflineQueue();
}

void AppLibraryServices::stopOfflineQueue()
{
    m_parts.queue.stopOfflineQueue();
}

QCoro::Task<void> AppLibraryServices::clearQueue()
{
    return m_parts.queue.clearQueue();
}

QCoro::Task<void> AppLibraryServices::dropForOwner(QString ownerUserId)
{
    return m_parts.queue.dropForOwner(std::move(ownerUserId));
}

qint64 AppLibraryServices::clearGeneration() const
{
    return m_parts.queue.clearGeneration();
}

QCoro::Task<void> AppLibraryServices::dropByPathPrefix(QString pathPrefix)
{
    return m_parts.queue.dropByPathPrefix(std::move(pathPrefix));
}

QCoro::Task<void> AppLibraryServices::dropForLecture(QString lectureId, QSet<QString> quizSessionIds)
{
    return m_parts.queue.dropForLecture(std::move(lectureId), std::move(quizSessionIds));
}

QCoro::Task<void> AppLibraryServices::enqueueRequest(
    QueuedRequest request, qint64 clearGeneration, std::optional<QString> ownerUserId, std::optional<QString> mergeKey)
{
    // The generation goes on exactly as the caller gave it. Reading the current one here instead
    // would hide a clear that happened between the caller's read and this call.
    return m_parts.queue.enqueueRequest(
        std::move(request), clearGeneration, std::move(ownerUserId), std::move(mergeKey));
}

QCoro::Task<void> AppLibraryServices::flushIfOnline()
{
    return m_parts.queue.flushIfOnline();
}

QCoro::Task<void> AppLibraryServices::rewriteMergeKeyBase(QString mergeKey, std::optional<time::Instant> baseTime)
{
    return m_parts.queue.rewriteMergeKeyBase(std::move(mergeKey), baseTime);
}

QCoro::Task<void> AppLibraryServices::runIfNeeded(QString userId)
{
    return m_parts.sync.runIfNeeded(std::move(userId));
}

QCoro::Task<void> AppLibraryServices::clearSyncState()
{
    return m_parts.sync.clearSyncState();
}

void AppLibraryServices::resetLectureCache()
{
    // Resets the repository's cache and nothing else; queued edits and the sync state have their
    // own clearing calls.
    m_parts.lectures.resetCache();
}

void AppLibraryServices::resetFolderCache()
{
    m_parts.folders.resetCache();
}

void AppLibraryServices::invalidateFolderListProvider()
{
    // Calls the function without testing it, and an empty std::function throws
    // std::bad_function_call, so the parts must come with this one set.
    m_parts.invalidateFolderList();
}

QCoro::Task<void> AppLibraryServices::clearAccountFiles(QString folder, std::optional<QString> ownerUserId,
    QSet<QString> keptResultNames, ProtectedPathsSource protectedPaths, QStringList topFolders)
{
    // The source of protected paths is passed on uncalled, so the cleanup decides when to ask for
    // them.
    return m_parts.accountFiles.clear(std::move(folder), std::move(ownerUserId), std::move(keptResultNames),
        std::move(protectedPaths), std::move(topFolders));
}

QCoro::Task<void> AppLibraryServices::retryAccountFiles(QString folder, ProtectedPathsSource protectedPaths)
{
    return m_parts.accountFiles.retry(std::move(folder), std::move(protectedPaths));
}

} // namespace tavoni
