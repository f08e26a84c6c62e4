#pragma once

#include <QString>

#include <optional>

namespace tavoni {

/// Which account asynchronous work started under: taken before the first await, checked before each side effect.
struct AccountStamp
{
    /// The account boundary number at capture.
    qint64 generation = 0;
    /// The signed-in account at capture; none when nobody was signed in or the sign-in state could not be read.
    std::optional<QString> accountId;

    friend bool operator==(const AccountStamp &, const AccountStamp &) = default;
};

/// The account boundary: a number that moves on at every sign-out, account switch or vanished account, and the
/// signed-in account. Late results of an earlier account are recognised with it and dropped.
class AccountBoundary
{
public:
    virtual ~AccountBoundary() = default;

    /// The boundary number; it only grows, and never goes back during a run.
    virtual qint64 generation() const = 0;
    /// The signed-in account id, or none. Never throws: an unreadable sign-in state is none.
    virtual std::optional<QString> currentAccountId() const = 0;
    /// Opens a new boundary: every stamp taken before is stale from now on. Only the sign-in state machine calls it.
    virtual void openBoundary() = 0;

    AccountStamp captureAccount() const { return { generation(), currentAccountId() }; }
    /// False once a boundary has opened since the capture; otherwise true, unless both the stamp and the present
    /// know an account and they differ. A stamp without an account passes while no boundary has opened.
    bool isCurrentAccount(const AccountStamp &stamp) const;
};

/// The process-wide account boundary: the one the composition root installed, else a boundary where nobody is
/// signed in.
AccountBoundary &accountBoundary();

/// Installs `boundary` (not owned); nullptr uninstalls it. Only the composition root and tests call it.
void setAccountBoundary(AccountBoundary *boundary);

} // namespace tavoni
