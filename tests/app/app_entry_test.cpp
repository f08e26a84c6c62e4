#include "app/navigation/root_navigator.h"
#include "app/shell/snack_bar_host.h"
#include "app/startup/app_startup.h"
#include "platform/embedding/app_context.h"
#include "platform/router/route_page.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

namespace {

using tavoni::test::spinUntil;

QQuickItem *find(QObject *in, const char *name)
{
    return in ? in->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
}

QString shownRouteName(QQuickWindow &window)
{
    QQuickItem *stack = find(window.contentItem(), "routerStack");
    auto *page = stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
    auto *route = page ? page->property("route").value<tavoni::router::RoutePage *>() : nullptr;
    return route ? route->name() : QString();
}

QQuickItem *layerItem(QQuickWindow &window, const char *layer)
{
    QQuickItem *loader = find(window.contentItem(), layer);
    return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
}

TEST(AppEntry, ShowsTheBootSplashAtOnceThenStartsUpToTheLoginScreenWithTheOverlaysInPlace)
{
    QTemporaryDir data;
    qputenv("TAVONI_DATA_DIR", data.path().toUtf8());
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(1024, 700);
    window.show();
    char arg0[] = "mirelo";
    char *argv[] = { arg0, nullptr };
    TavoniAppContext context { 1, argv, nullptr, &engine, &window };

    ASSERT_EQ(tavoni_app_main(&context), 0);
    // The host shows its window once something is in it, before the start-up has run.
    QQuickItem *splashText = find(window.contentItem(), "bootSplashText");
    ASSERT_NE(splashText, nullptr);
    EXPECT_EQ(splashText->property("text").toString(), QStringLiteral("불러오는 중..."));

    ASSERT_TRUE(spinUntil([&] { return shownRouteName(window) == QLatin1String("login"); }))
        << "shown: " << shownRouteName(window).toStdString();
    // The login page fades in over the boot page, which goes once covered.
    EXPECT_TRUE(spinUntil([&] { return find(window.contentItem(), "bootSplashText") == nullptr; }));
    EXPECT_TRUE(QFile::exists(data.filePath(QStringLiteral("default.sqlite3"))));

    // A fresh data folder plays the intro over the first screen; the overlays that show nothing yet come once the
    // first screen is drawn.
    EXPECT_NE(layerItem(window, "introLayer"), nullptr);
    for (const char *layer : { "snackBarLayer", "uploadFolderNoticeLayer", "forceUpdateLayer" })
        EXPECT_TRUE(spinUntil([&] { return layerItem(window, layer) != nullptr; })) << layer;

    // With the router on screen, the offline queue's notice about another account's dropped requests shows.
    tavoni::state::Container *run = tavoni::state::containerServing(&engine);
    ASSERT_NE(run, nullptr);
    const tavoni::RootNavigator &navigator = *run->read(tavoni::rootNavigatorProvider);
    ASSERT_TRUE(navigator.isMounted());
    tavoni::showDroppedOfflineEntries(navigator, 3);
    tavoni::SnackBarHost *snackBars = tavoni::SnackBarHost::of(navigator.mountedRouter());
    ASSERT_NE(snackBars, nullptr);
    EXPECT_TRUE(snackBars->visible());
    EXPECT_EQ(snackBars->message(), QStringLiteral("못 보낸 기록 3건이 사라집니다"));
    snackBars->hideCurrent();
    qunsetenv("TAVONI_DATA_DIR");
}

TEST(AppEntry, RefusesAContextWithoutEngineOrWindow)
{
    TavoniAppContext context { 0, nullptr, nullptr, nullptr, nullptr };
    EXPECT_NE(tavoni_app_main(&context), 0);
    EXPECT_NE(tavoni_app_main(nullptr), 0);
}

} // namespace
