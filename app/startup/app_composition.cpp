#include "app/startup/app_composition.h"

#include "app/core/app_version.h"
#include "app/data/local_data_wipe_service.h"
#include "app/data/local_database.h"
#include "app/navigation/auth_state_source.h"
#include "app/navigation/window_app_lifecycle.h"
#include "app/providers/auth_startup.h"
#include "app/services/api/api_service.h"
#include "app/services/app_runtime.h"
#include "app/services/session/session_account_boundary.h"
#include "app/services/session/session_owner_guard.h"
#include "app/services/telemetry/crash_reporter.h"
#include "app/services/telemetry/telemetry_sink.h"
#include "app/shell/error_presenter.h"
#include "app/shell/notification_server.h"
#include "app/startup/account_install.h"
#include "app/startup/app_startup.h"
#include "app/startup/auth_client_setup.h"
#include "app/startup/book_install.h"
#include "app/startup/chat_install.h"
#include "app/startup/composition_basics.h"
#include "app/startup/desktop_notifications_install.h"
#include "app/startup/error_hooks.h"
#include "app/startup/library_install.h"
#include "app/startup/navigation_install.h"
#include "app/startup/onboarding_install.h"
#include "app/startup/playback_install.h"
#include "app/startup/quiz_install.h"
#include "app/startup/recording_install.h"
#include "app/startup/session_install.h"
#include "app/startup/startup_warmup.h"
#include "app/startup/telemetry_install.h"
#include "app/startup/upload_install.h"
#include "app/startup/window_startup_screens.h"
#include "app/theme/app_fonts.h"
#include "app/theme/window_palette.h"
#include "app/views/books/images/book_image_provider.h"
#include "platform/async/future.h"
#include "platform/async/guard.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"
#include "platform/auth/auth_client.h"
#include "platform/embedding/app_context.h"
#include "platform/ids/random_source.h"
#include "platform/log/timing_mark.h"
#include "platform/paths/app_paths.h"
#include "platform/prefs/file_preferences.h"
#include "platform/state/container.h"
#include "platform/time/clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>

extern void qml_register_types_Tavoni_App();

namespace tavoni {

namespace {

/// Everything the start-up made that lives as long as the process; owned by the host's engine. The services of
/// the run live in its provider container, made by the start-up with what each subsystem below installs, each
/// provider once; the process-wide account boundary follows this composition's authentication client while it
/// lives.
class AppComposition : public QObject
{
public:
    AppComposition(const TavoniAppContext &context, QStringList arguments)
        : QObject(context.engine)
        , m_window(context.window)
        , m_boundary(m_authClientSlot, m_ownerGuard)
        , m_runtime(new AppRuntime(std::move(arguments), context.messenger, this))
        , m_preferences(paths::dataRoot())
        , m_chat(m_localData, [this] { return m_startup.container(); })
        // The quizzes read the offline edit queue only once the run started, when the library exists.
        , m_quizzes(basics(), [this]() -> SyncQueueSnapshot & { return m_library.queueSnapshot(); })
        , m_books(basics(), m_localData)
        , m_library(basics(), { m_chat.services(), m_quizzes.services() })
        , m_uploads(basics(), m_runtime->messenger(), m_authClientSlot)
        , m_playback(basics(),
              { .originals = m_uploads.audioOriginals(),
                  .accountFiles = m_library.accountFiles(),
                  .usageReports = [this] { return usageReportClient(); } })
        // Booting until the sign-in notifier exists, then following it; without a client, nobody is signed in.
        , m_telemetry(basics(), { m_uploads.diagnostics(), [this] { return m_startup.listParseDiagnostics(); } })
        , m_account(basics(), [this] { return sessionUserId(); })
        , m_auth(new AuthStateRelay(AuthState {}, this))
        , m_lifecycle(new WindowAppLifecycle(this))
        , m_notificationServer(new FreedesktopNotifications(QDBusConnection::sessionBus(), this))
        , m_notifications(*m_notificationServer, *m_auth)
        , m_authClient(m_preferences, m_authClientSlot,
              { QUrl(QStringLiteral(TAVONI_AUTH_URL)), QStringLiteral(TAVONI_AUTH_PUBLISHABLE_KEY) })
        , m_authStartup([this] { return initializeAuthClient(); }, m_authClientSlot, m_runtime->links(),
              { .preferences = &m_preferences,
                  .localData = &m_localData,
                  .ownerGuard = &m_ownerGuard,
                  .lifecycle = m_lifecycle,
                  .signInRedirect = signInRedirectFor(QStringLiteral(TAVONI_WEB_HOST_URL)) })
        , m_screens(new WindowStartupScreens(
              { *context.engine, *context.window, *m_auth, *m_lifecycle,
                  { m_uploads.ledger(), m_uploads.coordinator(), m_uploads.diagnostics(), m_authStartup },
                  QStringLiteral(TAVONI_SUPPORT_EMAIL) },
              this))
        , m_startup(dependencies())
    {
        setAccountBoundary(&m_boundary);
        // Book pages and figure crops, from the run's caches and signed addresses; the engine owns it.
        context.engine->addImageProvider(
            QStringLiteral("book"), new BookImageProvider([this] { return m_startup.container(); }));
        // The database file is opened for this process alone. It is let go as soon as quitting begins, so a start
        // that comes while this process winds down can open it.
        if (QCoreApplication *application = QCoreApplication::instance())
            connect(application, &QCoreApplication::aboutToQuit, this,
                async::guarded(QStringLiteral("[main] "), [] { LocalDatabase::close(); }));
    }

