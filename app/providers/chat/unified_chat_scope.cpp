/*
 * Picks the scope a unified chat starts with and decides whether a question may be sent with a
 * given scope.
 */
#include "app/providers/chat/unified_chat_scope.h"

#include "app/providers/chat/unified_chat_rules.h"

namespace tavoni {

std::optional<ChatScope> sendableScope(const std::optional<ChatScope> &scope, const KnownFolderIds &known)
{
    if (!scope)
        return std::nullopt;
    if (scope->kind == ChatScope::Kind::all)
        return scope;
    // A list that has loaded empty still counts as known, so it refuses each folder.
    if (!scope->folderId || (known && !known->contains(*scope->folderId)))
        return std::nullopt;
    return scope;
}

ChatScope initialUnifiedScope(const QString &viewOrFolderId, const QString &folderName, const KnownFolderIds &known)
{
    const std::optional<QString> folderId = folderIdOfSidebarView(viewOrFolderId);
    if (!folderId || (known && !known->contains(*folderId)))
        return ChatScope::all();
    // An empty name is passed as none, so the scope doesn't remember a blank one.
    return ChatScope::folder(*folderId, folderName.isEmpty() ? std::nullopt : std::optional(folderName));
}

} // namespace tavoni
