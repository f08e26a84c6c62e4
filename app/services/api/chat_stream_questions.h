#pragma once

#include "app/models/chat/chat_scope.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

/// One earlier turn line the sample lecture's question carries, since the server keeps no conversation for it.
struct ChatHistoryLine
{
    /// "user" or "assistant".
    QString role;
    QString content;
};

/// A question about one lecture. Every optional part is left out of the request when absent, and "new_chat" is sent
/// only when true.
struct LectureChatQuestion
{
    QString lectureId;
    QString message;
    std::optional<QString> noteContent;
    std::optional<QList<ChatHistoryLine>> history;
    std::optional<QString> conversationId;
    bool newChat = false;
    std::optional<QString> clientMessageId;
};

/// A question over all lectures or one folder. Every part is sent, a missing conversation as null.
struct UnifiedChatQuestion
{
    QString message;
    std::optional<QString> conversationId;
    bool newChat = false;
    QString clientMessageId;
    ChatScope scope;
};

} // namespace tavoni
