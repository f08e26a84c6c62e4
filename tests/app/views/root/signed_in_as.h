#pragma once

#include "app/views/root/logout_flow.h"

#include <QString>

#include <optional>
#include <utility>

namespace tavoni::test {

/// A session that names the user signed in and does nothing on the way out.
class SignedInAs final : public SessionExit
{
public:
    SignedInAs() = default;
    explicit SignedInAs(QString userId)
        : userId(std::move(userId))
    {
    }
    std::optional<QString> signedInUserId() const override { return userId; }
    QCoro::Task<void> logout() override { co_return; }
    QCoro::Task<void> finalizeAccountDeletion() override { co_return; }

    QString userId;
};

} // namespace tavoni::test
