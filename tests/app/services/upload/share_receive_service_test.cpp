/*
 * Pins which sign-out sources make ShareReceiveService::clearsSharesOn answer true, and runs
 * clearAccountState with each of them on one instance, in table order.
 */
#include "app/services/upload/share_receive_service.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(ShareReceiveService, OnlyASignOutThatEndsTheAccountForGoodDropsWaitingShares)
{
    using S = SignOutSource;
    const struct
    {
        std::optional<S> source;
        bool clears;
    } cases[] = {
        { S::explicitLogout, true },
        { S::accountDeletionFinalize, true },
        { S::accountGoneConfirmed, true },
        { S::accountGone410, true },
        { S::unknown, false },
        { S::refreshFailed401, false },
        { S::uploadRefreshFailed, false },
        { S::staleSessionDiscarded, false },
        { S::deviceNotCleared, false },
        { std::nullopt, false },
    };
    ShareReceiveService shares;
    for (const auto &c : cases) {
        // A row without a source is traced as -1, because an empty optional must not be
        // dereferenced.
        SCOPED_TRACE(c.source ? int(*c.source) : -1);
        EXPECT_EQ(ShareReceiveService::clearsSharesOn(c.source), c.clears);
        shares.clearAccountState(c.source);
    }
}

} // namespace
} // namespace tavoni
