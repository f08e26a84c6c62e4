// Draws the login screen and saves it as a PNG, for looking at it:
//   xvfb-run -a login_screen_preview <out.png> [idle|form|signing|signing-form] [width height]
// The offscreen platform draws with the software renderer, which leaves out the logo's mask and shadow.
// "form" opens the e-mail form with some text typed; "signing" starts a browser sign-in that never returns.

#include "app/navigation/app_routes.h"
#include "app/providers/auth_notifier.h"
#include "platform/router/router.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/fake_auth_client.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

// Qt's build generates this function for the QML module and no header here declares it, so it is
// declared by hand. main calls it before the engine loads the page, which makes sure the
// registration is linked in and run.
extern void qml_register_types_Tavoni_App();

namespace {

// Turns the event loop instead of sleeping, so timers, animations and repaints go on during the
// wait. Each pass handles events for at most 20 ms and then looks at the clock again.
void runFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char **argv)
{
    using namespace tavoni;
    QGuiApplication application(argc, argv);
    // QGuiApplication has already taken Qt's own options, such as -platform, out of argc and argv,
    // so only the tool's arguments are counted here.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <out.png> [idle|form|signing|signing-form] [width height]\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString mode = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("idle");
    // Both numbers are needed: with a width alone argc is 4 and the size stays 1280 x 800.
    const QSize size = argc > 4 ? QSize(atoi(argv[3]), atoi(argv[4])) : QSize(1280, 800);

    test::FakeAuthClient client;
    prefs::MemoryPreferences preferences;
    // The notifier keeps the addresses of `client` and `preferences`, so both are declared before
    // the container and outlive it.
    state::Container container(state::Overrides().with(authProvider,
        [&](state::Ref &ref) { return new AuthNotifier(ref, { .client = &client, .preferences = &preferences }); }));
    AuthNotifier &notifier = *container.read(authProvider);

    qml_register_types_Tavoni_App();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    state::ProviderHandle::serve(engine, container);
    router::RouterConfig pages;
    pages.routes = { { QStringLiteral("/login"), QStringLiteral("login"),
        appViewUrl(QStringLiteral("views/login/LoginScreen.qml")) } };
    pages.initialLocation = QStringLiteral("/login");
    router::Router router(pages);
    QQmlComponent component(&engine, router.top()->view());
    std::unique_ptr<QQuickItem> screen(qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({ { QStringLiteral("route"), QVariant::fromValue(router.top()) } })));
    if (!screen) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    // This sets the visual parent only. The unique_ptr still owns the screen, and the window,
    // declared later, is destroyed first.
    screen->setParentItem(window.contentItem());
    window.resize(size);
    window.show();

    auto *login = screen->findChild<QObject *>(QStringLiteral("loginController"));
    // The two mode checks overlap on purpose: "signing-form" ends with "form" and starts with
    // "signing", so it opens the form and also starts the sign-in.
    if (mode.endsWith(QLatin1String("form"))) {
        QMetaObject::invokeMethod(login, "toggleEmailForm");
        screen->findChild<QQuickItem *>(QStringLiteral("emailField"))->setProperty("text", "student@example.com");
        screen->findChild<QQuickItem *>(QStringLiteral("passwordField"))->setProperty("text", "secret");
    }
    if (mode.startsWith(QLatin1String("signing")))
        (void)notifier.loginWithKakao();
    // grabWindow takes the picture as it stands at that moment, so the opened form and the busy
    // state get time to settle first.
    runFor(800);

    const QImage image = window.grabWindow();
    // QImage picks the format from the file name's suffix, and save fails for a suffix it does not
    // know.
    if (!image.save(out)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
