/*
 * Reloads the chat lists held by the run's container and makes none for the purpose. The container
 * is held by a pointer that turns null when it is destroyed, so a later call does nothing. The
 * list of all chats is refreshed in place if it exists, while the lecture, unified and trash lists
 * are invalidated.
 */
#include "app/providers/chat/chat_list_refresh.h"

#include "app/providers/chat/chat_list_providers.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"

#include <QPointer>

namespace tavoni {

namespace {

const QString chatListRefreshTag = QStringLiteral("[Chat] ");

/// The chat lists of the run's container: a list nobody made is not made to be reloaded.
class ContainerChatLists final : public ChatListRefresh
{
public:
    explicit ContainerChatLists(state::Container *run)
        : m_run(run)
    {
    }

    void invalidateLectureChats(const std::optional<QString> &lectureId) override
    {
        if (!m_run)
            return;
        if (lectureId)
            m_run->invalidate(lectureChatsProvider, *lectureId);
        else
            m_run->invalidateEvery(lectureChatsProvider);
    }
    void refreshAllChats() override
    {
        if (!m_run)
            return;
        // The refresh is a coroutine and this method is not, so it is spawned and the caller goes
        // on without waiting for it.
        if (AllChatsNotifier *all = m_run->existing(allChatsProvider))
            async::spawn(all->refresh(), chatListRefreshTag);
        m_run->invalidate(unifiedChatsProvider);
    }
    void invalidateTrashedChats() override
    {
        if (m_run)
            m_run->invalidate(trashedChatsProvider);
    }

private:
    QPointer<state::Container> m_run;
};

} // namespace

const state::ServiceProvider<ChatListRefresh> chatListRefreshProvider { QStringLiteral("chatListRefresh"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        return new state::Service<ChatListRefresh>(std::make_unique<ContainerChatLists>(ref.container()));
    } };

} // namespace tavoni
