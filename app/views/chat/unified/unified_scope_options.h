#pragma once

#include "app/models/chat/chat_scope.h"

#include <QList>
#include <QString>

#include <functional>

namespace tavoni {

struct Folder;

namespace state {
class Container;
}

/// One place a unified question can search: all lectures or one folder, with its label and lecture count.
struct UnifiedScopeOption
{
    int count = 0;
    QString label;
    ChatScope scope;

    bool operator==(const UnifiedScopeOption &) const = default;
};

/// All lectures first, then one option per folder in the folder list's order (none while the list is not loaded).
QList<UnifiedScopeOption> unifiedScopeOptions(
    int allCount, const QList<Folder> &folders, const std::function<int(const QString &folderId)> &folderCount);

/// The options as the run's lecture counts and folder list stand now; read again each time the picker opens, so it
/// always offers what the lists hold.
QList<UnifiedScopeOption> unifiedScopeOptions(state::Container &run);

} // namespace tavoni
