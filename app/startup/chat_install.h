#pragma once

#include "app/services/chat/chat_store.h"
#include "app/startup/app_chat_services.h"

namespace tavoni {

class LocalDataWipeService;

namespace state {
class Overrides;
}

/// The run's chat: the one chat store over the device's database and the chat services the sign-in state and the
/// lecture clean-ups call. The store registers on the account wipe for as long as it lives, so a departing
/// account's streamed text is dropped and its queued writes have landed before the rows are cleared.
class ChatInstall
{
public:
    /// `localData` must outlive this object.
    explicit ChatInstall(LocalDataWipeService &localData);
    ~ChatInstall();
    ChatInstall(const ChatInstall &) = delete;
    ChatInstall &operator=(const ChatInstall &) = delete;

    ChatServices &services() { return m_services; }
    ChatStore &store() { return m_store; }

    /// Lends the store and the chat services to the run's container.
    void install(state::Overrides &overrides);

private:
    LocalDataWipeService &m_localData;
    ChatStore m_store;
    AppChatServices m_services { m_store };
};

} // namespace tavoni
