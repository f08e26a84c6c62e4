#include "app/providers/chat/chat_list_refresh.h"

namespace tavoni {

namespace {

/// Until the chat lists exist there is nothing to reload.
class NoChatLists final : public ChatListRefresh
{
public:
    void invalidateLectureChats(const std::optional<QString> &) override { }
    void refreshAllChats() override { }
    void invalidateTrashedChats() override { }
};

} // namespace

const state::ServiceProvider<ChatListRefresh> chatListRefreshProvider { QStringLiteral("chatListRefresh"),
    state::Lifetime::KeepAlive,
    [](state::Ref &) { return new state::Service<ChatListRefresh>(std::make_unique<NoChatLists>()); } };

} // namespace tavoni
