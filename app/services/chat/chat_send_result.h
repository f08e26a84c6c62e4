#pragma once

#include "app/services/chat/chat_error.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace tavoni {

// How one send or resend of a question ended, for the chat service to route.

/// Nothing of the send concerns the caller any more: the account changed, or someone else took over the turn.
struct ChatSendDropped
{
    bool operator==(const ChatSendDropped &) const = default;
};
/// The server is still answering another question of the conversation.
struct ChatSendBusyConversation
{
    bool operator==(const ChatSendBusyConversation &) const = default;
};
/// A later question replaced this one; its text goes back to the input.
struct ChatSendSuperseded
{
    QString content;
    bool operator==(const ChatSendSuperseded &) const = default;
};
/// The conversation no longer exists on the server; the question's text goes back to the input.
struct ChatSendConversationGone
{
    QString content;
    bool operator==(const ChatSendConversationGone &) const = default;
};
/// The question is marked not sent.
struct ChatSendNotSent
{
    /// What the failure meant; none when nothing was requested.
    std::optional<ChatServerError> error;
    bool operator==(const ChatSendNotSent &) const = default;
};
/// The question's fate or the answer's end is not known: recovery asks the server.
struct ChatSendNeedsRecovery
{
    bool operator==(const ChatSendNeedsRecovery &) const = default;
};
/// The answer ended.
struct ChatSendFinished
{
    QStringList nextQuestions;
    bool operator==(const ChatSendFinished &) const = default;
};

using ChatSendResult = std::variant<ChatSendDropped, ChatSendBusyConversation, ChatSendSuperseded,
    ChatSendConversationGone, ChatSendNotSent, ChatSendNeedsRecovery, ChatSendFinished>;

} // namespace tavoni
