/*
 * Connects the chat list controllers to the action flows, handing them a way to look up the chat
 * notifier instead of the notifier itself.
 */
#include "app/views/chat/lists/chat_list_flows.h"

#include "app/providers/chat/chat_providers.h"
#include "app/views/chat/lists/chat_actions.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace tavoni {

void startChatActions(QPointer<state::Container> run, QPointer<ScreenDialogs> dialogs, ChatConversation conversation)
{
    // The lambda holds a QPointer to the container and reads the provider on each call, so a
    // container destroyed in mid-flow yields null.
    ChatActions::Parts parts { std::move(dialogs),
        [run]() -> ChatNotifier * { return run ? run->read(chatProvider) : nullptr; } };
    async::spawn(ChatActions::showSheet(std::move(parts), std::move(conversation)), QStringLiteral("[ChatActions] "));
}

ScreenDialogs *screenDialogsFor(QPointer<ScreenDialogs> &dialogs, QQuickItem *screen, QObject *owner)
{
    // Dialogs already set, such as ones handed in by the owner, win; with neither dialogs nor a
    // screen the result is null.
    if (!dialogs && screen)
        dialogs = new ModalScreenDialogs(screen, owner);
    return dialogs;
}

qreal windowWidthOf(const QQuickItem *item)
{
    return item && item->window() ? item->window()->width() : 0;
}

} // namespace tavoni
