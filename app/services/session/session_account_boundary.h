#pragma once

#include "app/core/account_boundary.h"

namespace tavoni::auth {
class AuthClientSlot;
}

namespace tavoni {

class SessionOwnerGuard;

/// The account boundary of the running app: a counter that the sign-in state machine moves on, and the signed-in
/// account as the session owner guard and the authentication client know it.
class SessionAccountBoundary final : public AccountBoundary
{
public:
    /// `client` and `ownerGuard` must outlive the boundary.
    SessionAccountBoundary(const auth::AuthClientSlot &client, const SessionOwnerGuard &ownerGuard)
        : m_client(client)
        , m_ownerGuard(ownerGuard)
    {
    }

    qint64 generation() const override { return m_generation; }
    /// None before the authentication client exists. While the owner guard follows the client, the accepted
    /// session's user, or none after a recorded sign-out, wins over whatever session the client holds right now:
    /// a late refresh of another account must not count as the current account. Otherwise the client's user.
    std::optional<QString> currentAccountId() const override;
    void openBoundary() override { ++m_generation; }

private:
    const auth::AuthClientSlot &m_client;
    const SessionOwnerGuard &m_ownerGuard;
    qint64 m_generation = 0;
};

} // namespace tavoni
