#include "app/startup/chat_install.h"

#include "app/data/local_data_wipe_service.h"
#include "app/providers/chat/chat_list_providers.h"
#include "app/services/chat/all_chats_summary.h"
#include "app/services/chat/database_chat_disk.h"
#include "platform/state/overrides.h"

namespace tavoni {

ChatInstall::ChatInstall(LocalDataWipeService &localData, std::function<state::Container *()> run)
    : m_localData(localData)
    , m_store(std::make_shared<DatabaseChatDisk>())
    , m_services(m_store, m_presence, std::move(run))
{
    // The build is closed before the store forgets, so none of its checks or pulls reloads the leaving account's
    // rows from the disk that still holds them.
    m_localData.setChatStoreHooks(
        [this] {
            m_services.closeChatState();
            m_store.resetForWipe();
        },
        [this] { return m_store.flush(); },
        [this] {
            m_store.openAfterWipe();
            m_services.reopenChatState();
        });
}

ChatInstall::~ChatInstall()
{
    m_localData.setChatStoreHooks({}, {}, {});
}

void ChatInstall::install(state::Overrides &overrides)
{
    overrides.install(
        chatStoreProvider, [this](state::Ref &) { return state::Service<ChatStore>::borrowing(&m_store); });
    overrides.install(
        chatPresenceProvider, [this](state::Ref &) { return state::Service<ChatPresence>::borrowing(&m_presence); });
    overrides.install(
        chatServicesProvider, [this](state::Ref &) { return state::Service<ChatServices>::borrowing(&m_services); });
    // The sidebar counts the chats of the list of all chats.
    overrides.install(allChatsSummaryProvider,
        [](state::Ref &ref) -> AllChatsSummary * { return new AllChatsCount(*ref.watch(allChatsProvider)); });
}

} // namespace tavoni
