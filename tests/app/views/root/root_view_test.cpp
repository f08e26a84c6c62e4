/*
 * Checks the app's root view and its router stack against a real router. Tests move the router or
 * the sign-in state, then read back the shown page, its route, the depth of the stack and the
 * layers above it. One fixture mounts the whole root view in a window, for overlays, taps and
 * keys; the other builds the stack alone with three small routes, for transitions and a view that
 * cannot be built. Both create their QML in the constructor, so each test first asserts that it
 * exists. Popped pages and closed surfaces may linger until events are drained, which is why many
 * steps end that way.
 */
#include "app/navigation/app_navigation.h"
#include "app/navigation/app_routes.h"
#include "app/navigation/root_navigator.h"
#include "app/navigation/root_overlay_state.h"
#include "app/widgets/app_action_menu.h"
#include "app/widgets/app_bottom_sheet.h"
#include "app/widgets/app_dialog.h"
#include "tests/support/auth_states.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"
#include "tests/support/route_name_page.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace tavoni {
namespace {

using router::RoutePage;

/// The root view mounted in an offscreen window, signed in.
class RootViewTest : public ::testing::Test
{
protected:
    // GoogleTest's fatal assertions cannot be used in a constructor, so a failed load is only
    // noted here and each test stops itself with ASSERT_TRUE(root).
    RootViewTest()
    {
        // Has to come before the component is created, or the view's own QML imports could not be
        // resolved.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine, appViewUrl(QStringLiteral("views/root/RootView.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            { { QStringLiteral("router"), QVariant::fromValue(navigation.router()) },
                { QStringLiteral("overlays"), QVariant::fromValue<QObject *>(&overlays) } })));
        EXPECT_TRUE(root) << component.errorString().toStdString();
        if (!root)
            return;
        root->setParentItem(window.contentItem());
        // The taps in the tests rely on this size: (320, 240) is the centre of 640 by 480.
        window.resize(640, 480);
        window.show();
    }
    // The view goes while the router, overlays, engine and window it uses are still alive. Being
    // the last member, root keeps that order too.
    ~RootViewTest() override { root.reset(); }

    // A null parent gives null, so lookups can be nested without a check in between. The search
    // follows object parents and not visibility, so hidden items are found as well.
    QQuickItem *find(QObject *in, const char *name) const
    {
        return in ? in->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
    }
    QQuickItem *stack() const { return find(root.get(), "routerStack"); }
    // Needs a mounted view, as the stack is used without a null check.
    QQuickItem *shownPage() const { return stack()->property("currentItem").value<QQuickItem *>(); }
    RoutePage *shownRoute() const { return shownPage()->property("route").value<RoutePage *>(); }
    int depth() const { return stack()->property("depth").toInt(); }
    QString textOf(QObject *in, const char *name) const
    {
        QQuickItem *item = find(in, name);
        // The missing item's name goes into the text, so a failed comparison says which one it
        // was.
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }

    // Later members are built from earlier ones: navigation takes auth and navigator, overlays
    // takes auth, and router is a reference into navigation. Moving one up would hand out objects
    // that do not exist yet.
    AuthStateRelay auth { test::authState(AuthPhase::authenticated, QStringLiteral("u1")) };
    RootNavigator navigator;
    AppNavigation navigation { auth, &navigator };
    RootOverlayState overlays { auth };
    router::Router &router = *navigation.router();
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

