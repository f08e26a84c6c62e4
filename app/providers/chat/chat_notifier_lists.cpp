// The chat state's operations on whole conversations, as the chat lists and the trash call them.

#include "app/providers/chat/chat_list_refresh.h"
#include "app/providers/chat/chat_notifier.h"
#include "app/services/chat/chat_service.h"

namespace tavoni {

// False also when there is no service, so deleteConversation then throws before it uses one.
bool ChatNotifier::canDelete(const QString &conversationId) const
{
    return m_svc && m_svc->canDelete(conversationId);
}

QCoro::Task<void> ChatNotifier::deleteConversation(QString conversationId)
{
    // Thrown inside a coroutine, so the caller meets it when awaiting the task and not at the call
    // itself.
    if (!canDelete(conversationId))
        throw ChatDeleteBlocked();
    const std::shared_ptr<ChatService> svc = m_svc;
    const CycleToken token = m_cycle.token();
    // The service reports the conversation gone before this returns, which moves the screens and the lists.
    QCoro::Task<void> trashing = svc->trashConversation(conversationId);
    co_await std::move(trashing);
    if (!m_cycle.isStale(token))
        m_lists.invalidateTrashedChats();
}

// A failed update throws at the wait, and the lists are then not reloaded. No lecture is known
// here, so the lists of all lectures are invalidated.
QCoro::Task<void> ChatNotifier::renameConversation(QString conversationId, QString title)
{
    const std::shared_ptr<ChatService> svc = m_svc;
    QCoro::Task<ChatConversation> updating = svc->updateConversation(conversationId, std::nullopt, title);
    co_await std::move(updating);
    invalidateLists();
}

// Works as renameConversation does, but passes the pin and no title.
QCoro::Task<void> ChatNotifier::setPinned(QString conversationId, bool pinned)
{
    const std::shared_ptr<ChatService> svc = m_svc;
    QCoro::Task<ChatConversation> updating = svc->updateConversation(conversationId, pinned, std::nullopt);
    co_await std::move(updating);
    invalidateLists();
}

QCoro::Task<void> ChatNotifier::purgeConversation(QString conversationId)
{
    const std::shared_ptr<ChatService> svc = m_svc;
    // Taken before the wait: if the build ends during the purge, the trash list is left alone.
    const CycleToken token = m_cycle.token();
    QCoro::Task<void> purging = svc->purgeConversation(conversationId);
    co_await std::move(purging);
    if (!m_cycle.isStale(token))
        m_lists.invalidateTrashedChats();
}

QCoro::Task<void> ChatNotifier::restoreConversation(QString conversationId)
{
    const std::shared_ptr<ChatService> svc = m_svc;
    const CycleToken token = m_cycle.token();
    QCoro::Task<void> restoring = svc->restoreConversation(conversationId);
    co_await std::move(restoring);
    // Lets canReturnTo accept the conversation again, as it refuses every id in hiddenIds.
    m_st->hiddenIds.remove(conversationId);
    // The conversation moves between lists, so both sides are reloaded: the lecture and overall
    // lists here, the trash below.
    invalidateLists();
    if (!m_cycle.isStale(token))
        m_lists.invalidateTrashedChats();
}

} // namespace tavoni
