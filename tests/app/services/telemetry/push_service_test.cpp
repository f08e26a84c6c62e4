/*
 * Checks how the push service registers, refreshes and retires a device token, and how it replays
 * a navigation that was held back. The service gets its outside effects as callbacks, which the
 * fixture turns into lines of text in server and navigation, while a scripted client plays the
 * device and can hold token reads or fail deletions. Registrations pass one at a time, and each is
 * tied to the account that was current when it was asked for. A stored flag marks a token still to
 * be retired, so the order of sign-out, deletion and the next registration matters.
 */
#include "app/core/account_boundary.h"
#include "app/services/telemetry/push_client.h"
#include "app/services/telemetry/push_service.h"
#include "platform/log/log.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scripted_push_client.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavoni {
namespace {

class PushServiceTest : public ::testing::Test
{
protected:
    PushServiceTest()
    {
        setAccountBoundary(&boundary);
        boundary.setAccountId(QStringLiteral("user-a"));
        log::setSink([this](const QString &line) { lines << line; });
    }
    // The sink and the boundary point into this fixture, so both are taken out before its members
    // go.
    ~PushServiceTest() override
    {
        log::setSink({});
        setAccountBoundary(nullptr);
    }

    // Takes the client as an argument so that a second service can run over another client and
    // still write to the same records and preferences.
    PushService::Parts parts(PushClient &client)
    {
        return { preferences, client,
            [this](QString token) -> QCoro::Task<void> {
                server << "register " + token;
                co_return;
            },
            [this](QString token, std::optional<QString> accessToken) -> QCoro::Task<void> {
                // Noted before the throw, so a rejected unregister still shows in server. A
                // missing access token reads as "current".
                server << "unregister " + token + " as " + accessToken.value_or("current");
                if (unregisterFails)
                    throw std::runtime_error("rejected");
                co_return;
            },
            [this](QString location) { navigation << "go " + location; },
            [this](QString location) { navigation << "push " + location; }, [this] { ++introSuppressed; } };
    }

    // A flag that was never stored counts as not pending.
    bool retirePending() const { return preferences.getBool(PushService::retirePendingKey).value_or(false); }