TEST_F(RootViewTest, ShowsTheRoutedPagesAsTheRouterGoesPushesAndPops)
{
    ASSERT_TRUE(root);
    EXPECT_TRUE(navigator.isMounted());
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(shownRoute()->name(), QStringLiteral("dashboard"));
    EXPECT_EQ(shownPage()->objectName(), QStringLiteral("dashboardScreen"));

    // go() replaces the whole stack, so the depth stays 1, while the push below adds a page and
    // makes it 2.
    router.go(QStringLiteral("/settings"));
    EXPECT_EQ(depth(), 1);
    RoutePage *settings = shownRoute();
    EXPECT_EQ(shownPage()->objectName(), QStringLiteral("settingsScreen"));
    EXPECT_EQ(settings->name(), QStringLiteral("settings"));

    // The path segment 42 arrives as the parameter lectureId, and the second argument reaches the
    // page as its extra. The future finishes when the page is popped.
    const async::Future<QVariant> result
        = router.push(QStringLiteral("/detail/42?chat=7"), QStringLiteral("from the tour"));
    EXPECT_EQ(depth(), 2);
    RoutePage *detail = shownRoute();
    EXPECT_EQ(detail->params().value(QStringLiteral("lectureId")), QVariant(QStringLiteral("42")));
    EXPECT_EQ(detail->extra(), QVariant(QStringLiteral("from the tour")));
    EXPECT_TRUE(settings->isCovered());
    EXPECT_FALSE(detail->isCovered());

    router.pop(QStringLiteral("done"));
    ASSERT_TRUE(test::spinUntil([&] { return result.isFinished(); }));
    EXPECT_EQ(result.result(), QVariant(QStringLiteral("done")));
    EXPECT_EQ(depth(), 1);
    // The same route object as before the push: the covered page was kept and not built again.
    EXPECT_EQ(shownRoute(), settings);
    EXPECT_FALSE(settings->isCovered());

    {
        // The cover lasts as long as this object does, so the inner block marks where it ends.
        router::DialogCover dialog = router.coverWithDialog();
        EXPECT_TRUE(settings->isCovered());
    }
    EXPECT_FALSE(settings->isCovered());

    root.reset();
    EXPECT_FALSE(navigator.isMounted());
}

TEST_F(RootViewTest, AnUnknownLocationShowsTheNotFoundPageWhoseButtonLeadsHome)
{
    ASSERT_TRUE(root);
    router.go(QStringLiteral("/no/such/screen"));
    QQuickItem *page = shownPage();
    EXPECT_EQ(textOf(page, "title"), QStringLiteral("페이지를 찾을 수 없어요"));
    EXPECT_EQ(textOf(page, "body"), QStringLiteral("요청하신 페이지가 존재하지 않아요."));
    EXPECT_EQ(textOf(page, "homeButton"), QStringLiteral("홈으로 돌아가기"));

    // Emits the button's signal directly, without a mouse event, so neither the layout nor a
    // running transition can get in the way.
    QMetaObject::invokeMethod(find(page, "homeButton"), "clicked");
    EXPECT_EQ(router.locationText(), QStringLiteral("/dashboard"));
    EXPECT_EQ(shownRoute()->name(), QStringLiteral("dashboard"));
}

TEST_F(RootViewTest, TheOverlaysStackWithTheForcedUpdateScreenOnTop)
{
    ASSERT_TRUE(root);
    QQmlComponent gate(&engine);
    gate.setData("import QtQuick\nRectangle { objectName: \"gate\"; color: \"black\" }\n", QUrl());
    QQmlComponent intro(&engine);
    intro.setData("import QtQuick\nRectangle { objectName: \"intro\"; signal finished }\n", QUrl());
    root->setProperty("forceUpdateHost", QVariant::fromValue(&gate));
    root->setProperty("introMotion", QVariant::fromValue(&intro));
    // The signal is declared in QML and unknown to the C++ type, so the spy has to find it by its
    // text signature.
    QSignalSpy introFinished(root.get(), SIGNAL(introFinished()));

    auth.set(AuthPhase::signingOut, QStringLiteral("u1"));
    EXPECT_EQ(textOf(root.get(), "signingOutText"), QStringLiteral("로그아웃하고 있어요"));
    EXPECT_EQ(router.locationText(), QStringLiteral("/dashboard")) << "signing out never moves the screen";

    // The intro is due from here on but held back by the sign-out; the next change of the sign-in
    // state is what lets it appear.
    overlays.setIntroDue(true);
    EXPECT_EQ(find(root.get(), "intro"), nullptr) << "no intro over a sign-out";
    auth.set(AuthPhase::unauthenticated);
    QQuickItem *introItem = find(root.get(), "intro");
    ASSERT_NE(introItem, nullptr);
    ASSERT_NE(find(root.get(), "gate"), nullptr);

    // Bottom to top: the routed screen with its hosts, then the intro, then the forced-update screen.
    QStringList layers;
    // Siblings of equal z are drawn in the order of childItems(), later ones on top, so the list
    // of names reads as the stacking order.
    for (QQuickItem *child : root->childItems())
        layers << child->objectName();
    EXPECT_EQ(layers, (QStringList { "belowIntro", "introLayer", "forceUpdateLayer" }));
    QStringList below;
    for (QQuickItem *child : find(root.get(), "belowIntro")->childItems())
        below << child->objectName();
    EXPECT_EQ(below,
        (QStringList {
            "routerStack", "snackBarLayer", "orientationLayer", "uploadFolderNoticeLayer", "signingOutLayer" }));

    QMetaObject::invokeMethod(introItem, "finished");
    EXPECT_EQ(introFinished.count(), 1) << "the intro's end reaches whoever marks it seen";
}

