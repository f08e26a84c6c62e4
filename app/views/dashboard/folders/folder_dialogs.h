#pragma once

#include "app/services/library/folder.h"
#include "app/widgets/folder_name_input.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

#include <exception>
#include <optional>

namespace tavoni {

class FolderRepository;
class ScreenDialogs;
class SidebarViewNotifier;

/// What the folder dialogs of one screen work with.
struct FolderDialogContext
{
    /// The asking screen's dialogs; a flow ends quietly once they are gone or their screen is.
    QPointer<ScreenDialogs> dialogs;
    /// The run's folder repository, which outlives every screen.
    FolderRepository *folders = nullptr;
    /// The list view the dashboard shows; deleting the shown folder sets it back to all lectures.
    QPointer<SidebarViewNotifier> sidebar;
};

// Each flow below catches its own failures (they end as a message on the screen and a log line tagged
// "[SidebarDialogs] " that holds no header, token or query), so callers may start them detached.

/// Asks for a name and creates the folder; the server decides about duplicates. The new folder reaches the
/// sidebar through the refreshed folder list.
QCoro::Task<void> showCreateFolderDialog(FolderDialogContext context);

/// Renames against the folder's last server stamp (fetched first when the copy has none). A refused save never
/// loses the typed name: the input opens again with it, and after a change on another device the next save
/// carries the server's newer stamp. Nothing for the default folder or an unchanged name.
QCoro::Task<void> showRenameFolderDialog(FolderDialogContext context, Folder folder);

/// Asks before deleting; the folder's lectures move to the default folder.
QCoro::Task<void> showDeleteFolderDialog(FolderDialogContext context, Folder folder);

/// The actions of a folder the user made: rename or delete. Nothing for the default folder.
QCoro::Task<void> showFolderActionsSheet(FolderDialogContext context, Folder folder);

} // namespace tavoni
