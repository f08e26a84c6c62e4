#pragma once

#include "app/models/intro_tour.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

#include <functional>

namespace tavoni {

namespace router {
class Router;
}
namespace state {
class Container;
}

/// Where the tour starts from: the screen that asks for it (gone: the tour does not start), its router and run.
struct TourStartContext
{
    QPointer<QObject> screen;
    QPointer<router::Router> router;
    QPointer<state::Container> run;
    /// Whether the sample lecture is ready for the tour; `ensureSampleReadyForTutorial` on the run when not set.
    std::function<QCoro::Task<bool>()> sampleReady;
};

/// Opens the sample lecture with the tour on it once the sample is ready and, when `untilFront` is given, the screen
/// is in front, and answers once the lecture's page is gone: with the exit the user chose there, none when the page
/// was left any other way. Answers not started, at once, when there is no router, the sample is not ready or the
/// screen went away or never came back to the front.
QCoro::Task<IntroTourResult> startIntroTutorial(
    TourStartContext context, IntroTourRequest request, std::function<QCoro::Task<bool>()> untilFront = {});

/// How a screen starts the tour: with its request and, optionally, a wait until the screen is in front.
using IntroTourStarter = std::function<QCoro::Task<IntroTourResult>(
    IntroTourRequest request, std::function<QCoro::Task<bool>()> untilFront)>;

/// `startIntroTutorial` for `screen`, on the router `routerOf` finds when asked and on `run`.
IntroTourStarter introTourStarterFor(
    QPointer<QObject> screen, std::function<router::Router *()> routerOf, QPointer<state::Container> run);

/// Whether the signed-in account has the tour still to do, as the run's backend answers; false when it cannot tell.
QCoro::Task<bool> introTourDue(QPointer<state::Container> run);

} // namespace tavoni