// While the account's data is cleared nothing below may be used: the overlay lies over every screen for exactly
// as long as the sign-in state is signing out, and every tap on it stays there.
TEST_F(RootViewTest, TheSigningOutOverlayShowsExactlyWhileSigningOutAndSwallowsTapsBelowIt)
{
    ASSERT_TRUE(root);
    QQmlComponent below(&engine);
    below.setData(
        "import QtQuick\nMouseArea { objectName: \"below\"; property int taps: 0; onPressed: taps++ }\n", QUrl());
    // The snack bar layer lies below the signing-out layer, so a press counter placed there
    // notices any tap that the overlay lets through.
    root->setProperty("snackBarHost", QVariant::fromValue(&below));
    QQuickItem *tapTarget = find(root.get(), "below");
    ASSERT_NE(tapTarget, nullptr);
    const auto taps = [&] { return tapTarget->property("taps").toInt(); };
    const auto tapAt = [&](QPoint at) { QTest::mouseClick(&window, Qt::LeftButton, {}, at); };
    const auto overlayShown = [&] {
        test::drainEvents(); // a hidden layer's item goes on a later turn
        return find(root.get(), "signingOutText") != nullptr;
    };

    // Walks the values from 0 up to signingOut, so a phase placed after signingOut in the enum
    // would not be visited.
    for (int p = 0; p <= int(AuthPhase::signingOut); ++p) {
        const auto phase = AuthPhase(p);
        SCOPED_TRACE(p);
        auth.set(phase, QStringLiteral("u1"));
        const bool signingOut = phase == AuthPhase::signingOut;
        EXPECT_EQ(overlayShown(), signingOut);
        // The counter runs on through all phases, so each round compares with its own start: two
        // more taps when nothing covers the page, none while signing out.
        const int before = taps();
        tapAt(QPoint(320, 240)); // on the centred box
        tapAt(QPoint(8, 8)); // on the dimmed barrier
        EXPECT_EQ(taps(), before + (signingOut ? 0 : 2));
    }
    auth.set(AuthPhase::signingOut, QStringLiteral("u1"));
    EXPECT_EQ(textOf(root.get(), "signingOutText"), QStringLiteral("로그아웃하고 있어요"));
    auth.set(AuthPhase::unauthenticated);
    EXPECT_FALSE(overlayShown()) << "gone once the sign-out ended";
}

