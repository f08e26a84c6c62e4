#pragma once

#include "app/models/chat/chat_conversation.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

/// The list of all chats of the account: the server's pages read so far, merged with the unified chats kept on this
/// device that no server list has shown yet (all of them while the server cannot be reached).
struct AllChatsState
{
    /// In the server's order.
    QList<ChatConversation> serverItems;
    QList<ChatConversation> localItems;
    bool hasMore = false;
    /// The server's cursor for the next, older page.
    std::optional<QString> nextBefore;
    bool loading = true;
    /// A list was shown at least once, from the server or from the device.
    bool loaded = false;
    std::optional<QString> error;
    /// The list shows the device's unified chats because the server could not be reached.
    bool offline = false;

    /// The device's chats the server list does not hold, then the server's: each conversation once.
    QList<ChatConversation> items() const;

    bool operator==(const AllChatsState &) const = default;
};

} // namespace tavoni
