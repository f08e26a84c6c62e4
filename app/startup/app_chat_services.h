#pragma once

#include "app/services/chat/chat_services.h"

#include <functional>

namespace tavoni {

class ChatPresence;
class ChatStore;
namespace state {
class Container;
}

/// The run's chat as the sign-in state and the lecture clean-ups use it. Clearing a lecture goes to the chat store;
/// the rest reaches the chat state, which a rebuild empties in place and which only a screen makes.
class AppChatServices final : public ChatServices
{
public:
    /// `run` answers the run's container, null until the start-up made it.
    AppChatServices(ChatStore &store, ChatPresence &presence, std::function<state::Container *()> run)
        : m_store(store)
        , m_presence(presence)
        , m_run(std::move(run))
    {
    }

    QCoro::Task<void> clearLecture(QString lectureId) override;
    void invalidateChatProvider() override;
    QCoro::Task<bool> openConversation(QString lectureId, QString conversationId) override;
    void invalidateLectureChats(QString lectureId) override;

    /// Stops the chat state's work for a wipe; nothing of the current build runs afterwards.
    void closeChatState();
    /// Starts a new build after a wipe closed the last one; a build the wipe did not close stays.
    void reopenChatState();

private:
    ChatStore &m_store;
    ChatPresence &m_presence;
    std::function<state::Container *()> m_run;
};

} // namespace tavoni
