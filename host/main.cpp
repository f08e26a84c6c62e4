// mirelo: the program the user starts. It keeps one instance per user, owns the window and the channels, and
// loads the app from data/ beside itself.

#include "host/activation_token.h"
#include "host/app_loader.h"
#include "host/command_line.h"
#include "host/exit_codes.h"
#include "host/host_services.h"
#include "host/instance_server.h"
#include "host/instance_start.h"
#include "host/korean_translations.h"
#include "host/main_window.h"
#include "host/placement_store.h"
#include "host/quit_control.h"
#include "host/recording/encoder_check.h"
#include "host/recording/pulse_backend.h"
#include "host/screens.h"
#include "host/single_instance.h"
#include "host/system_tray.h"
#include "host/termination_requests.h"
#include "platform/async/guard.h"
#include "platform/channels/messenger.h"
#include "platform/embedding/app_context.h"
#include "platform/log/timing_mark.h"
#include "platform/memory/heap_retention.h"

#include <QApplication>
#include <QDBusConnection>
#include <QQmlEngine>

#include <QQuickWindow>
#include <QScopeGuard>

#include <cstdio>
#include <optional>

using namespace tavoni::host;

namespace {

const QString mainTag = QStringLiteral("[host] ");

int fail(const QString &message)
{
    std::fprintf(stderr, "mirelo: %s\n", qPrintable(message));
    return kExitStartFailed;
}

bool windowSystemHonoursPositions()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The running instance's whole life. Everything it made, the app's database, engine and window included, is gone
// when it returns.
int runPrimary(int argc, char **argv, const CommandLine &commandLine, const QString &socketPath)
{
    ArgvCopy qtArguments(argc, argv);
#if TAVONI_WEB_VIEW
    // The lecture video's web view shares the window's graphics context, which only works when that sharing is
    // asked for before the application object: one OpenGL context every window shares (the application object
    // makes it) and Qt Quick on OpenGL. Only that is done here; the web engine's libraries and processes load with
    // the first video's web view, so a start that shows no video never pays for them.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
#endif
    QApplication application(qtArguments.argc(), qtArguments.argv());
    tavoni::log::mark(QStringLiteral("host: application object made"));
    QApplication::setApplicationName(QStringLiteral("Tavoni"));
    QApplication::setOrganizationName(QStringLiteral("Tavoni"));
    // Before any window: the file dialog and the message boxes read Qt's texts as they are made.
    const KoreanTranslations translations;

    // Listening from the start: a second start that comes while the app loads waits in the queue instead of
    // finding nobody. From the first moment of quitting nothing more is taken; a start then waits for the lock.
    InstanceServer instanceServer;
    // Without it every later start would wait for an answer that never comes and lose its link.
    if (!instanceServer.listen(socketPath))
        return fail(QStringLiteral("cannot listen on the single-instance socket %1").arg(socketPath));
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &instanceServer,
        tavoni::async::guarded(mainTag, &instanceServer, &InstanceServer::close));
    // Asked to end by the system: a running recording is finished, then the program ends, without asking the
    // window's close hooks. Before the window exists there is nothing to finish.
    TerminationRequests termination;
    std::optional<QuitControl> quitControl;
    QObject::connect(
        &termination, &TerminationRequests::requested, &application, tavoni::async::guarded(mainTag, [&quitControl] {
            if (quitControl)
                quitControl->endSession();
            else
                QCoreApplication::exit(0);
        }));

    const auto loaded = loadApp(dataFolderBesideExecutable());
    if (const auto *error = std::get_if<AppLoadError>(&loaded))
        return fail(error->message);
    tavoni::log::mark(QStringLiteral("host: app library loaded"));

