#include "platform/embedding/app_context.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cstdio>

namespace {

constexpr int kExitAppMissing = 3;
constexpr int kExitAppFailed = 4;

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavoni"));
    QApplication::setOrganizationName(QStringLiteral("Tavoni"));

    QQmlEngine engine;
    QQuickWindow window;
    window.setTitle(QStringLiteral("Tavoni"));
    window.resize(1280, 800);

    const QString appPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/libapp.so"));
    QLibrary appLibrary(appPath);
    auto entry = reinterpret_cast<TavoniAppMainFn>(appLibrary.resolve(kTavoniAppEntryPoint));
    if (!entry) {
        std::fprintf(stderr, "mirelo: cannot load %s: %s\n", qPrintable(appPath), qPrintable(appLibrary.errorString()));
        return kExitAppMissing;
    }

    TavoniAppContext context{argc, argv, nullptr, &engine, &window};
    if (const int rc = entry(&context); rc != 0) {
        std::fprintf(stderr, "mirelo: the app failed to start (%d)\n", rc);
        return kExitAppFailed;
    }
    window.show();
    return application.exec();
}
