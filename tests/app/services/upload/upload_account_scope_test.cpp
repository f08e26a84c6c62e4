/*
 * Checks how UploadAccountScope issues and ends tokens for the active owner. activate hands out a
 * token, capture and captureActive return it again while that owner is active, and isCurrent tells
 * whether a token held since then still counts. A token ends when another owner is activated or
 * when beginQuiesce stops its owner.
 */
#include "app/services/upload/upload_account_scope.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavoni {
namespace {

TEST(UploadAccountScopeTest, OnlyASwitchOrAStopMakesTokensStale)
{
    UploadAccountScope scope;
    EXPECT_FALSE(scope.captureActive());
    EXPECT_THROW(scope.activate(QString()), std::invalid_argument);

    const UploadAccountScopeToken first = scope.activate(QStringLiteral("u1"));
    EXPECT_EQ(scope.activate(QStringLiteral("u1")), first) << "re-activating the same owner keeps the generation";
    EXPECT_TRUE(scope.isCurrent(first));
    EXPECT_EQ(scope.capture(QStringLiteral("u1")), first);
    EXPECT_FALSE(scope.capture(QStringLiteral("u2")));
    // An empty owner is only an empty result here, while activate throws for it.
    EXPECT_FALSE(scope.capture(QString()));

    const UploadAccountScopeToken second = scope.activate(QStringLiteral("u2"));
    EXPECT_EQ(second.generation, first.generation + 1);
    EXPECT_FALSE(scope.isCurrent(first));

    // Coming back to the first owner does not revive its old token.
    const UploadAccountScopeToken again = scope.activate(QStringLiteral("u1"));
    EXPECT_FALSE(scope.isCurrent(first));
    EXPECT_TRUE(scope.isCurrent(again));
}

TEST(UploadAccountScopeTest, QuiesceStopsOnlyTheActiveOwner)
{
    UploadAccountScope scope;
    const UploadAccountScopeToken token = scope.activate(QStringLiteral("u1"));

    EXPECT_FALSE(scope.beginQuiesce(QStringLiteral("u2")));
    EXPECT_TRUE(scope.isCurrent(token)) << "stopping another owner changes nothing";

    // The first stop returns the token it ended; the repeated one below finds nothing active and
    // returns empty.
    EXPECT_EQ(scope.beginQuiesce(QStringLiteral("u1")), token);
    EXPECT_FALSE(scope.isCurrent(token));
    EXPECT_FALSE(scope.captureActive());
    EXPECT_FALSE(scope.capture(QStringLiteral("u1")));
    EXPECT_FALSE(scope.beginQuiesce(QStringLiteral("u1")));

    // Only growth is required, not a step of exactly one as after a switch.
    const UploadAccountScopeToken back = scope.activate(QStringLiteral("u1"));
    EXPECT_GT(back.generation, token.generation);
    EXPECT_EQ(scope.captureActive(), back);
}

} // namespace
} // namespace tavoni
