/*
 * Asks the client afresh on every call, so a flow can notice a user change after waiting.
 */
#include "app/providers/auth_flow_host.h"

#include "app/providers/auth_notifier.h"

namespace tavoni {

std::optional<QString> AuthFlowHost::sessionUserId() const
{
    const std::optional<auth::Session> session = services().client->currentSession();
    if (!session)
        return std::nullopt;
    return session->user.id;
}

} // namespace tavoni
