/*
 * Joins the device's conversations and the server's into one list, in which the server's copy
 * wins: device A, B with server B, C gives A, B, C, where B is the server's item.
 */
#include "app/providers/chat/all_chats_state.h"

#include <QSet>

namespace tavoni {

QList<ChatConversation> AllChatsState::items() const
{
    if (localItems.isEmpty())
        return serverItems;
    QSet<QString> onServer;
    for (const ChatConversation &item : serverItems)
        onServer.insert(item.id);
    QList<ChatConversation> merged;
    merged.reserve(localItems.size() + serverItems.size());
    for (const ChatConversation &item : localItems) {
        if (!onServer.contains(item.id))
            merged.append(item);
    }
    merged.append(serverItems);
    return merged;
}

} // namespace tavoni
