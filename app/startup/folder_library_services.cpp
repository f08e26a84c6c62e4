#include "app/startup/folder_library_services.h"

#include "app/services/library/folder_repository.h"

namespace tavoni {

FolderLibraryServices::FolderLibraryServices(
    LibraryServices &rest, FolderRepository &folders, std::function<void()> invalidateFolderList)
    : m_rest(rest)
    , m_folders(folders)
    , m_invalidateFolderList(std::move(invalidateFolderList))
{
}

void FolderLibraryServices::resetFolderCache()
{
    m_folders.resetCache();
}

void FolderLibraryServices::invalidateFolderListProvider()
{
    m_invalidateFolderList();
}

} // namespace tavoni
