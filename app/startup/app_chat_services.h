#pragma once

#include "app/services/chat/chat_services.h"

namespace tavoni {

class ChatStore;

/// The run's chat as the sign-in state and the lecture clean-ups use it. Clearing a lecture goes to the chat store;
/// the chat screens' state does not exist yet, so the other calls answer as a chat without conversations.
class AppChatServices final : public ChatServices
{
public:
    explicit AppChatServices(ChatStore &store)
        : m_store(store)
    {
    }

    QCoro::Task<void> clearLecture(QString lectureId) override;
    void invalidateChatProvider() override { }
    QCoro::Task<bool> openConversation(QString lectureId, QString conversationId) override;
    void invalidateLectureChats(QString) override { }

private:
    ChatStore &m_store;
};

} // namespace tavoni
