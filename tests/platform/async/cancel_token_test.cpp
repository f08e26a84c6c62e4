/*
 * Checks how a cancellation spreads from a token to its copies, its registered callbacks and a
 * future. Callbacks run inside `cancel`, while a coroutine awaiting the future resumes only when
 * the posted turns run. A registration object holds its callback in place, so the tests keep these
 * objects alive in named variables until after the cancel.
 */
#include "platform/async/cancel_token.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>

namespace {

using tavoni::async::CancelRegistration;
using tavoni::async::CancelToken;

TEST(CancelToken, CopiesShareOneCancellationAndTheFirstReasonStays)
{
    const CancelToken token;
    const CancelToken copy = token;
    EXPECT_FALSE(copy.isCancelled());

    token.cancel(QStringLiteral("user"));
    copy.cancel(QStringLiteral("later"));

    EXPECT_TRUE(copy.isCancelled());
    EXPECT_EQ(copy.reason(), QStringLiteral("user"));
    EXPECT_TRUE(token == copy);
    // Equality means sharing one cancellation, so a fresh token differs from this one.
    EXPECT_FALSE(token == CancelToken());
}

TEST(CancelToken, CallbacksRunOnceInOrderAndOnlyWhileRegistered)
{
    const CancelToken token;
    QStringList calls;
    const CancelRegistration first = token.onCancel([&] { calls << QStringLiteral("first"); });
    {
        // The registration ends with this block, before the cancel, which takes its callback out.
        const CancelRegistration dropped = token.onCancel([&] { calls << QStringLiteral("dropped"); });
    }
    const CancelRegistration second = token.onCancel([&] { calls << QStringLiteral("second"); });

    token.cancel();
    token.cancel();

    EXPECT_EQ(calls, (QStringList { QStringLiteral("first"), QStringLiteral("second") }));
}

TEST(CancelToken, ACallbackThatDropsAnotherRegistrationKeepsThatOneFromRunning)
{
    const CancelToken token;
    bool laterRan = false;
    std::optional<CancelRegistration> later;
    // Captures `later` by reference because it is filled only on the next line; the callback reads
    // it during the cancel, when both are registered.
    const CancelRegistration first = token.onCancel([&] { later.reset(); });
    later = token.onCancel([&] { laterRan = true; });

    token.cancel();

    EXPECT_FALSE(laterRan);
}

TEST(CancelToken, RegisteringOnACancelledTokenRunsTheCallbackAtOnce)
{
    const CancelToken token;
    token.cancel();
    bool ran = false;
    const CancelRegistration r = token.onCancel([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(CancelToken, AFailingCallbackIsReportedAndTheOthersStillRun)
{
    QStringList reported;
    // The sink outlives the statement and refers to the local `reported`, so it is cleared before
    // the test returns.
    tavoni::async::setErrorSink([&](const QString &tag, const QString &message) { reported << tag + message; });
    const CancelToken token;
    bool secondRan = false;
    const CancelRegistration first = token.onCancel([] { throw std::runtime_error("callback broke"); });
    const CancelRegistration second = token.onCancel([&] { secondRan = true; });

    token.cancel();
    tavoni::async::setErrorSink({});

    EXPECT_TRUE(secondRan);
    EXPECT_EQ(reported, QStringList { QStringLiteral("[async] callback broke") });
}

TEST(CancelToken, WhenCancelledCompletesOnALaterTurnAfterTheCancel)
{
    const CancelToken token;
    const auto cancelled = token.whenCancelled();
    bool resumed = false;
    // The lambda captures nothing and takes parameters instead: parameters are kept in the
    // coroutine's frame, while captures would go with the temporary lambda at the first
    // suspension.
    [](tavoni::async::Future<void> f, bool *flag) -> QCoro::Task<void> {
        co_await f;
        *flag = true;
    }(cancelled, &resumed);

    token.cancel();
    EXPECT_TRUE(cancelled.isFinished());
    EXPECT_FALSE(resumed);
    tavoni::async::runPostedTurns();
    EXPECT_TRUE(resumed);
}

} // namespace
