/*
 * Sends the sync calls to the sync service, the cache reset to the folder repository and the list
 * invalidation to a callback. The tasks are returned as they come, not awaited here, so a failure
 * inside them reaches the caller unchanged.
 */
#include "app/startup/folder_library_services.h"

#include "app/services/library/folder_repository.h"
#include "app/services/library/sync_service.h"

namespace tavoni {

FolderLibraryServices::FolderLibraryServices(
    LibraryServices &rest, FolderRepository &folders, std::function<void()> invalidateFolderList, SyncService &sync)
    : m_rest(rest)
    , m_folders(folders)
    , m_invalidateFolderList(std::move(invalidateFolderList))
    , m_sync(sync)
{
}

QCoro::Task<void> FolderLibraryServices::runIfNeeded(QString userId)
{
    return m_sync.runIfNeeded(userId);
}

QCoro::Task<void> FolderLibraryServices::clearSyncState()
{
    return m_sync.clearSyncState();
}

void FolderLibraryServices::resetFolderCache()
{
    m_folders.resetCache();
}

void FolderLibraryServices::invalidateFolderListProvider()
{
    // The callback is called without a check, so the constructor must be given a non-empty
    // function.
    m_invalidateFolderList();
}

} // namespace tavoni
