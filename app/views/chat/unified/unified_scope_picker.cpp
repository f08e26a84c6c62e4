/*
 * Turns scope options into menu rows and the chosen row back into a scope. The option's position
 * is the link between the two, so the list must stay the same while the menu is open.
 */
#include "app/views/chat/unified/unified_scope_picker.h"

#include "app/widgets/screen_dialogs.h"

#include <QPointer>

namespace tavoni {

bool isSameUnifiedScope(const ChatScope &a, const ChatScope &b)
{
    return a.kind == b.kind && a.folderId == b.folderId;
}

QList<AppMenuEntry> unifiedScopeMenuEntries(
    const QList<UnifiedScopeOption> &options, const std::optional<ChatScope> &current)
{
    QList<AppMenuEntry> entries;
    for (qsizetype i = 0; i < options.size(); ++i) {
        const UnifiedScopeOption &option = options[i];
        AppMenuEntry entry;
        entry.label = option.label;
        entry.value = int(i);
        // Only the second row gets the divider; with no folders there is no such row and no
        // divider.
        entry.dividerBefore = i == 1;
        // Every row has a state, so the labels line up whether or not one is marked.
        entry.selected = current && isSameUnifiedScope(option.scope, *current);
        entry.detail = QStringLiteral("강의 %1개").arg(option.count);
        entries.append(entry);
    }
    return entries;
}

QCoro::Task<std::optional<ChatScope>> showUnifiedScopePicker(ScreenDialogs *dialogs, std::optional<QString> question,
    std::optional<ChatScope> current, QList<UnifiedScopeOption> options)
{
    // Null dialogs, or ones no longer mounted, count as a dismissal.
    QPointer<ScreenDialogs> asking(dialogs);
    if (!asking || !asking->isMounted())
        co_return std::nullopt;
    const QString title = question ? QStringLiteral("어디서 다시 물을까요?") : QStringLiteral("어디서 찾을까요?");
    const QString lead = question ? QStringLiteral("「") + *question + QStringLiteral("」") : QString();
    QCoro::Task<QVariant> menu
        = asking->actionMenu(nullptr, unifiedScopeMenuEntries(options, current), title, false, lead);
    const QVariant chosen = co_await std::move(menu);
    bool isIndex = false;
    const int index = chosen.toInt(&isIndex);
    // A value that is no number also converts to 0, which is the first row's position, so isIndex
    // is needed to tell the two apart.
    if (!chosen.isValid() || !isIndex || index < 0 || index >= options.size())
        co_return std::nullopt;
    co_return options[index].scope;
}

} // namespace tavoni
