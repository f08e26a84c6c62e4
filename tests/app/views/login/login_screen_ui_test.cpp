/*
 * Drives the login screen with mouse and key events in an offscreen window, then checks what shows
 * and what the scripted client was asked. SetUp builds the container and serves it to the QML
 * engine; a test then shows the screen alone, or inside the router stack when redirects matter,
 * and finds items by object name. Sign-ins end up in the client's records, messages in `told`.
 * Recording must start before a message can come, and a hold or a scripted answer must be set
 * before the form is submitted.
 */
#include "app/navigation/app_navigation.h"
#include "app/navigation/app_routes.h"
#include "app/shell/snack_bar_host.h"
#include "app/views/login/login_controller.h"
#include "platform/router/router.h"
#include "tests/support/auth_fixture.h"
#include "tests/support/qml_scene.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

namespace tavoni {
namespace {

using enum AuthPhase;

/// The login screen in an offscreen window, on the real sign-in notifier with a scripted client.
class LoginScreenTest : public test::AuthFixture
{
protected:
    void SetUp() override
    {
        // The order matters: serveAppQml dereferences the container, so the base fixture's set-up
        // and build() come first.
        AuthFixture::SetUp();
        build();
        test::serveAppQml(engine, *container);
    }
    void TearDown() override
    {
        // Items go first, because the router stack was handed a router that `navigation` owns. The
        // events are then drained while the container still exists, so that deferred deletions run
        // before the base fixture takes it down.
        snackBars.reset();
        screen.reset();
        navigation.reset();
        test::drainEvents();
        container->read(snackBarHostProvider)->hideCurrent();
        AuthFixture::TearDown();
    }

    // Loads `view` with its initial properties, puts it in the window and returns once the window
    // is exposed. An ASSERT here leaves only this helper, not the calling test, so after a failed
    // load the test goes on with a null `screen`.
    void show(const QVariantMap &properties = {}, const QString &view = QStringLiteral("views/login/LoginScreen.qml"),
        QSize size = QSize(1280, 800))
    {
        QQmlComponent component(&engine, appViewUrl(view));
        screen.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
        ASSERT_TRUE(screen) << component.errorString().toStdString();
        screen->setParentItem(window.contentItem());
        window.resize(size);
        window.show();
        // Clicks, key presses and frames need a window that is really on screen, so nothing is
        // sent before it is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        test::drainEvents();
    }

    /// Shows the login screen as the router shows it at `location`, with that page as its route.
    void showLogin(const QString &location = QStringLiteral("/login"), QSize size = QSize(1280, 800))
    {
        router::RouterConfig config;
        config.routes = { { QStringLiteral("/login"), QStringLiteral("login"),
            appViewUrl(QStringLiteral("views/login/LoginScreen.qml")) } };
        // The location may carry a query: "/login?login_error=oauth" still matches the "/login"
        // route, and the page gets to see the error.
        config.initialLocation = location;
        // Kept in a member because the screen goes on using the page it was given as `route` after
        // this helper returns.
        loginPages = std::make_unique<router::Router>(config);
        show({ { QStringLiteral("route"), QVariant::fromValue(loginPages->top()) } },
            QStringLiteral("views/login/LoginScreen.qml"), size);
    }

    /// The window's snack bar over the screen, as the root view draws it.
    void showSnackBars()
    {
        QQmlComponent component(&engine, appViewUrl(QStringLiteral("shell/SnackBarOverlay.qml")));
        snackBars.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(snackBars) << component.errorString().toStdString();
        snackBars->setParentItem(window.contentItem());
        test::drainEvents();
    }

    /// Waits for the next frame, which lays out what changed since the last one.
    void nextFrame()
    {
        int frames = 0;
        // Connected before update(), so the requested frame cannot be missed. frameSwapped may
        // come from the render thread; with `observer` as the context the counter is raised on the
        // test's own thread.
        const QMetaObject::Connection counting
            = QObject::connect(&window, &QQuickWindow::frameSwapped, &observer, [&frames] { ++frames; });
        window.update();
        EXPECT_TRUE(test::spinUntil([&] { return frames > 0; }));
        // The lambda holds a reference to the local `frames`, so the connection must not outlive
        // this call.
        QObject::disconnect(counting);
        test::drainEvents();
    }

