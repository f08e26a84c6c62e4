/*
 * Reaches chat by two routes. Rebuilding, closing and reopening ask the presence for a notifier
 * and do nothing when it has none, so a wipe does not create chat state just to empty it. Opening
 * a conversation and refreshing a lecture's chats read the run's container instead and tolerate
 * its absence. Clearing a lecture needs neither, as it goes straight to the store.
 */
#include "app/startup/app_chat_services.h"

#include "app/providers/chat/chat_list_refresh.h"
#include "app/providers/chat/chat_presence.h"
#include "app/providers/chat/chat_providers.h"
#include "app/services/chat/chat_store.h"
#include "platform/state/container.h"

namespace tavoni {

QCoro::Task<void> AppChatServices::clearLecture(QString lectureId)
{
    return m_store.clearLecture(std::move(lectureId));
}

void AppChatServices::invalidateChatProvider()
{
    // A chat state nobody made is empty already; the next read makes it over the new account.
    if (ChatNotifier *notifier = m_presence.notifier())
        notifier->rebuild();
}

void AppChatServices::closeChatState()
{
    if (ChatNotifier *notifier = m_presence.notifier())
        notifier->close();
}

void AppChatServices::reopenChatState()
{
    ChatNotifier *notifier = m_presence.notifier();
    // A notifier that is still open is left alone, so reopening twice, or without a close before
    // it, costs no state.
    if (notifier && !notifier->isOpen())
        notifier->rebuild();
}

void AppChatServices::invalidateLectureChats(QString lectureId)
{
    if (state::Container *container = m_run ? m_run() : nullptr)
        container->read(chatListRefreshProvider)->get()->invalidateLectureChats(lectureId);
}

QCoro::Task<bool> AppChatServices::openConversation(QString lectureId, QString conversationId)
{
    state::Container *container = m_run ? m_run() : nullptr;
    // Before the container exists the answer is false, the same as for a conversation that did not
    // open.
    if (!container)
        co_return false;
    QCoro::Task<bool> opening = container->read(chatProvider)->openConversation(lectureId, conversationId);
    const bool opened = co_await std::move(opening);
    co_return opened;
}

} // namespace tavoni