// The kit's modal surfaces lie over the page they were opened from, so the page hears it is covered while they are
// open, as when another page lies over it.
TEST_F(RootViewTest, ADialogASheetOrAMenuOverAPageCoversItUntilItCloses)
{
    ASSERT_TRUE(root);
    router.go(QStringLiteral("/settings"));
    QQuickItem *page = shownPage();
    // Kept from before the surfaces open, so the checks follow this one route throughout.
    RoutePage *settings = shownRoute();
    QStringList events;
    QObject::connect(&router, &router::Router::pageCovered, [&](RoutePage *p) { events << "covered " + p->name(); });
    QObject::connect(
        &router, &router::Router::pageUncovered, [&](RoutePage *p) { events << "uncovered " + p->name(); });
    QQmlComponent sheetBody(&engine);
    sheetBody.setData("import QtQuick\nItem { signal done(var value); implicitHeight: 40 }\n", QUrl());

    // All three surfaces hand back the same kind of future, so one loop can check opening,
    // covering and closing for each.
    struct Case
    {
        const char *name;
        std::function<async::Future<QVariant>()> open;
    } cases[] = {
        { "dialog",
            [&] {
                return AppDialog::show(page, QStringLiteral("삭제할까요?"),
                    { AppDialogAction::closing(QStringLiteral("확인"), true, AppDialogActionVariant::Primary) });
            } },
        { "bottom sheet", [&] { return AppBottomSheet::show(page, &sheetBody, QStringLiteral("정렬")); } },
        { "action menu",
            [&] {
                return showAppActionMenu(page, page,
                    { AppMenuEntry { QString(), QStringLiteral("이름 바꾸기"), 1, false, false, std::nullopt } },
                    nullptr, QStringLiteral("강의"), false);
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        const async::Future<QVariant> closed = c.open();
        // Checked without turning the event loop: the page must be covered by the time the call
        // returns.
        EXPECT_TRUE(settings->isCovered());
        EXPECT_TRUE(settings->isCurrent()) << "still the top page";
        EXPECT_EQ(events, QStringList { "covered settings" });

        QObject *surface = nullptr;
        // The surfaces have no object name to go by here, so the open one is recognised among the
        // window's children by its finished(QVariant) signal.
        for (QObject *child : window.contentItem()->children()) {
            if (child->metaObject()->indexOfSignal("finished(QVariant)") >= 0)
                surface = child;
        }
        ASSERT_NE(surface, nullptr);
        QMetaObject::invokeMethod(surface, "close");
        ASSERT_TRUE(test::spinUntil([&] { return closed.isFinished(); }));
        EXPECT_FALSE(settings->isCovered());
        EXPECT_EQ(events, (QStringList { "covered settings", "uncovered settings" }));
        // Without this the next round's search could come upon the surface that was just closed.
        test::drainEvents(); // the closed surface goes on a later turn
    }
}

// Escape, Alt+Left and the mouse's back button are the user's back on every page laid over another, placeholders
// included, which also offer a back control of their own; a dialog over the page takes Escape for itself.
TEST_F(RootViewTest, EveryPushedPageAnswersTheBackKeysAndOffersAWayBack)
{
    ASSERT_TRUE(root);
    // Key events go to the active window's focused item, so the test cannot start before the
    // window is active.
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QQuickItem *dashboard = shownPage();
    EXPECT_FALSE(find(dashboard, "pageBack")) << "the dashboard starts the stack";

    const struct
    {
        // Each way looks up what it needs when it is called, since every round pushes a new
        // settings page.
        const char *name;
        std::function<void()> goBack;
    } ways[] = {
        { "Escape", [&] { QTest::keyClick(&window, Qt::Key_Escape); } },
        { "Alt+Left", [&] { QTest::keyClick(&window, Qt::Key_Left, Qt::AltModifier); } },
        { "the mouse's back button", [&] { QTest::mouseClick(&window, Qt::BackButton, {}, QPoint(320, 240)); } },
        { "the page's back control", [&] { QMetaObject::invokeMethod(find(shownPage(), "settingsBack"), "clicked"); } },
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        router.push(QStringLiteral("/settings"));
        // Confirms that there is a page to leave; otherwise a stack that never grew would pass the
        // check for a single page below.
        ASSERT_EQ(depth(), 2);
        // A page still fading in takes no clicks, as any stack in motion.
        ASSERT_TRUE(test::spinUntil([&] { return !stack()->property("busy").toBool(); }));
        QQuickItem *back = find(shownPage(), "settingsBack");
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->isVisible());
        way.goBack();
        // Waits on the router's own pages and not the stack's depth, so the check is that the back
        // input reached the router.
        EXPECT_TRUE(test::spinUntil([&] { return router.pages().size() == 1; }));
        EXPECT_EQ(router.locationText(), QStringLiteral("/dashboard"));
        test::drainEvents();
    }

    router.push(QStringLiteral("/settings"));
    const async::Future<QVariant> dialog = AppDialog::show(shownPage(), QStringLiteral("삭제할까요?"),
        { AppDialogAction::closing(QStringLiteral("확인"), true, AppDialogActionVariant::Primary) });
    // Escape must not be sent before the dialog has covered the page, or it could reach the page
    // instead.
    ASSERT_TRUE(test::spinUntil([&] { return shownRoute()->isCovered(); }));
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(test::spinUntil([&] { return dialog.isFinished(); }));
    EXPECT_EQ(router.locationText(), QStringLiteral("/settings")) << "Escape closed the dialog only";
    // Lets the closed dialog go first, so that the second Escape finds the page and not a leftover
    // surface.
    test::drainEvents();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(test::spinUntil([&] { return router.pages().size() == 1; })) << "the page hears Escape again";
}

/// A router stack over a router of its own, starting at "/home".
class RouterStackTest : public ::testing::Test
{
protected:
    // The stack is built without a window, which is enough to read its pages, depth and opacity.
    RouterStackTest()
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine, appViewUrl(QStringLiteral("views/root/RouterStack.qml")));
        stack.reset(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({ { QStringLiteral("router"), QVariant::fromValue(&router) } })));
        EXPECT_TRUE(stack) << component.errorString().toStdString();
    }

    // Static, because it runs while the router member is being initialised, before the
    // constructor's body.
    static router::RouterConfig config()
    {
        router::RouterConfig config;
        // The last route names a view that does not exist, so its location is known to the router
        // but its page cannot be built.
        config.routes = { { QStringLiteral("/home"), QStringLiteral("home"), test::routeNamePage() },
            { QStringLiteral("/other"), QStringLiteral("other"), test::routeNamePage() },
            { QStringLiteral("/broken"), QStringLiteral("broken"), QUrl(QStringLiteral("qrc:/nowhere/Broken.qml")) } };
        config.notFound
            = { QString(), QStringLiteral("notFound"), appViewUrl(QStringLiteral("views/root/NotFoundPage.qml")) };
        config.initialLocation = QStringLiteral("/home");
        config.homeLocation = QStringLiteral("/home");
        return config;
    }
    QQuickItem *shown() const { return stack->property("currentItem").value<QQuickItem *>(); }
    bool busy() const { return stack->property("busy").toBool(); }

    // Declared before the stack that shows it, so it is created first and destroyed last.
    router::Router router { config() };
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> stack;
};

