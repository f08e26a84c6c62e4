/*
 * Answers the folder questions of unified chats from the folder list and the folder repository.
 * The object keeps only the ref and asks it for the container on every call, so it holds no list
 * or repository that could go stale, and each method has to cope with a missing container.
 */
#include "app/providers/chat/chat_folders.h"

#include "app/providers/folder_list_provider.h"
#include "app/services/library/folder_repository.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"
#include "platform/state/ref.h"

namespace tavoni {

namespace {

const QString chatFoldersTag = QStringLiteral("[Chat] ");

/// Reads the folder list and the repository through the run's container, when they are asked for.
class ContainerChatFolders final : public ChatFolders
{
public:
    explicit ContainerChatFolders(state::Ref ref)
        : m_ref(std::move(ref))
    {
    }

    KnownFolderIds knownFolderIds() const override
    {
        state::Container *container = m_ref.container();
        if (!container)
            return std::nullopt;
        const FolderListNotifier *list = container->read(folderListProvider);
        // No value means the folders are not known yet, which differs from an empty set: that one
        // says the list is there and holds no folders.
        if (!list->hasValue())
            return std::nullopt;
        QSet<QString> ids;
        for (const Folder &folder : list->folders())
            ids.insert(folder.id);
        return ids;
    }

    void dropGoneFolder(const std::optional<QString> &folderId) override
    {
        state::Container *container = m_ref.container();
        if (!container)
            return;
        FolderRepository *folders = container->read(folderRepositoryProvider)->get();
        if (folderId)
            folders->dropLocalCopy(*folderId);
        // The refresh runs even when no folder is named. It is spawned and not awaited, so callers
        // cannot count on a new list when this returns.
        async::spawn(folders->forceRefresh(), chatFoldersTag);
    }

private:
    state::Ref m_ref;
};

} // namespace

const state::ServiceProvider<ChatFolders> chatFoldersProvider { QStringLiteral("chatFolders"),
    state::Lifetime::KeepAlive,
    [](state::Ref &ref) { return new state::Service<ChatFolders>(std::make_unique<ContainerChatFolders>(ref)); } };

} // namespace tavoni
