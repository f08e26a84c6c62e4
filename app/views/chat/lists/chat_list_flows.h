#pragma once

#include "app/models/chat/chat_conversation.h"

#include <QPointer>
#include <QString>

class QQuickItem;

namespace tavoni {

namespace router {
class Router;
}
namespace state {
class Container;
}

class ScreenDialogs;

/// Opens the action sheet of `conversation` on `dialogs`, acting through the chat state of `run`; detached.
void startChatActions(QPointer<state::Container> run, QPointer<ScreenDialogs> dialogs, ChatConversation conversation);

/// The kit's dialogs over `screen`, made once and kept in `dialogs` (owned by `owner`).
ScreenDialogs *screenDialogsFor(QPointer<ScreenDialogs> &dialogs, QQuickItem *screen, QObject *owner);

/// The width of the window `item` is in; zero without one.
qreal windowWidthOf(const QQuickItem *item);

} // namespace tavoni