TEST_F(RouterStackTest, AWholeNewStackFadesInLikeAPushedPage)
{
    ASSERT_TRUE(stack);
    ASSERT_NE(shown(), nullptr);
    EXPECT_FALSE(busy()) << "the first page shows at once";
    EXPECT_EQ(shown()->opacity(), 1.0);

    router.go(QStringLiteral("/other"));
    // Lets the change reach the stack but does not wait for the fade, which the next checks must
    // catch while it is still running.
    test::drainEvents();

    QQuickItem *other = shown();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->property("route").value<RoutePage *>()->name(), QStringLiteral("other"));
    EXPECT_TRUE(busy());
    EXPECT_LT(other->opacity(), 1.0) << "the new page fades in";
    ASSERT_TRUE(test::spinUntil([&] { return !busy(); }));
    EXPECT_EQ(other->opacity(), 1.0);
    // The old page is gone after the fade: go() put the new one in its place and not on top.
    EXPECT_EQ(stack->property("depth").toInt(), 1);
}

TEST_F(RouterStackTest, APageWhoseViewFailsToBuildShowsTheErrorSurfaceAndCanBeClosed)
{
    ASSERT_TRUE(stack);
    router.push(QStringLiteral("/broken"));

    // The failed page still takes its place on the stack, so the router and the stack agree on the
    // depth and closing it is an ordinary pop.
    EXPECT_EQ(stack->property("depth").toInt(), 2);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->objectName(), QStringLiteral("buildErrorPage"));
    QQuickItem *back = shown()->findChild<QQuickItem *>(QStringLiteral("pageBack"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isVisible()) << "the error surface's own way out";
    QMetaObject::invokeMethod(back, "clicked");
    EXPECT_EQ(stack->property("depth").toInt(), 1);
    // The home page is back and working; the failure stayed with the page that caused it.
    EXPECT_NE(shown()->objectName(), QStringLiteral("buildErrorPage"));
}

} // namespace
} // namespace tavoni
