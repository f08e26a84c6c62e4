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

AccountBoundary *current = nullptr;

// Before the composition root installs the boundary of the run (and in tests that install none): nobody is
// signed in and no boundary has opened.
ManualAccountBoundary &signedOutBoundary()
{
    static ManualAccountBoundary boundary;
    return boundary;
}

} // namespace

AccountBoundary &accountBoundary()
{
    return current ? *current : signedOutBoundary();
}

void setAccountBoundary(AccountBoundary *boundary)
{
    current = boundary;
}

} // namespace tavoni