    /// Whether `item` shows whole inside the screen's scroller.
    bool inView(const QQuickItem *item) const
    {
        // Both rectangles are compared in scene coordinates, so the scroll offset is already
        // counted in. Only top and bottom are checked, with half a pixel allowed for rounding.
        const QQuickItem *scroller = find("loginScroller");
        const QRectF shown = scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
        const QRectF at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return at.top() >= shown.top() - 0.5 && at.bottom() <= shown.bottom() + 0.5;
    }

    // Searches below `screen` only and gives null for an unknown name. Items of the snack-bar
    // overlay are not found here, as it is a separate tree in `snackBars`.
    QQuickItem *find(const char *name) const { return screen->findChild<QQuickItem *>(QString::fromLatin1(name)); }
    bool shown(const char *name) const
    {
        // isVisible() is also false when a parent is hidden, so a field inside the closed form
        // counts as not shown.
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    /// Whether the sign-in button `name` would act on a tap.
    bool acceptsTaps(const char *name) const { return find(name)->property("acceptsTaps").toBool(); }

    void click(const char *name)
    {
        QQuickItem *item = find(name);
        ASSERT_TRUE(item) << name;
        // The click goes to the window at the item's centre, not to the item itself, so whatever
        // lies on top there receives it, and a disabled button has to refuse it on its own.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        test::drainEvents();
    }
    void typeInto(const char *field, const char *text)
    {
        // The named field is a wrapper; the item that takes the keys is its `input` property. Text
        // is sent one char at a time and added to what the field holds, so it suits ASCII text
        // only.
        QQuickItem *input = find(field)->property("input").value<QQuickItem *>();
        input->forceActiveFocus();
        for (const char *c = text; *c; ++c)
            QTest::keyClick(&window, *c);
        test::drainEvents();
    }
    void pressEnterIn(const char *field)
    {
        find(field)->property("input").value<QQuickItem *>()->forceActiveFocus();
        QTest::keyClick(&window, Qt::Key_Return);
        test::drainEvents();
    }
    QString textOf(const char *field) const { return find(field)->property("text").toString(); }

    /// Records every message the snack-bar host shows.
    void recordTold()
    {
        // Call this before the step that triggers the message, as earlier bars are not picked up.
        // A change that leaves the bar hidden is skipped, so `told` holds one entry for each
        // change seen with a bar up.
        SnackBarHost *host = container->read(snackBarHostProvider);
        QObject::connect(host, &SnackBarHost::barChanged, &observer, [this, host] {
            if (host->visible())
                told << host->message();
        });
    }

    // Context object for the fixture's connections, which end when it is destroyed.
    QObject observer;
    QStringList told;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<AppNavigation> navigation;
    // Not reset in TearDown. It is declared before `screen`, so even by member order the screen
    // goes before the router whose page it shows.
    std::unique_ptr<router::Router> loginPages;
    std::unique_ptr<QQuickItem> screen;
    std::unique_ptr<QQuickItem> snackBars;
};

TEST_F(LoginScreenTest, WhileSigningInTheSignInButtonsAreDisabledAndTheFormDoesNotSubmit)
{
    showLogin();
    // Holds the password sign-in open until a value is set on it further down, so the busy state
    // can be checked without a race.
    client.passwordHold.emplace();
    for (const char *button : { "kakaoLoginButton", "googleLoginButton", "appleLoginButton" })
        EXPECT_TRUE(acceptsTaps(button)) << button;

    click("emailToggle");
    typeInto("emailField", " a@example.com ");
    typeInto("passwordField", "pw");
    click("emailLoginButton");
    ASSERT_TRUE(waitFor([&] { return phase() == authenticating; }));

    for (const char *button : { "kakaoLoginButton", "googleLoginButton", "appleLoginButton" })
        EXPECT_FALSE(acceptsTaps(button)) << button;
    EXPECT_TRUE(find("emailLoginButton")->property("loading").toBool());
    EXPECT_TRUE(find("emailLoginButton")->findChild<QQuickItem *>(QStringLiteral("buttonSpinner"))->isVisible());
    // With the form open the form's own spinner says it; the progress line stays away.
    EXPECT_FALSE(shown("signingInProgress"));

    // Two more attempts while the first is pending, one by Return and one by a browser button. The
    // client's records must still show exactly one password sign-in and no browser request.
    pressEnterIn("passwordField");
    click("kakaoLoginButton");
    EXPECT_EQ(client.passwordSignIns, QList({ qMakePair(QStringLiteral("a@example.com"), QStringLiteral("pw")) }));
    EXPECT_TRUE(client.browserRequests.isEmpty());

    // Closing the form takes its spinner away, so the progress line has to take over. A password
    // sign-in offers no cancel button there.
    click("emailToggle");
    EXPECT_TRUE(shown("signingInProgress"));
    EXPECT_EQ(find("signingInText")->property("text").toString(), QStringLiteral("로그인 중..."));
    EXPECT_FALSE(shown("cancelLoginButton"));

    // Releases the held sign-in. The wait accepts whatever phase follows, since only the end of
    // the busy state matters here.
    client.passwordHold->setValue();
    ASSERT_TRUE(waitFor([&] { return phase() != authenticating; }));
    EXPECT_FALSE(shown("signingInProgress"));
    EXPECT_TRUE(acceptsTaps("kakaoLoginButton"));
}

TEST_F(LoginScreenTest, TheSeparatorRowTogglesTheEmailFormWhichKeepsItsText)
{
    showLogin();
    EXPECT_FALSE(shown("emailForm"));
    EXPECT_EQ(find("emailToggleText")->property("text").toString(), QStringLiteral("또는 이메일로 로그인"));

    click("emailToggle");
    ASSERT_TRUE(shown("emailForm"));
    typeInto("emailField", "a@example.com");
    typeInto("passwordField", "secret");

    // Closing must only hide the form: if the fields were made anew on the next opening, the typed
    // text would be lost.
    click("emailToggle");
    EXPECT_FALSE(shown("emailForm"));
    click("emailToggle");
    EXPECT_TRUE(shown("emailForm"));
    EXPECT_EQ(textOf("emailField"), QStringLiteral("a@example.com"));
    EXPECT_EQ(textOf("passwordField"), QStringLiteral("secret"));
}

TEST_F(LoginScreenTest, At900x600TheFormOpensFromTheKeyboardInViewAndKeepsItsFocusedFieldClearOfASnackBar)
{
    showLogin(QStringLiteral("/login"), QSize(900, 600));
    showSnackBars();
    recordTold();

    // The separator row points like a link and is reached by Tab; Return opens the form.
    QQuickItem *toggle = find("emailToggle");
    // Pointer handlers are not items, so the search goes over plain QObjects. Qt's hover handler
    // has no public C++ class, hence the check by class name.
    const QList<QObject *> handlers = toggle->findChildren<QObject *>();
    EXPECT_TRUE(std::any_of(handlers.begin(), handlers.end(), [](const QObject *handler) {
        return handler->inherits("QQuickHoverHandler")
            && handler->property("cursorShape").value<Qt::CursorShape>() == Qt::PointingHandCursor;
    }));
    EXPECT_FALSE(find("emailToggleFocusRing")->isVisible());
    // The limit of 12 ends the loop if the row can't be reached by Tab; how many stops come before
    // it is left open.
    for (int tabs = 0; tabs < 12 && !toggle->hasActiveFocus(); ++tabs)
        QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(toggle->hasActiveFocus());
    EXPECT_TRUE(find("emailToggleFocusRing")->isVisible());
    QTest::keyClick(&window, Qt::Key_Return);
    // Opening the form changes the layout, which is settled as a frame is made, so positions are
    // read only after one has been drawn.
    nextFrame();
    ASSERT_TRUE(shown("emailForm"));

    // Opened: the e-mail field has the focus, and everything down to "로그인" is in view.
    EXPECT_TRUE(find("emailField")->property("focused").toBool());
    EXPECT_TRUE(inView(find("emailField")));
    EXPECT_TRUE(inView(find("emailLoginButton")));

    // A refused sign-in: the red bar comes over the bottom, the focused password field stays clear of it.
    client.passwordAnswer = test::SignInClient::refusal("Invalid login credentials");
    typeInto("emailField", "a@example.com");
    typeInto("passwordField", "wrong");
    pressEnterIn("passwordField");
    // The message shows that the refusal has arrived; the next frame then lays the screen out
    // around the bar.
    ASSERT_TRUE(test::spinUntil([&] { return !told.isEmpty(); }));
    nextFrame();
    QQuickItem *bar = snackBars->findChild<QQuickItem *>(QStringLiteral("snackBar"));
    ASSERT_TRUE(bar && bar->isVisible());
    // Scene y grows downwards, so an item is clear of the bar when its bottom edge is at or above
    // this value.
    const double barTop = bar->mapToScene(QPointF(0, 0)).y();
    QQuickItem *password = find("passwordField");
    EXPECT_TRUE(password->property("focused").toBool());
    EXPECT_TRUE(inView(password));
    EXPECT_LE(password->mapToScene(QPointF(0, password->height())).y(), barTop);
    QQuickItem *scroller = find("loginScroller");
    EXPECT_LE(scroller->mapToScene(QPointF(0, scroller->height())).y(), barTop) << "the scroller keeps clear";

    // Gone: the scroller has the whole height again.
    container->read(snackBarHostProvider)->hideCurrent();
    nextFrame();
    // The window is 600 high, so the scroller must fill all of it once the bar has gone.
    EXPECT_EQ(scroller->height(), 600);
    EXPECT_TRUE(inView(password));
}

TEST_F(LoginScreenTest, ABrowserSignInStartsFromItsButtonAndAFailedOneIsToldOnceTheScreenIsUp)
{
    // Recording starts first because showLogin waits for the window and drains events, so the
    // message may come before it returns.
    recordTold();
    showLogin(QStringLiteral("/login?login_error=oauth"));
    ASSERT_TRUE(test::spinUntil([&] { return !told.isEmpty(); }));

    click("appleLoginButton");
    EXPECT_TRUE(waitFor([&] { return phase() == authenticating; }));
    // value(0) gives an empty pair when nothing was requested, so a missing request fails the
    // comparison instead of reading past the list's end.
    EXPECT_EQ(client.browserRequests.value(0).first, QStringLiteral("apple"));
    // More frames tell nothing more.
    window.update();
    // A condition that is never true makes spinUntil run the event loop for the full 200 ms,
    // giving a repeated message time to show up.
    test::spinUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(told, QStringList({ LoginController::oauthErrorMessage }));
}

TEST_F(LoginScreenTest, AReturnFromAnUnfinishedBrowserSignInLandsOnTheScreenWhichTellsItOnce)
{
    recordTold();
    // Uses the app's own navigation rather than the one-route router of showLogin, because the
    // redirect away from the callback is what is tested.
    navigation = std::make_unique<AppNavigation>(*container->read(authProvider));
    router::Router &router = *navigation->router();
    show({ { QStringLiteral("router"), QVariant::fromValue(&router) } }, QStringLiteral("views/root/RouterStack.qml"));

    router.go(QStringLiteral("/auth/callback"));

    // Checked with no wait in between: the redirect is settled inside go(), and only the page and
    // its message need the event loop.
    EXPECT_EQ(router.locationText(), QStringLiteral("/login?login_error=oauth"));
    ASSERT_TRUE(test::spinUntil([&] { return !told.isEmpty(); }));
    // Here `screen` is the router stack, so the login page is its current item and not `screen`
    // itself.
    auto *page = screen->property("currentItem").value<QQuickItem *>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->objectName(), QStringLiteral("loginScreen"));
    test::spinUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(told, QStringList({ LoginController::oauthErrorMessage }));
}

} // namespace
} // namespace tavoni
