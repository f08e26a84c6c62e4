#pragma once

#include "app/core/account_boundary.h"

namespace tavoni {

/// A boundary moved by hand, for tests.
class ManualAccountBoundary final : public AccountBoundary
{
public:
    qint64 generation() const override { return m_generation; }
    std::optional<QString> currentAccountId() const override { return m_accountId; }

    void openBoundary() override { ++m_generation; }
    /// Changes the signed-in account without opening a boundary.
    void setAccountId(std::optional<QString> id) { m_accountId = std::move(id); }

private:
    qint64 m_generation = 0;
    std::optional<QString> m_accountId;
};

} // namespace tavoni
