/*
 * Checks how the application state and whether a window is on screen combine into one lifecycle
 * state, first as a plain function over a table, then through a live window that is shown, hidden
 * and minimised while a listener collects each change.
 */
#include "app/navigation/window_app_lifecycle.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QWindow>

namespace tavoni {
namespace {

using enum AppLifecycleState;

TEST(LifecycleStateFor, AnActiveWindowResumesAShownOneIsInactiveAndNoneOnScreenIsHidden)
{
    struct Case
    {
        Qt::ApplicationState application;
        bool windowOnScreen;
        AppLifecycleState expected;
    };
    // Being off screen outweighs the application state: even ApplicationActive gives hidden, not
    // resumed, when no window is shown.
    const Case cases[] = {
        { Qt::ApplicationActive, true, resumed },
        { Qt::ApplicationActive, false, hidden },
        { Qt::ApplicationInactive, true, inactive },
        { Qt::ApplicationInactive, false, hidden },
        { Qt::ApplicationHidden, false, hidden },
        { Qt::ApplicationSuspended, false, hidden },
    };
    for (const Case &c : cases)
        EXPECT_EQ(lifecycleStateFor(c.application, c.windowOnScreen), c.expected) << int(c.application);
}

TEST(WindowAppLifecycle, FollowsTheWindowIntoTheTrayAndBackWithoutEverPausing)
{
    QWindow window;
    WindowAppLifecycle lifecycle;
    QList<AppLifecycleState> seen;
    // Connected before the window is shown, so a state passed through only briefly is caught too.
    QObject::connect(&lifecycle, &AppLifecycleSource::stateChanged, [&](AppLifecycleState s) { seen << s; });
    EXPECT_EQ(lifecycle.state(), hidden);

    window.show();
    window.requestActivate();
    ASSERT_TRUE(test::spinUntil([&] { return lifecycle.state() == resumed; }));

    window.hide();
    ASSERT_TRUE(test::spinUntil([&] { return lifecycle.state() == hidden; }));

    window.showMinimized();
    // The state is hidden already, so no change can be waited for; draining gives a wrong one time
    // to arrive.
    test::drainEvents();
    EXPECT_EQ(lifecycle.state(), hidden) << "a minimised window is not on screen";

    EXPECT_FALSE(seen.contains(paused));
    EXPECT_FALSE(seen.contains(detached));
}

} // namespace
} // namespace tavoni
