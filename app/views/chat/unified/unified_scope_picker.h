#pragma once

#include "app/views/chat/unified/unified_scope_options.h"
#include "app/widgets/app_action_menu.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

class ScreenDialogs;

/// The same scope for the picker: the same kind and, for a folder, the same folder id; the remembered folder name
/// plays no part, since a folder may have been renamed since.
bool isSameUnifiedScope(const ChatScope &a, const ChatScope &b);

/// The picker's rows: each option's label with "강의 N개" at the right, a divider between all lectures and the
/// folders, and a check mark on the option of `current` (on none without one). An entry's value is the option's
/// position.
QList<AppMenuEntry> unifiedScopeMenuEntries(
    const QList<UnifiedScopeOption> &options, const std::optional<ChatScope> &current);

/// Asks where to search, as a sheet over `dialogs`: "어디서 찾을까요?", or with a `question` to ask again
/// "어디서 다시 물을까요?" with the question quoted above the options. The chosen scope, or none when dismissed.
QCoro::Task<std::optional<ChatScope>> showUnifiedScopePicker(ScreenDialogs *dialogs, std::optional<QString> question,
    std::optional<ChatScope> current, QList<UnifiedScopeOption> options);

} // namespace tavoni
