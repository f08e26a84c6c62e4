#include "app/core/account_boundary.h"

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
ManualAccountBoundary standIn;
AccountBoundary *current = nullptr;
} // namespace

AccountBoundary &accountBoundary()
{
    return current ? *current : standIn;
}

void setAccountBoundary(AccountBoundary *boundary)
{
    current = boundary;
}

} // namespace tavoni
