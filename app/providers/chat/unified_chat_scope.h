#pragma once

#include "app/models/chat/chat_scope.h"

#include <QSet>
#include <QString>

#include <optional>

namespace tavoni {

/// The folders a unified question can be scoped to: none while the folder list has not loaded.
using KnownFolderIds = std::optional<QSet<QString>>;

/// The scope when a question can be sent with it now: "all" always; a folder only with its id, and only while the
/// loaded folder list has it (a list not loaded yet refuses nothing).
std::optional<ChatScope> sendableScope(const std::optional<ChatScope> &scope, const KnownFolderIds &known);
/// The scope of a new unified chat opened from a sidebar view (or a folder id): that folder while the loaded list
/// has it, else all lectures.
ChatScope initialUnifiedScope(const QString &viewOrFolderId, const QString &folderName, const KnownFolderIds &known);

} // namespace tavoni
