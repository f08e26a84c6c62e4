#include "app/core/account_boundary.h"

#include "app/services/session/session_account_boundary.h"

namespace tavoni {

bool AccountBoundary::isCurrentAccount(const AccountStamp &stamp) const
{
    if (stamp.generation != generation())
        return false;
    if (!stamp.accountId)
        return true;
    const std::optional<QString> current = currentAccountId();
    return !current || *current == *stamp.accountId;
}

namespace {
AccountBoundary *current = nullptr;
} // namespace

AccountBoundary &accountBoundary()
{
    return current ? *current : sessionAccountBoundary();
}

void setAccountBoundary(AccountBoundary *boundary)
{
    current = boundary;
}

} // namespace tavoni
