#include "app/startup/app_chat_services.h"

#include "app/services/chat/chat_store.h"

namespace tavoni {

QCoro::Task<void> AppChatServices::clearLecture(QString lectureId)
{
    return m_store.clearLecture(std::move(lectureId));
}

QCoro::Task<bool> AppChatServices::openConversation(QString, QString)
{
    co_return false;
}

} // namespace tavoni
