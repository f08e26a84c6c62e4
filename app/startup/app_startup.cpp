/*
 * Runs the start-up as one fixed sequence: database, repairs, sign-in client, provider overrides,
 * container, then the root view. A failure in the database, the sign-in client or the overrides
 * shows the boot-failure screen and ends the run, while failed repairs are logged and skipped.
 * Work the first screen need not wait for, such as sweeps and notifications, is started detached.
 * The container exists only after all overrides are collected, so callbacks set up earlier must
 * cope with its absence.
 */
#include "app/startup/app_startup.h"

#include "app/core/exception_type_name.h"
#include "app/core/list_parse.h"
#include "app/navigation/root_navigator.h"
#include "app/providers/layout/layout_state.h"
#include "app/services/list_parse_diagnostic_service.h"
#include "app/services/telemetry/telemetry_services.h"
#include "app/shell/error_presenter.h"
#include "app/theme/reading_notifiers.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/log/timing_mark.h"
#include "platform/state/container.h"

namespace tavoni {

namespace {

const QString appStartupTag = QStringLiteral("[main] ");

void logMain(const QString &text)
{
    log::write(appStartupTag + text);
}

// Handles its own failure, so a desktop without working notifications costs one log line and the
// app runs on.
QCoro::Task<void> startNotifications(DesktopNotificationsStartup &notifications, state::Container &container)
{
    try {
        co_await notifications.initialize(container);
    } catch (...) {
        logMain(QStringLiteral("데스크톱 알림 초기화 실패: ") + exceptionTypeName(std::current_exception()));
    }
}

} // namespace

AppStartup::AppStartup(Dependencies dependencies)
    : m_deps(std::move(dependencies))
{
}

// Defined here because destroying a unique_ptr needs the complete type, which this file includes.
AppStartup::~AppStartup() = default;

QCoro::Task<StartupOutcome> AppStartup::run()
{
    // Made before the container because the ledger installed below keeps a raw pointer to it; it
    // has to outlive that ledger's last recorded drop.
    m_listParseDiagnostics = std::make_unique<ListParseDiagnosticService>(m_deps.preferences);

    try {
        m_deps.readAppVersion();
    } catch (...) {
        logMain(QStringLiteral("앱 버전 정보 초기화 실패(무시): ") + async::describeFailure(std::current_exception()));
    }

    // Never deleted or recreated on failure: the database holds the ledger of recordings not uploaded yet.
    std::exception_ptr failure;
    try {
        co_await m_deps.openDatabase();
    } catch (...) {
        // The exception is kept and handled after the block, so the timing mark below is written
        // on success and failure alike.
        failure = std::current_exception();
    }
    log::mark(QStringLiteral("app: database opened"));
    if (failure) {
        logMain(QStringLiteral("로컬 DB 초기화 실패: ") + async::describeFailure(failure));
        m_deps.screens.showBootFailure();
        co_return StartupOutcome::failed;
    }

    // Comes after the database is open and before the storage sweeps start, so the sweeps do not
    // begin while this repair is still running. If it fails, the start-up goes on and the failure
    // is only logged.
    try {
        co_await m_deps.uploadLedger.reconcileStartup();
    } catch (...) {
        logMain(QStringLiteral("로컬 작업 복구 보류: ") + async::describeFailure(std::current_exception()));
    }
    log::mark(QStringLiteral("app: upload ledger repaired"));
    try {
        co_await m_deps.pendingUserFiles.retryPendingUserFiles();
    } catch (...) {
        logMain(
            QStringLiteral("보류 파일 정리 실패(파일 목록 유지): ") + async::describeFailure(std::current_exception()));
    }
    log::mark(QStringLiteral("app: pending user files retried"));
    try {
        co_await m_deps.sampleLecture.ensureInstalled();
    } catch (...) {
        logMain(QStringLiteral("샘플 강의 설치 실패(무시): ") + async::describeFailure(std::current_exception()));
    }
    log::mark(QStringLiteral("app: sample lecture installed"));
    // Both sweeps run detached while the sequence moves on, so they may still be working when the
    // container is made or when a later step fails.
    async::startGuarded(appStartupTag, [this] { return m_deps.sweeps.storageSaverSweep(); });
    async::startGuarded(appStartupTag, [this] { return m_deps.sweeps.sweepOldRecordings(); });

    try {
        // The listener starts only once the client is ready. An exception from either call counts
        // as a failed client and ends the start-up.
        co_await m_deps.signIn.initializeClient();
        m_deps.signIn.startLinkListener();
    } catch (...) {
        failure = std::current_exception();
    }
    log::mark(QStringLiteral("app: authentication client ready"));
    if (failure) {
        logMain(QStringLiteral("인증 클라이언트 초기화 실패: ") + async::describeFailure(failure));
        m_deps.screens.showBootFailure();
        co_return StartupOutcome::failed;
    }

    // The container comes later in this sequence; until it exists there is no router to tell over.
    m_deps.offlineQueue.setOnForeignEntriesDropped([this](int dropped) {
        // A drop reported before the container exists is not stored for later, so it passes
        // without a notice.
        if (m_container)
            showDroppedOfflineEntries(*m_container->read(rootNavigatorProvider), dropped);
    });

    // A service installed twice is a wiring mistake of this build: no run is made of such a composition.
    state::Overrides overrides;
    // Covers the layout, the ledger, the added services and the reading preferences together:
    // whichever throws, no container is built from the partly filled overrides.
    try {
        withLoadedLayout(overrides, m_deps.preferences, m_deps.initialWindowWidth())
            // Every list of the run is read through this ledger, so its drops are recorded from the first read on.
            .install(listParseLedgerProvider, [diagnostics = m_listParseDiagnostics.get()](state::Ref &ref) {
                auto *ledger = new ListParseLedger();
                // The sink holds the container through a QPointer, which turns null once the
                // container is destroyed. A drop arriving then is still recorded, but nobody is
                // notified.
                ledger->setDropSink(
                    [diagnostics, container = QPointer<state::Container>(ref.container())](const ListParseDrop &drop) {
                        diagnostics->record(drop);
                        // The new record goes out with the next diagnostics upload.
                        if (container)
                            container->read(telemetryServicesProvider)->get()->notifyNewEvent();
                    });
                return ledger;
            });
        // May be left empty; the run then has just the layout, ledger and reading overrides set
        // here.
        if (m_deps.addServices)
            m_deps.addServices(overrides);
        withReadingPreferences(overrides, m_deps.preferences);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logMain(QStringLiteral("서비스 구성 실패: ") + async::describeFailure(failure));
        m_deps.screens.showBootFailure();
        co_return StartupOutcome::failed;
    }
    // Takes the overrides by move, so anything to be installed must be added above this line.
    m_container = std::make_unique<state::Container>(std::move(overrides));
    log::mark(QStringLiteral("app: container made"));

    // Not awaited, so a slow notification service does not delay the root view.
    async::startGuarded(appStartupTag, [this] { return startNotifications(m_deps.notifications, *m_container); });

    m_observer = std::make_unique<AppLifecycleObserver>(m_deps.lifecycle, m_deps.auth, m_deps.lifecycleServices);
    m_deps.screens.showRoot(*m_container);
    log::mark(QStringLiteral("app: root view made"));
    // Reached only with the container made and the root view requested, so a caller that sees
    // running can use the container.
    co_return StartupOutcome::running;
}

void showDroppedOfflineEntries(const RootNavigator &navigator, int dropped)
{
    // Without a mounted router there is nowhere to show the message and the count is discarded.
    // With one, a count of 3 replaces %1 and the text reads 3건.
    router::Router *router = navigator.mountedRouter();
    if (!router)
        return;
    ErrorPresenter::show(router, QStringLiteral("못 보낸 기록 %1건이 사라집니다").arg(dropped));
}

} // namespace tavoni