    ~AppComposition() override
    {
        if (&accountBoundary() == &m_boundary)
            setAccountBoundary(nullptr);
    }

    bool showSplash() { return m_screens->showSplash(); }

    QCoro::Task<void> start()
    {
        const StartupOutcome outcome = co_await m_startup.run();
        if (outcome != StartupOutcome::running) {
            m_containerMade.setException(
                std::make_exception_ptr(std::runtime_error("the start-up ended without a backend client")));
            co_return;
        }
        m_containerMade.setValue();
        if (!m_authStartup.bind(*m_startup.container(), *m_auth))
            m_auth->set(AuthPhase::unauthenticated);
        // The root view serves the run's container now, so its snack bars can show what the credential store
        // raised while the client started.
        m_authClient.presentNoticesWith(
            [self = QPointer<AppComposition>(this)](const QString &message) { ErrorPresenter::show(self, message); });
    }

private:
    QCoro::Task<void> initializeAuthClient()
    {
        co_await m_authClient.initialize();
        m_authStartup.services().verifier = m_authClient.verifierProbe();
    }

    CompositionBasics basics()
    {
        return { m_preferences, m_clock, m_random, [this] { return m_startup.container(); } };
    }

    AppStartup::Dependencies dependencies()
    {
        return {
            .readAppVersion = [] { AppVersion::initialize(); },
            .openDatabase = [this]() -> QCoro::Task<void> { co_await LocalDatabase::initialize(m_preferences); },
            .uploadLedger = m_uploads.ledgerRepair(),
            .pendingUserFiles = m_playback.audioStorage(),
            .sampleLecture = m_library.sampleLecture(),
            .sweeps = m_playback.sweeps(),
            .signIn = m_authStartup,
            .offlineQueue = m_library.offlineQueue(),
            .preferences = m_preferences,
            .initialWindowWidth = [window = QPointer<QQuickWindow>(m_window)]() -> std::optional<double> {
                // Qt Quick sizes are logical pixels already.
                if (!window)
                    return std::nullopt;
                return double(window->width());
            },
            .notifications = m_notifications,
            .lifecycle = *m_lifecycle,
            .auth = *m_auth,
            .lifecycleServices = { m_playback.playback(), m_playback.playEvents(), m_playback.sweeps(),
                m_library.lectureSync(), m_chat.resume() },
            .screens = *m_screens,
            .addServices = [this](state::Overrides &overrides) { addServices(overrides); },
        };
    }

