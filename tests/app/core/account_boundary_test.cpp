/*
 * Checks when a captured account stamp stops being current. Each row sets an id, captures a stamp,
 * may open a boundary, sets the id again and compares the verdict.
 */
#include "app/core/account_boundary.h"
#include "tests/doubles/manual_account_boundary.h"

#include <gtest/gtest.h>

namespace {

using tavoni::AccountStamp;
using tavoni::ManualAccountBoundary;

struct StampCase
{
    const char *name;
    std::optional<QString> idAtCapture;
    bool boundaryOpened;
    std::optional<QString> idNow;
    bool current;
};

TEST(AccountBoundary, AStampIsCurrentUntilABoundaryOpensOrAnotherAccountIsKnown)
{
    const QString a = QStringLiteral("user-a");
    const QString b = QStringLiteral("user-b");
    // A missing id on either side cannot prove that the account changed, so those rows stay
    // current. An opened boundary outdates the stamp even when the same id comes back.
    const StampCase cases[] = {
        { "same account", a, false, a, true },
        { "another account signed in without a boundary", a, false, b, false },
        { "present account unreadable", a, false, std::nullopt, true },
        { "nobody at capture", std::nullopt, false, b, true },
        { "nobody then and now", std::nullopt, false, std::nullopt, true },
        { "boundary opened, same account again", a, true, a, false },
        { "boundary opened, nobody at capture", std::nullopt, true, std::nullopt, false },
    };
    for (const auto &c : cases) {
        // A new boundary for each row keeps an opening in one row from affecting the next.
        ManualAccountBoundary boundary;
        boundary.setAccountId(c.idAtCapture);
        const AccountStamp stamp = boundary.captureAccount();
        if (c.boundaryOpened)
            boundary.openBoundary();
        boundary.setAccountId(c.idNow);
        EXPECT_EQ(boundary.isCurrentAccount(stamp), c.current) << c.name;
    }
}

} // namespace
