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
class SignedOutBoundary final : public AccountBoundary
{
public:
    qint64 generation() const override { return 0; }
    std::optional<QString> currentAccountId() const override { return std::nullopt; }
    void openBoundary() override { }
};

AccountBoundary &signedOutBoundary()
{
    static SignedOutBoundary boundary;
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
