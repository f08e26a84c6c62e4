/*
 * Lists the scopes a question can search, with the building kept apart from the container: one
 * overload works on plain values, the other reads them from the providers and passes them on.
 */
#include "app/views/chat/unified/unified_scope_options.h"

#include "app/providers/chat/unified_chat_rules.h"
#include "app/providers/filtered_lectures_provider.h"
#include "app/providers/folder_list_provider.h"
#include "app/services/library/folder.h"
#include "platform/state/container.h"

namespace tavoni {

QList<UnifiedScopeOption> unifiedScopeOptions(
    int allCount, const QList<Folder> &folders, const std::function<int(const QString &folderId)> &folderCount)
{
    QList<UnifiedScopeOption> options {
        { allCount, unifiedScopeLabel(ChatScope::all(), {}), ChatScope::all() },
    };
    for (const Folder &folder : folders)
        options.append({ folderCount(folder.id), folder.name, ChatScope::folder(folder.id, folder.name) });
    return options;
}

QList<UnifiedScopeOption> unifiedScopeOptions(state::Container &run)
{
    const FolderListNotifier *folderList = run.read(folderListProvider);
    // Without a loaded value the folders count as empty, so the result is the single option for
    // all lectures.
    const QList<Folder> folders = folderList->hasValue() ? folderList->folders() : QList<Folder>();
    // The lambda may hold the container by reference because it is called before this function
    // returns.
    return unifiedScopeOptions(run.read(allLectureCountProvider)->count(), folders,
        [&run](const QString &folderId) { return run.read(folderLectureCountProvider, folderId)->count(); });
}

} // namespace tavoni
