/*
 * Drives the two static calls of AppUpdateService through an in-process messenger pair: the test
 * answers on the host end and the service is given the app end. A handler has to be installed
 * before the call is awaited, because the reply it gives decides the outcome. Host errors and
 * missing handlers are expected to end quietly, as false or as nothing, while a reply of the wrong
 * type must surface as AppUpdateReplyError.
 */
#include "app/shell/app_update_service.h"

#include "platform/channels/method_channel.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <optional>

namespace tavoni {
namespace {

using channels::MethodCall;
using channels::MethodChannel;
using channels::MethodResult;
using test::await;

// Whether the task ended with AppUpdateReplyError: waiting on a task that throws would never return.
QCoro::Task<bool> endsWithReplyError(QCoro::Task<bool> task)
{
    // Only AppUpdateReplyError becomes a value; an exception of another type still leaves this
    // coroutine.
    try {
        co_await std::move(task);
    } catch (const AppUpdateReplyError &) {
        co_return true;
    }
    co_return false;
}

class AppUpdateServiceTest : public ::testing::Test
{
protected:
    // The host's end of the updater channel; without a handler it answers "not implemented".
    void givenHost(std::function<void(const MethodResult &)> answer)
    {
        // The MethodChannel is a temporary, so the handler has to live on in the messenger after
        // this statement. It captures this, which ties it to the fixture's lifetime.
        MethodChannel(pair.host(), QStringLiteral("com.tavoni.app/app_update"))
            .setMethodCallHandler([this, answer](const MethodCall &call, MethodResult result) {
                // Recorded before answering, so the call is counted even when the answer is an
                // error.
                calls << call.method;
                answer(result);
            });
    }

    channels::MessengerPair pair;
    QStringList calls;
};

TEST_F(AppUpdateServiceTest, IsSupportedOnlyWhenTheHostAnswersTrue)
{
    const struct
    {
        const char *name;
        std::function<void(const MethodResult &)> answer; // empty: no handler on the channel
        bool supported;
    } cases[] = {
        { "host without an updater channel", {}, false },
        { "true", [](const MethodResult &r) { r.success(true); }, true },
        { "false", [](const MethodResult &r) { r.success(false); }, false },
        { "no value", [](const MethodResult &r) { r.success(); }, false },
        { "host error", [](const MethodResult &r) { r.error(QStringLiteral("updater_failed")); }, false },
        { "method unknown to the host", [](const MethodResult &r) { r.notImplemented(); }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new pair for each case keeps the previous case's handler from answering, which matters
        // most for the case that installs none.
        channels::MessengerPair fresh;
        if (c.answer)
            MethodChannel(fresh.host(), QStringLiteral("com.tavoni.app/app_update"))
                .setMethodCallHandler([&](const MethodCall &call, MethodResult result) {
                    EXPECT_EQ(call.method, QStringLiteral("isSupported"));
                    c.answer(result);
                });
        EXPECT_EQ(await(AppUpdateService::isSupported(&fresh.app())), c.supported);
    }
}

TEST_F(AppUpdateServiceTest, WithoutAMessengerUpdatesAreUnsupportedAndTheCheckDoesNothing)
{
    EXPECT_FALSE(await(AppUpdateService::isSupported(nullptr)));
    EXPECT_NO_THROW(await(AppUpdateService::checkForUpdates(nullptr)));
}

TEST_F(AppUpdateServiceTest, AnAnswerThatIsNotABooleanIsPassedOnAsAFailure)
{
    // A string is a wrong type, unlike a missing value, which counts as false.
    givenHost([](const MethodResult &r) { r.success(QStringLiteral("yes")); });
    EXPECT_TRUE(await(endsWithReplyError(AppUpdateService::isSupported(&pair.app()))));
}

TEST_F(AppUpdateServiceTest, CheckForUpdatesAsksTheHostAndSwallowsItsFailures)
{
    givenHost([](const MethodResult &r) { r.error(QStringLiteral("updater_failed")); });
    EXPECT_NO_THROW(await(AppUpdateService::checkForUpdates(&pair.app())));
    // Proves the host was really asked, so the absence of an exception is not just a call that
    // never left.
    EXPECT_EQ(calls, QStringList({ "checkForUpdates" }));

    channels::MessengerPair withoutHandler;
    EXPECT_NO_THROW(await(AppUpdateService::checkForUpdates(&withoutHandler.app())));
}

} // namespace
} // namespace tavoni
