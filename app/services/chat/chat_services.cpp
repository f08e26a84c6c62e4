/*
 * Defines the keep-alive provider that hands out the installed chat services, or fails naming
 * them.
 */
#include "app/services/chat/chat_services.h"
#include "app/services/installed_service.h"

namespace tavoni {

const state::ServiceProvider<ChatServices> chatServicesProvider { QStringLiteral("chatServices"),
    state::Lifetime::KeepAlive, requireInstalled<ChatServices>("the chat services") };

} // namespace tavoni
