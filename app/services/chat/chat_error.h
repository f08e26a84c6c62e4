#pragma once

#include "platform/time/instant.h"

#include <QString>

#include <exception>
#include <optional>
#include <variant>

namespace tavoni {

// What a failed chat request means for the chat, a small closed set instead of status codes.

/// The folder of a folder-scoped unified question no longer exists.
struct ChatErrFolderGone
{
    bool operator==(const ChatErrFolderGone &) const = default;
};
/// The lectures of the scope are still being prepared for chat.
struct ChatErrScopePreparing
{
    bool operator==(const ChatErrScopePreparing &) const = default;
};
/// The scope holds no lecture that can be asked about.
struct ChatErrScopeEmpty
{
    bool operator==(const ChatErrScopeEmpty &) const = default;
};
/// The server replaced this question by a later one.
struct ChatErrSuperseded
{
    bool operator==(const ChatErrSuperseded &) const = default;
};
/// The server is still answering a question of this conversation.
struct ChatErrTurnInProgress
{
    /// That question's server id, when the server names it as text.
    std::optional<QString> questionId;
    bool operator==(const ChatErrTurnInProgress &) const = default;
};
/// The server refused the request.
struct ChatErrRejected
{
    /// The server's sentence for the user, when it sent one.
    std::optional<QString> message;
    /// The refusal is the missing consent to AI processing.
    bool needsConsent = false;
    bool operator==(const ChatErrRejected &) const = default;
};
/// Too many requests, or the server is busy.
struct ChatErrRateLimited
{
    /// How long the server asked to wait, when it said so.
    std::optional<time::Micros> retryAfter;
    bool operator==(const ChatErrRateLimited &) const = default;
};
/// The conversation no longer exists on the server.
struct ChatErrConversationGone
{
    bool operator==(const ChatErrConversationGone &) const = default;
};
/// Anything else: no answer, a gateway failure, a stalled or cut stream, an unreadable reply.
struct ChatErrUnknown
{
    bool operator==(const ChatErrUnknown &) const = default;
};

using ChatServerError = std::variant<ChatErrFolderGone, ChatErrScopePreparing, ChatErrScopeEmpty, ChatErrSuperseded,
    ChatErrTurnInProgress, ChatErrRejected, ChatErrRateLimited, ChatErrConversationGone, ChatErrUnknown>;

/// The sentence shown when the server refuses a chat for want of AI-processing consent.
inline constexpr char16_t chatConsentRequiredMessage[] = u"AI 처리 동의가 필요해요";

/// What a failed chat request (whatever a backend call threw) means for the chat.
ChatServerError interpretChatError(const std::exception &failure);
ChatServerError interpretChatError(const std::exception_ptr &failure);

/// The text to show when a final delete of a trashed conversation was refused because an answer is still being
/// written; none for every other failure. An application failure is read through the request failure it came
/// from.
std::optional<QString> chatPurgeInProgressMessage(const std::exception &failure);
std::optional<QString> chatPurgeInProgressMessage(const std::exception_ptr &failure);

} // namespace tavoni
