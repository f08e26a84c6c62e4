/*
 * Runs the tour's launch as a chain of waits: sample ready, screen in front, page pushed, page
 * popped. Any of the first conditions failing ends the chain with a default result. The guarded
 * pointers in the context are looked at again after waits, because the objects behind them can be
 * destroyed while the coroutine is suspended.
 */
#include "app/views/onboarding/tour/start_intro_tutorial.h"

#include "app/services/api/api_service.h"
#include "app/services/onboarding/tutorial_gate_service.h"
#include "app/views/onboarding/tour/ensure_sample_ready.h"
#include "platform/router/router.h"
#include "platform/state/container.h"

namespace tavoni {

// The parameters are taken by value so that the coroutine frame owns them, including the callables
// whose tasks it awaits.
QCoro::Task<IntroTourResult> startIntroTutorial(
    TourStartContext context, IntroTourRequest request, std::function<QCoro::Task<bool>()> untilFront)
{
    if (!context.router)
        co_return IntroTourResult {};
    if (!context.sampleReady) {
        context.sampleReady = [run = context.run] { return ensureSampleReadyForTutorial(run); };
    }
    QCoro::Task<bool> readying = context.sampleReady();
    const bool ready = co_await std::move(readying);
    if (!ready || !context.screen)
        co_return IntroTourResult {};
    if (untilFront) {
        QCoro::Task<bool> waiting = untilFront();
        const bool front = co_await std::move(waiting);
        if (!front || !context.screen)
            co_return IntroTourResult {};
    }
    // The router was there at the start, but may have gone during the waits above.
    if (!context.router)
        co_return IntroTourResult {};
    async::Future<QVariant> popped
        = context.router->push(QStringLiteral("/detail/sample_lecture"), QVariant::fromValue(request));
    // Suspends here for as long as the lecture's page is open.
    const QVariant result = co_await popped;
    IntroTourResult started { .started = true };
    // Only a result of exactly this type counts as a chosen exit; for anything else the tour is
    // reported as started, with `exit` left at its default.
    if (result.metaType() == QMetaType::fromType<IntroTourExit>())
        started.exit = result.value<IntroTourExit>();
    co_return started;
}

IntroTourStarter introTourStarterFor(
    QPointer<QObject> screen, std::function<router::Router *()> routerOf, QPointer<state::Container> run)
{
    return [screen, routerOf, run](IntroTourRequest request, std::function<QCoro::Task<bool>()> untilFront) {
        // The router is looked up on each start, not when the starter is made; a null one gives a
        // tour that does not start.
        return startIntroTutorial(
            { .screen = screen, .router = routerOf(), .run = run }, std::move(request), std::move(untilFront));
    };
}

QCoro::Task<bool> introTourDue(QPointer<state::Container> run)
{
    TutorialGateService gate(run ? run->read(apiServiceProvider) : nullptr);
    QCoro::Task<bool> asking = gate.shouldShow();
    const bool due = co_await std::move(asking);
    co_return due;
}

} // namespace tavoni
