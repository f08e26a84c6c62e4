/*
 * Answers who is signed in, asking the owner guard first and the client second, afresh on every
 * call. A throw on the way counts as nobody signed in.
 */
#include "app/services/session/session_account_boundary.h"

#include "app/services/session/session_owner_guard.h"
#include "platform/auth/auth_client.h"

namespace tavoni {

std::optional<QString> SessionAccountBoundary::currentAccountId() const
{
    try {
        const auth::AuthClient *client = m_client.get();
        if (!client)
            return std::nullopt;
        if (m_ownerGuard.isAttached()) {
            if (const auto &accepted = m_ownerGuard.acceptedSession())
                return accepted->user.id;
            // Still undecided when attached with nothing accepted and no sign-out recorded; the
            // client's own session then answers.
            if (m_ownerGuard.hasSignedOut())
                return std::nullopt;
        }
        const std::optional<auth::Session> session = client->currentSession();
        if (!session)
            return std::nullopt;
        return session->user.id;
    } catch (...) {
        // Callers compare accounts before side effects; an unreadable sign-in state reads as nobody signed in.
        return std::nullopt;
    }
}

} // namespace tavoni
