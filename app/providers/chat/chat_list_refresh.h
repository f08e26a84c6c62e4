#pragma once

#include "platform/state/service.h"

#include <QString>

#include <optional>

namespace tavoni {

/// The chat lists the chat state reloads after its own changes.
class ChatListRefresh
{
public:
    virtual ~ChatListRefresh() = default;
    /// Reloads one lecture's list of conversations, or every lecture's when none is given.
    virtual void invalidateLectureChats(const std::optional<QString> &lectureId) = 0;
    /// Reloads the list of all chats, the unified ones with it.
    virtual void refreshAllChats() = 0;
    virtual void invalidateTrashedChats() = 0;
};

/// The run's chat lists; only lists someone made are reloaded.
extern const state::ServiceProvider<ChatListRefresh> chatListRefreshProvider;

} // namespace tavoni
