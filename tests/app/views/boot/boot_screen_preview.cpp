// Shows the app's boot splash in an 800x600 window until closed, for looking at it (screenshots under Xvfb).
// The splash is on screen only for a moment in the running app; the boot-failure screen is seen in the app
// itself, with a data folder whose database cannot be opened.

#include "app/navigation/app_routes.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine, tavoni::appViewUrl(QStringLiteral("views/boot/BootSplashScreen.qml")));
    auto *item = qobject_cast<QQuickItem *>(component.create());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.setTitle(QStringLiteral("Tavoni"));
    item->setParentItem(window.contentItem());
    window.resize(800, 600);
    window.show();
    return application.exec();
}
