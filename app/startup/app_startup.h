#pragma once

#include "app/navigation/app_lifecycle.h"
#include "app/navigation/auth_state_source.h"
#include "app/providers/sign_in_startup.h"
#include "app/services/audio/audio_storage.h"
#include "app/services/library/library_services.h"
#include "app/services/upload/upload_services.h"
#include "app/startup/app_lifecycle_observer.h"
#include "app/startup/startup_services.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

class ListParseDiagnosticService;
class RootNavigator;

namespace prefs {
class Preferences;
}
namespace state {
class Container;
class Overrides;
} // namespace state

/// Where the start-up ends: the whole window becomes the boot-failure screen, or the root view runs.
class StartupScreens
{
public:
    virtual ~StartupScreens() = default;
    virtual void showBootFailure() = 0;
    /// Shows the root view bound to `container`; the start-up's lifecycle observer exists by then.
    virtual void showRoot(state::Container &container) = 0;
};

/// How a start-up ended. Failed is final for the process: the user quits and reopens the app.
enum class StartupOutcome { running, failed };

/// The start-up sequence of the app after its error hooks are in place: the version, the local database, the
/// repairs of what a previous run left unfinished, the sign-in client, the layout state, the one provider
/// container of the run, the lifecycle observer and the root view, strictly in this order. Only the database and
/// the sign-in client stop it (on the boot-failure screen); every other step is best effort and logs its failure.
/// Runs once per process and lives as long as it; everything it was given must outlive it.
class AppStartup
{
public:
    struct Dependencies
    {
        /// Reads the app version; throws when the lookup fails.
        std::function<void()> readAppVersion;
        /// Opens the local database; fails with the storage error.
        std::function<QCoro::Task<void>()> openDatabase;
        UploadLedgerRepair &uploadLedger;
        PendingUserFiles &pendingUserFiles;
        SampleLectureInstaller &sampleLecture;
        StorageSweeps &sweeps;
        SignInStartup &signIn;
        OfflineEditQueueHooks &offlineQueue;
        prefs::Preferences &preferences;
        /// The main window's width in logical pixels, none without a window.
        std::function<std::optional<double>()> initialWindowWidth;
        DesktopNotificationsStartup &notifications;
        AppLifecycleSource &lifecycle;
        AuthStateSource &auth;
        AppLifecycleObserver::Services lifecycleServices;
        StartupScreens &screens;
        /// Adds the composition root's services to the overrides the run's container is made with.
        std::function<void(state::Overrides &)> addServices = {};
    };

    explicit AppStartup(Dependencies dependencies);
    ~AppStartup();
    AppStartup(const AppStartup &) = delete;
    AppStartup &operator=(const AppStartup &) = delete;

    QCoro::Task<StartupOutcome> run();

    /// The container of the run, null until made.
    state::Container *container() const { return m_container.get(); }
    /// The lifecycle observer, null until registered.
    AppLifecycleObserver *lifecycleObserver() const { return m_observer.get(); }
    /// Where the lists that lost items are recorded, null until the sequence has begun.
    ListParseDiagnosticService *listParseDiagnostics() const { return m_listParseDiagnostics.get(); }

private:
    Dependencies m_deps;
    std::unique_ptr<ListParseDiagnosticService> m_listParseDiagnostics;
    std::unique_ptr<state::Container> m_container;
    std::unique_ptr<AppLifecycleObserver> m_observer;
};

/// What the offline queue's hook does with `dropped` requests of another account: tells the user in a snack
/// bar, but only while the run's router (`navigator`'s) is on screen to tell it over.
void showDroppedOfflineEntries(const RootNavigator &navigator, int dropped);

} // namespace tavoni