    // The run's services, subsystem by subsystem. Each installs its providers once; a provider two of them install
    // stops the start-up on the boot-failure screen.
    void addServices(state::Overrides &overrides)
    {
        installSessionServices(overrides,
            { .authClient = m_authClientSlot,
                .ownerGuard = m_ownerGuard,
                .runtime = *m_runtime,
                .auth = *m_auth,
                .lifecycle = *m_lifecycle,
                .authServices = m_authStartup.services() });
        installRecordingServices(overrides, m_runtime->messenger());
        m_uploads.install(overrides);
        m_playback.install(overrides);
        m_library.install(overrides);
        m_chat.install(overrides);
        m_quizzes.install(overrides);
        m_books.install(overrides);
        installNavigationServices(overrides);
        installOnboardingServices(overrides, m_preferences);
        m_telemetry.install(overrides);
        m_account.install(overrides);
    }

    // The usage reports of the recorder and the saver go through the container's backend client, and only with a
    // session. The start-up's storage sweep comes before the container and before the session is restored, so its
    // report waits for both; signed out, there is no client to report through.
    QCoro::Task<ApiService *> usageReportClient()
    {
        if (!m_startup.container()) {
            async::Future<void> made = m_containerMade.future();
            co_await made;
        }
        QCoro::Task<bool> settling = signedInOnceSettled(*m_auth);
        const bool signedIn = co_await std::move(settling);
        if (!signedIn)
            co_return nullptr;
        co_return m_startup.container()->read(apiServiceProvider);
    }

    // The user of the authentication client's own session, as the consent checks compare it.
    std::optional<QString> sessionUserId() const
    {
        try {
            const auth::AuthClient *client = m_authClientSlot.get();
            const std::optional<auth::Session> session = client ? client->currentSession() : std::nullopt;
            return session ? std::optional<QString>(session->user.id) : std::nullopt;
        } catch (...) {
            return std::nullopt;
        }
    }

    QQuickWindow *m_window;
    auth::AuthClientSlot m_authClientSlot;
    SessionAccountBoundary m_boundary;
    // What the host handed the app: its command line, its end of the messenger and the incoming links.
    AppRuntime *m_runtime;
    prefs::FilePreferences m_preferences;
    // The chat store and the book caches register on it; the wipe of a departing account runs it.
    LocalDataWipeService m_localData;
    ChatInstall m_chat;
    time::SystemClock m_clock;
    ids::SystemRandomSource m_random;
    QuizInstall m_quizzes;
    BookInstall m_books;
    LibraryInstall m_library;
    UploadInstall m_uploads;
    PlaybackInstall m_playback;
    TelemetryInstall m_telemetry;
    AccountInstall m_account;
    async::Promise<void> m_containerMade;
    AuthStateRelay *m_auth;
    WindowAppLifecycle *m_lifecycle;
    FreedesktopNotifications *m_notificationServer;
    DesktopNotificationsInstall m_notifications;
    AuthClientSetup m_authClient;
    // Outlives the container, whose sign-in state attaches it to the client, and goes before the client does.
    SessionOwnerGuard m_ownerGuard;
    AuthStartup m_authStartup;
    WindowStartupScreens *m_screens;
    AppStartup m_startup;
};

} // namespace

int startApplication(const TavoniAppContext &context, QStringList arguments)
{
    // Before anything can fail: Qt's debug lines go nowhere and its warnings become log lines, escaped failures
    // of detached work reach one handler, and QML errors are logged instead of printed.
    installPlatformErrorHook();
    // Crash reports are a build setting, off unless the build asks for them.
    constexpr bool crashReports = TAVONI_CRASH_REPORTS;
    installZoneErrorHandler(
        crashReports ? std::make_shared<ScrubbingCrashReporter>(std::make_shared<LogTelemetrySink>()) : nullptr);
    qml_register_types_Tavoni_App();
    context.engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    installQmlErrorHook(*context.engine);
    // Before the first item: text that names no family takes the application's font as it is made.
    AppFonts::ensureRegistered();
    applyWindowPalette(*context.window);
    log::mark(QStringLiteral("app: entry point, types registered"));

    auto *composition = new AppComposition(context, std::move(arguments));
    log::mark(QStringLiteral("app: composition made"));
    if (!composition->showSplash())
        return 1;
    log::mark(QStringLiteral("app: splash made"));
    warmStartupLibraries();
    // The host expects the entry point back at once; the sequence runs on the event loop behind the splash.
    async::postToNextTurn([composition = QPointer<AppComposition>(composition)] {
        if (composition)
            async::spawn(composition->start(), QStringLiteral("[main] "));
    });
    return 0;
}

} // namespace tavoni
