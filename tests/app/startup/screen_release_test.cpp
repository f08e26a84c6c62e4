#include "app/startup/screen_release.h"
#include "platform/router/router.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

router::RouterConfig releaseRoutes()
{
    router::RouterConfig config;
    config.routes = { { QStringLiteral("/dashboard"), QStringLiteral("dashboard"), QUrl() },
        { QStringLiteral("/detail/:id"), QStringLiteral("detail"), QUrl() } };
    config.notFound = { QString(), QStringLiteral("notFound"), QUrl() };
    config.initialLocation = QStringLiteral("/dashboard");
    config.homeLocation = QStringLiteral("/dashboard");
    return config;
}

// Opening a screen keeps everything; leaving one, by back or by a whole new stack, releases once the leaving
// settled, once for a burst of leaves.
TEST(ScreenRelease, LeavingAScreenReleasesOnceAfterItSettledAndOpeningOneReleasesNothing)
{
    router::Router router(releaseRoutes());
    int releases = 0;
    ScreenRelease release(
        router, [&] { ++releases; }, 20ms);

    router.push(QStringLiteral("/detail/a"));
    test::spinUntil([] { return false; }, 100ms);
    EXPECT_EQ(releases, 0);

    router.pop();
    router.push(QStringLiteral("/detail/b"));
    router.go(QStringLiteral("/dashboard"));
    EXPECT_EQ(releases, 0);
    EXPECT_TRUE(test::spinUntil([&] { return releases > 0; }));
    test::spinUntil([] { return false; }, 100ms);
    EXPECT_EQ(releases, 1);
}

} // namespace
} // namespace tavoni