    ManualAccountBoundary boundary;
    prefs::MemoryPreferences preferences;
    test::ScriptedPushClient client;
    PushService push { parts(client) };
    QStringList server;
    QStringList navigation;
    QStringList lines;
    bool unregisterFails = false;
    int introSuppressed = 0;
};

TEST_F(PushServiceTest, RegistrationsRunInOrderAndLeaveOneRefreshSubscription)
{
    client.holdReads = true;
    QCoro::Task<void> first = push.registerToken();
    QCoro::Task<void> second = push.registerToken();
    // Gives the second registration its chance to run, so its absence from the calls means it is
    // waiting and not merely that no event was handled.
    test::drainEvents();
    EXPECT_EQ(client.calls, (QStringList { "permission", "getToken" })) << "the second waits for the first";

    client.releaseRead();
    // The read held now is that of the second registration, which gets this far once the first has
    // finished.
    ASSERT_TRUE(test::spinUntil([&] { return client.held.size() == 1; }));
    client.releaseRead();
    test::await(std::move(first));
    test::await(std::move(second));
    EXPECT_EQ(server, (QStringList { "register device-token-1", "register device-token-1" }));
    // Two registrations share one subscription. The refresh below goes through the first weak
    // reference, which can be locked only while that subscription lives.
    EXPECT_EQ(client.liveSubscriptions(), 1);

    (*client.subscriptions.front().lock())(QStringLiteral("device-token-2"));
    ASSERT_TRUE(test::spinUntil([&] { return server.size() == 3; }));
    EXPECT_EQ(server.last(), "register device-token-2");
}

TEST_F(PushServiceTest, ASignOutWhileARegistrationWaitsInLineKeepsItsTokenOffTheServer)
{
    client.holdReads = true;
    QCoro::Task<void> earlier = push.registerToken();
    QCoro::Task<void> queued = push.registerToken();
    // Sign out only when the first read is held: one registration is then in flight and the other
    // still in line.
    ASSERT_TRUE(test::spinUntil([&] { return client.held.size() == 1; }));
    boundary.openBoundary();
    boundary.setAccountId(std::nullopt);
    client.releaseRead();
    // The queued registration still reads the token after the sign-out. Its stamp is what keeps
    // the result from the server, so that check has to come after the read.
    ASSERT_TRUE(test::spinUntil([&] { return client.held.size() == 1; }));
    client.releaseRead();
    test::await(std::move(earlier));
    test::await(std::move(queued));
    EXPECT_TRUE(server.isEmpty()) << "both stamps were taken before the sign-out";
    EXPECT_EQ(client.liveSubscriptions(), 0);
}

TEST_F(PushServiceTest, TheRetireFlagStaysUntilTheDeviceTokenIsDeleted)
{
    client.deleteFails = true;
    test::await(push.deleteServerToken(QStringLiteral("leaving-access")));
    EXPECT_EQ(server, QStringList { "unregister device-token-1 as leaving-access" });
    EXPECT_TRUE(retirePending());

    // Cleared so that first() below is the first call of the registration and not one of the
    // sign-out.
    client.calls.clear();
    test::await(push.registerToken());
    EXPECT_EQ(client.calls.first(), "deleteToken") << "the next registration retires the old token first";
    // deleteFails is still set here, so the retirement fails once more. The successful
    // registration clears the flag all the same.
    EXPECT_FALSE(retirePending()) << "the token the device holds now is registered for the signed-in account";

    client.deleteFails = false;
    unregisterFails = true;
    test::await(push.deleteServerToken(std::nullopt));
    EXPECT_FALSE(retirePending()) << "a rejected unregister still retires the device token";
    EXPECT_EQ(lines.filter("서버 토큰 삭제 실패").size(), 1);
}

TEST_F(PushServiceTest, WithoutAPushClientNothingReachesTheServerAndEachRegistrationLogsOneFailure)
{
    UnavailablePushClient unavailable;
    // Shares the fixture's preferences, so the retire flag it leaves is the one retirePending()
    // reads.
    PushService desktop(parts(unavailable));
    test::await(desktop.registerToken());
    EXPECT_TRUE(server.isEmpty());
    // Comparing the whole list shows that this is the one line logged, and that it names the type
    // of the exception.
    EXPECT_EQ(lines, QStringList { "[push] 토큰 등록 실패(다음 실행·로그인에서 재시도): std::runtime_error" });

    test::await(desktop.deleteServerToken(QStringLiteral("leaving-access")));
    EXPECT_TRUE(retirePending());
    lines.clear();
    test::await(desktop.registerToken());
    // Unlike a registration that succeeds, a failed one must leave the flag, or the old token
    // would never be retired.
    EXPECT_TRUE(retirePending()) << "the flag stays set after sign-out";
    EXPECT_TRUE(server.isEmpty());
    EXPECT_EQ(lines.filter("토큰 등록 실패").size(), 1);
}

// The id "a/b" is percent-encoded to a%2Fb so that its slash does not split the path. The
// open_task action ignores the id and goes to the dashboard; no action is treated like
// open_result.
TEST_F(PushServiceTest, APendingNavigationIsConsumedOnce)
{
    const struct
    {
        std::optional<QString> action;
        QString expected;
    } cases[] = {
        { QStringLiteral("open_task"), "go /dashboard" },
        { QStringLiteral("open_result"), "push /detail/a%2Fb" },
        { std::nullopt, "push /detail/a%2Fb" },
    };
    for (const auto &c : cases) {
        navigation.clear();
        push.holdNavigation(QStringLiteral("a/b"), c.action);
        ASSERT_TRUE(push.hasPendingNavigation());
        push.consumePendingNavigation();
        push.consumePendingNavigation();
        EXPECT_EQ(navigation, QStringList { c.expected });
        EXPECT_FALSE(push.hasPendingNavigation());
    }
    // One per case, although consume ran six times, so the empty calls have no effect here either.
    EXPECT_EQ(introSuppressed, 3);

    push.holdNavigation(QStringLiteral("t"), std::nullopt);
    push.clearPendingNavigation();
    push.consumePendingNavigation();
    // The one entry left is from the last case, as the loop clears the list at the start of a
    // round and not at its end.
    EXPECT_EQ(navigation.size(), 1);
}

} // namespace
} // namespace tavoni
