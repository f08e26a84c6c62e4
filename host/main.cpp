// mirelo: the program the user starts. It keeps one instance per user, owns the window and the channels, and
// loads the app from data/ beside itself.

#include "host/app_loader.h"
#include "host/command_line.h"
#include "host/exit_codes.h"
#include "host/instance_client.h"
#include "host/instance_server.h"
#include "host/links_plugin.h"
#include "host/main_window.h"
#include "host/placement_store.h"
#include "host/screens.h"
#include "host/single_instance.h"
#include "platform/channels/messenger.h"
#include "platform/embedding/app_context.h"

#include <QApplication>
#include <QQmlEngine>

#include <cstdio>

using namespace tavoni::host;

namespace {

void fail(const QString &message)
{
    std::fprintf(stderr, "mirelo: %s\n", qPrintable(message));
}

// A second start: hand the arguments to the running instance and end. It needs no display, so it makes no GUI.
int handOver(int argc, char **argv, const QString &socketPath, const QStringList &arguments)
{
    QCoreApplication application(argc, argv);
    switch (forwardToPrimary(socketPath, arguments)) {
    case ForwardResult::Delivered:
        return kExitOk;
    case ForwardResult::NoInstance:
        fail(QStringLiteral("another instance holds the lock but does not answer"));
        break;
    case ForwardResult::NoAcknowledgement:
        fail(QStringLiteral("the running instance did not acknowledge the hand-over"));
        break;
    case ForwardResult::TooLarge:
        fail(QStringLiteral("the arguments are too long to hand over"));
        break;
    }
    return kExitInstanceFailed;
}

bool windowSystemHonoursPositions()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

int runPrimary(int argc, char **argv, const CommandLine &commandLine, InstanceLock &lock)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavoni"));
    QApplication::setOrganizationName(QStringLiteral("Tavoni"));

    const auto loaded = loadApp(dataFolderBesideExecutable());
    if (const auto *error = std::get_if<AppLoadError>(&loaded)) {
        fail(error->message);
        return kExitAppMissing;
    }

    // Listening before the app starts lets a second start that comes meanwhile wait in the queue.
    InstanceServer instanceServer;
    instanceServer.listen(lock.socketPath());

    // Declared so that the window (and the app's items in it) go first and the messenger last.
    tavoni::channels::MessengerPair messengers;
    QQmlEngine engine;
    LinksPlugin links(messengers.host(), commandLine.firstAppLink());
    SettingsPlacementStore placementStore;
    MainWindow window(placementStore);
    window.applyPlacement(
        restorePlacement(decodePlacement(placementStore.load()), currentMonitors()), windowSystemHonoursPositions());

    QObject::connect(&application, &QGuiApplication::commitDataRequest, &window, [&window] { window.savePlacement(); });
    QObject::connect(
        &instanceServer, &InstanceServer::messageReceived, &window, [&window, &links](const QStringList &arguments) {
            window.bringToFront();
            links.forwardLinks(arguments);
        });

    TavoniAppContext context { argc, argv, &messengers.app(), &engine, &window };
    if (const int result = std::get<TavoniAppMainFn>(loaded)(&context); result != 0) {
        fail(QStringLiteral("the app refused to start (%1)").arg(result));
        return kExitAppFailed;
    }
    instanceServer.startServing();

    const int exitCode = application.exec();
    instanceServer.close();
    lock.release();
    return exitCode;
}

} // namespace

int main(int argc, char **argv)
{
    const CommandLine commandLine = CommandLine::parse(argc, argv);

    const std::optional<QString> folder = instanceFolder();
    if (!folder) {
        fail(QStringLiteral("no private runtime folder for the single-instance lock"));
        return kExitInstanceFailed;
    }
    InstanceLock lock(*folder);
    switch (lock.acquire()) {
    case InstanceLock::Outcome::Failed:
        fail(QStringLiteral("cannot create the single-instance lock in %1").arg(*folder));
        return kExitInstanceFailed;
    case InstanceLock::Outcome::Secondary:
        return handOver(argc, argv, lock.socketPath(), commandLine.arguments);
    case InstanceLock::Outcome::Primary:
        break;
    }
    return runPrimary(argc, argv, commandLine, lock);
}
