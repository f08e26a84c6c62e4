#pragma once

#include "app/providers/chat/chat_presence.h"
#include "app/services/chat/chat_store.h"
#include "app/startup/app_chat_services.h"

#include <functional>

namespace tavoni {

class LocalDataWipeService;

namespace state {
class Container;
class Overrides;
} // namespace state

/// The run's chat: the one chat store over the device's database, the chat services the sign-in state and the
/// lecture clean-ups call, and where the chat state says it exists (the app's resume reaches it there). The store
/// registers on the account wipe for as long as it lives, so a departing account's streamed text is dropped and its
/// queued writes have landed before the rows are cleared.
class ChatInstall
{
public:
    /// `localData` must outlive this object; `run` answers the run's container, null until the start-up made it.
    explicit ChatInstall(LocalDataWipeService &localData, std::function<state::Container *()> run = {});
    ~ChatInstall();
    ChatInstall(const ChatInstall &) = delete;
    ChatInstall &operator=(const ChatInstall &) = delete;

    ChatServices &services() { return m_services; }
    ChatStore &store() { return m_store; }
    ChatResume &resume() { return m_presence; }

    /// Lends the store, the presence and the chat services to the run's container.
    void install(state::Overrides &overrides);

private:
    LocalDataWipeService &m_localData;
    ChatStore m_store;
    ChatPresence m_presence;
    AppChatServices m_services;
};

} // namespace tavoni