    // Declared so that the window (and the app's items in it) go first and the messenger last.
    tavoni::channels::MessengerPair messengers;
    QQmlEngine engine;
    tavoni::log::mark(QStringLiteral("host: QML engine made"));
    // After the engine, so they go before it: the recorder's teardown finishes a running recording and sends the
    // last answers. The sound server outlives the services.
    tavoni::PulseBackend soundServer;
    HostServices services({ .hostEnd = messengers.host(),
        .soundServer = soundServer,
        .powerBus = QDBusConnection::systemBus(),
        .makeTray = [](const UpdaterBridge &updater) -> std::unique_ptr<TrayPort> {
            return std::make_unique<SystemTray>([&updater] { return updater.isInitialised(); });
        },
        // Asked of a child of this very program: the libraries and the seventy they pull in stay out of this
        // process until a recording starts.
        .hasEncoder = [](const std::string &name) { return tavoni::hasEncoderInChild("/proc/self/exe", name); },
        .firstAppLink = commandLine.firstAppLink() });
    UpdaterBridge &updater = services.updater();
    LinksPlugin &links = services.links();
    SettingsPlacementStore placementStore;
    MainWindow window(placementStore);
    window.applyPlacement(
        restorePlacement(decodePlacement(placementStore.load()), currentMonitors()), windowSystemHonoursPositions());
    quitControl.emplace(window,
        QuitControl::Ports { .recorder = &services.recorder(),
            .tray = &services.tray(),
            .checkForUpdates = [&updater] { updater.checkInteractive(); },
            .exitApplication = [] { QCoreApplication::exit(0); } });
    tavoni::log::mark(QStringLiteral("host: window and native services made"));
    // First to go when the window goes: no more timed checks or quit requests from the updater.
    const auto stopUpdater = qScopeGuard([&updater] { updater.stop(); });
    QObject::connect(&window, &MainWindow::firstFrameDrawn, &updater, tavoni::async::guarded(mainTag, [&] {
        updater.start(messengers.host(), commandLine.arguments, [&quitControl] { quitControl->requestQuit(); });
    }));
    services.power().serve(services.recorder());
    QObject::connect(&services.power(), &LogindPower::sessionEnding, &window,
        tavoni::async::guarded(mainTag, [&quitControl] { quitControl->endSession(); }));

    QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
        tavoni::async::guarded(mainTag, [&window] { window.savePlacement(); }));
    QObject::connect(&instanceServer, &InstanceServer::messageReceived, &window,
        tavoni::async::guarded(mainTag, [&window, &links](const InstanceMessage &message) {
            window.bringToFront(message.activationToken);
            links.forwardLinks(message.arguments);
        }));

    TavoniAppContext context { argc, argv, &messengers.app(), &engine, &window };
    if (const int result = std::get<TavoniAppMainFn>(loaded)(&context); result != 0)
        return fail(QStringLiteral("the app refused to start (%1)").arg(result));
    tavoni::log::mark(QStringLiteral("host: app entry point returned"));
    instanceServer.startServing();
    const int exitCode = application.exec();
    updater.shutdown();
    return exitCode;
}

} // namespace

int main(int argc, char **argv)
{
    // A child this program started to ask about the media libraries, not a start of the app.
    if (const std::optional<int> status = tavoni::answerEncoderCheck(argc, argv))
        return *status;
    // Before anything starts a thread: the termination signals are read from a signalfd, which needs every thread
    // to block them.
    TerminationRequests::blockTerminationSignals();
    tavoni::log::mark(QStringLiteral("host: main entered"));
    tavoni::memory::retainFreedHeap();
    const CommandLine commandLine = CommandLine::parse(argc, argv);

    const std::optional<QString> folder = instanceFolder();
    if (!folder)
        return fail(QStringLiteral("no private runtime folder for the single-instance lock"));
    InstanceLock lock(*folder);
    switch (claimOrHandOver(lock, { commandLine.arguments, activationTokenOfThisStart() })) {
    case StartRole::HandedOver:
        return kExitOk;
    case StartRole::LockFailed:
        return fail(QStringLiteral("cannot create the single-instance lock in %1").arg(*folder));
    case StartRole::NobodyAnswers:
        return fail(QStringLiteral("another instance holds the lock but neither answers nor lets it go"));
    case StartRole::NotAcknowledged:
        return fail(QStringLiteral("the running instance did not acknowledge the hand-over"));
    case StartRole::TooLarge:
        return fail(QStringLiteral("the arguments are too long to hand over"));
    case StartRole::Primary:
        break;
    }
    const int exitCode = runPrimary(argc, argv, commandLine, lock.socketPath());
    // Only now, with the app and all it held gone, may the next start take over.
    lock.release();
    return exitCode;
}
