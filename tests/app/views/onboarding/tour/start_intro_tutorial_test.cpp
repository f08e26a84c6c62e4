/*
 * Runs startIntroTutorial() to its result on a router of two pages. start() turns the task into a
 * future and drains the event loop, so the page has been opened, or the start given up, when it
 * returns. A successful start then stays unfinished until the test pops the page, and the value
 * popped decides the result.
 */
#include "app/views/onboarding/tour/start_intro_tutorial.h"
#include "platform/async/future.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "tests/support/event_loop.h"
#include "tests/support/two_page_router.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavoni {
namespace {

// A coroutine that finishes without waiting for anything; it stands in for both the sample's
// readiness and the wait for the screen to come to the front.
QCoro::Task<bool> answer(bool value)
{
    co_return value;
}

/// The tour's start from the dashboard, on a router of two pages and a scripted readiness of the sample.
class StartIntroTutorialTest : public ::testing::Test
{
protected:
    TourStartContext context(bool sampleReady)
    {
        return { .screen = &screen, .router = &router, .sampleReady = [sampleReady] { return answer(sampleReady); } };
    }

    async::Future<IntroTourResult> start(
        TourStartContext from, std::function<QCoro::Task<bool>()> untilFront = [] { return answer(true); })
    {
        auto task = startIntroTutorial(std::move(from), request, std::move(untilFront));
        async::Future<IntroTourResult> result = async::toFuture(std::move(task));
        test::drainEvents();
        return result;
    }

    QObject screen;
    router::Router router { test::twoPageRouter(QStringLiteral("/dashboard")) };
    const IntroTourRequest request { .exits = { IntroTourExit::file, IntroTourExit::record } };
};

TEST_F(StartIntroTutorialTest, TheSampleLectureOpensWithTheRequestAndItsExitComesBack)
{
    struct Case
    {
        const char *name;
        QVariant poppedWith;
        IntroTourResult expected;
    };
    // Both results say started; a pop with an invalid QVariant, as when the user goes back, leaves
    // exit unset.
    const Case cases[] = {
        { "exit", QVariant::fromValue(IntroTourExit::file), { .started = true, .exit = IntroTourExit::file } },
        { "back", QVariant(), { .started = true } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const async::Future<IntroTourResult> result = start(context(true));
        ASSERT_EQ(router.locationText(), "/detail/sample_lecture");
        EXPECT_EQ(router.top()->extra().value<IntroTourRequest>(), request);
        EXPECT_FALSE(result.isFinished());

        // Popping also returns the router to the dashboard, from which the next case starts.
        router.pop(c.poppedWith);
        test::drainEvents();
        ASSERT_TRUE(result.isFinished());
        EXPECT_EQ(result.result(), c.expected);
    }
}

TEST_F(StartIntroTutorialTest, NothingOpensWhenTheTourCannotStart)
{
    struct Case
    {
        const char *name;
        TourStartContext from;
        bool front;
    };
    // Each row takes away one condition and keeps the others: the router, the sample, being in
    // front, or the screen.
    const Case cases[] = {
        { "no router", { .screen = &screen, .sampleReady = [] { return answer(true); } }, true },
        { "sample not ready", context(false), true },
        { "never in front", context(true), false },
        { "screen gone", { .router = &router, .sampleReady = [] { return answer(true); } }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool front = c.front;
        const async::Future<IntroTourResult> result = start(c.from, [front] { return answer(front); });
        ASSERT_TRUE(result.isFinished());
        // Giving up is told by a default result, and the future must finish on its own rather than
        // wait for a pop.
        EXPECT_EQ(result.result(), IntroTourResult {});
        EXPECT_EQ(router.locationText(), "/dashboard");
    }
}

} // namespace
} // namespace tavoni
