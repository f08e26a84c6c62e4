#pragma once

#include "app/providers/chat/unified_chat_scope.h"
#include "platform/state/service.h"

#include <QString>

#include <optional>

namespace tavoni {

/// What unified chats need of the folders: which exist, and forgetting one the server says is gone.
class ChatFolders
{
public:
    virtual ~ChatFolders() = default;
    virtual KnownFolderIds knownFolderIds() const = 0;
    /// Drops the local copy of the folder, when one is named, and lists the folders again.
    virtual void dropGoneFolder(const std::optional<QString> &folderId) = 0;
};

/// The run's folders as the folder list and the folder repository know them.
extern const state::ServiceProvider<ChatFolders> chatFoldersProvider;

} // namespace tavoni
