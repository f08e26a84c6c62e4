/*
 * Builds the table of callbacks through which the dashboard reaches the rest of the app, and keeps
 * its controller told of outside state. dashboardScreenPartsFor() finds the container serving the
 * controller, creates two source objects as children of the controller, and fills the table with
 * lambdas over services, providers and dialogs. State flows the other way through follow(), which
 * binds to a provider's current notifier and calls back on change. Lambdas hold the container, the
 * screen and the sources as QPointers and look at them when called.
 */
#include "app/views/dashboard/dashboard_screen_parts.h"

#include "app/core/jittered_ticker.h"
#include "app/providers/current_lecture_id.h"
#include "app/providers/filtered_lectures_provider.h"
#include "app/providers/folder_list_provider.h"
#include "app/providers/layout/pane_notifiers.h"
#include "app/providers/lecture_list_provider.h"
#include "app/providers/lecture_list_view.h"
#include "app/services/api/api_service.h"
#include "app/services/consent/consent_service.h"
#include "app/services/library/folder_repository.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/library/lecture_sync.h"
#include "app/services/notices/app_notice_service.h"
#include "app/services/recording/native_recording_service.h"
#include "app/services/telemetry/telemetry_services.h"
#include "app/services/upload/upload_ledger_queries.h"
#include "app/services/upload/upload_notifier.h"
#include "app/shell/capabilities_providers.h"
#include "app/shell/error_presenter.h"
#include "app/shell/snack_bar_host.h"
#include "app/views/dashboard/actions/lecture_refresh.h"
#include "app/views/dashboard/dashboard_controller.h"
#include "app/views/dashboard/folders/folder_dialogs.h"
#include "app/views/dashboard/show_app_notices.h"
#include "app/views/onboarding/tour/start_intro_tutorial.h"
#include "app/views/root/logout_flow.h"
#include "app/widgets/file_pick_folder.h"
#include "app/widgets/file_picker_dialog.h"
#include "app/widgets/frame_scheduler.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/delay.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <qcoro/qcorosignal.h>

#include <QPointer>
#include <QQuickItem>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace tavoni {

namespace {

const QString dashboardScreenPartsTag = QStringLiteral("[Dashboard] ");
// The period handed to the ticker that drives DashboardListUpkeep::listTick().
constexpr auto kTickPeriod = std::chrono::seconds(5);
// A pull waits for the list the refresh brings, but never spins for good on a list that does not come.
constexpr auto kPullListLimit = std::chrono::seconds(15);

/// A provider's current notifier with one connection to its change signal, bound again whenever the provider makes
/// its notifier anew.
template<class N> struct Followed
{
    state::Listener<N> listener;
    QMetaObject::Connection connection;
};

// Calls onChange whenever the notifier signals and also each time it is bound, so a replaced
// notifier is read without waiting for its next signal. The first call comes before follow() has
// returned, when the caller's own member is still empty, so handlers must test that member. The
// caller has to keep the returned pointer, as nothing else here owns the Followed.
template<class N, class Signal>
std::shared_ptr<Followed<N>> follow(state::Container &container, const state::Provider<N> &provider, QObject *context,
    Signal signal, std::function<void()> onChange)
{
    auto followed = std::make_shared<Followed<N>>();
    // bind is handed to the container as the listener's callback. A shared pointer in it could
    // keep the Followed alive through its own listener, so it holds a weak one.
    std::weak_ptr<Followed<N>> weak = followed;
    QPointer<QObject> owner(context);
    auto bind = [weak, owner, signal, onChange] {
        const std::shared_ptr<Followed<N>> current = weak.lock();
        if (!current || !owner)
            return;
        // Drops the connection to the earlier notifier, so that at most one is in place even when
        // bind runs again for the same notifier.
        QObject::disconnect(current->connection);
        if (N *notifier = current->listener.get())
            current->connection
                = QObject::connect(notifier, signal, owner.data(), async::guarded(dashboardScreenPartsTag, onChange));
        // Runs even when there is no notifier, which lets the handler report the empty state.
        async::guard(dashboardScreenPartsTag, onChange);
    };
    // The listener has to be stored before bind() is called by hand, because bind takes the
    // notifier from it.
    followed->listener = container.listen(provider, bind);
    bind();
    return followed;
}

} // namespace

/// Keeps the controller told of the lecture list and the pane for as long as it lives.
class DashboardStateSources final : public QObject
{
public:
    // Being a child of the controller, the object is destroyed with it, and since it is the
    // context of the signal connections, they end then too.
    DashboardStateSources(state::Container &container, DashboardController &controller)
        : QObject(&controller)
        , m_controller(&controller)
    {
        m_list
            = follow(container, lectureListProvider, this, &LectureListNotifier::stateChanged, [this] { pushLists(); });
        m_filtered = follow(container, filteredLecturesProvider, this, &FilteredLecturesNotifier::lecturesChanged,
            [this] { pushLists(); });
        m_search = follow(
            container, lectureSearchProvider, this, &LectureSearchNotifier::textChanged, [this] { pushLists(); });
        m_pane = follow(container, dashboardPaneProvider, this, &DashboardPaneNotifier::stateChanged, [this] {
            if (DashboardPaneNotifier *pane = m_pane ? m_pane->listener.get() : nullptr)
                m_controller->setPane({ pane->state().pane, pane->openedChatId() });
        });
    }

    // The notifier current at the time of the call, or null; the provider may replace it later, so
    // callers should not keep a raw pointer.
    LectureListNotifier *list() const { return m_list ? m_list->listener.get() : nullptr; }

private:
    void pushLists()
    {
        // The three follow each other during construction; the controller hears once all of them are there.
        if (!m_list || !m_filtered || !m_search)
            return;
        // Starts from a fresh value on every push, so a notifier that is absent leaves its fields
        // at their defaults instead of at old ones.
        DashboardLists lists;
        if (LectureListNotifier *list = m_list->listener.get()) {
            lists.hasValue = list->hasValue();
            lists.loading = list->loading();
            lists.failed = bool(list->failure());
            lists.all = list->lectures();
        }
        if (FilteredLecturesNotifier *filtered = m_filtered->listener.get())
            lists.filteredCount = filtered->count();
        if (LectureSearchNotifier *search = m_search->listener.get())
            lists.searchText = search->text();
        m_controller->setLists(std::move(lists));
    }

    QPointer<DashboardController> m_controller;
    std::shared_ptr<Followed<LectureListNotifier>> m_list;
    std::shared_ptr<Followed<FilteredLecturesNotifier>> m_filtered;
    std::shared_ptr<Followed<LectureSearchNotifier>> m_search;
    std::shared_ptr<Followed<DashboardPaneNotifier>> m_pane;
};

namespace {

/// Keeps the controller told of the run's services it follows: the upload state, the capabilities and the host's
/// requests to show the recording.
class DashboardServiceSources final : public QObject
{
public:
    // Follows the upload state and the two capability flags through follow(), but connects to the
    // recorder directly, because that is a service read once and not a notifier that gets
    // replaced.
    DashboardServiceSources(state::Container &container, DashboardController &controller)
        : QObject(&controller)
        , m_controller(&controller)
    {
        m_upload = follow(container, uploadProvider, this, &UploadNotifier::stateChanged, [this] {
            UploadNotifier *upload = m_upload ? m_upload->listener.get() : nullptr;
            // An absent notifier or one without state is passed on as an empty phase, so a later
            // "done" counts as a new one in setUploadPhase().
            m_controller->upkeep()->setUploadPhase(
                upload && upload->hasState() ? upload->state()->phaseName() : QString());
        });
        // The flags are not passed along: the controller is told that something changed, and the
        // values are read through youtubeEnabled() and pdfEnabled().
        m_youtube = follow(container, youtubeIngestEnabledProvider, this, &CapabilityFlagNotifier::enabledChanged,
            [this] { m_controller->neighboursChanged(); });
        m_pdf = follow(container, pdfIngestEnabledProvider, this, &CapabilityFlagNotifier::enabledChanged,
            [this] { m_controller->neighboursChanged(); });
        NativeRecordingService *recorder = container.read(nativeRecordingServiceProvider)->get();
        connect(recorder, &NativeRecordingService::openRecordingRequests, this,
            async::guarded(dashboardScreenPartsTag, [this] { m_controller->gates()->openRecordingRequested(); }));
    }

    // False until the notifier is there, so an entry that depends on the flag stays off rather
    // than on.
    bool youtubeEnabled() const { return m_youtube && m_youtube->listener.get() && m_youtube->listener->enabled(); }
    bool pdfEnabled() const { return m_pdf && m_pdf->listener.get() && m_pdf->listener->enabled(); }

private:
    QPointer<DashboardController> m_controller;
    std::shared_ptr<Followed<UploadNotifier>> m_upload;
    std::shared_ptr<Followed<CapabilityFlagNotifier>> m_youtube;
    std::shared_ptr<Followed<CapabilityFlagNotifier>> m_pdf;
};

// A coroutine of its own so that withTimeout() can put a limit on the wait for one signal. Without
// a list it ends at once.
QCoro::Task<void> nextListOf(QPointer<LectureListNotifier> list)
{
    if (!list)
        co_return;
    auto changed = qCoro(list.data(), &LectureListNotifier::stateChanged);
    co_await std::move(changed);
}

// The work behind DashboardListUpkeep::runRefresh(). The capabilities are invalidated and the
// repository's cache is reset before the refresh starts. An exception from the refresh is outside
// the try and reaches runRefresh(), whose scope guard still clears the refreshing flag.
QCoro::Task<void> pullToRefresh(QPointer<state::Container> run, QPointer<DashboardStateSources> sources)
{
    if (!run)
        co_return;
    run->invalidate(capabilitiesProvider);
    run->read(lectureRepositoryProvider)->resetCache();
    QPointer<LectureListNotifier> list = sources ? sources->list() : nullptr;
    QCoro::Task<void> refresh = refreshLectures(run);
    co_await std::move(refresh);
    try {
        // The pull ends with the first list change after the refresh has finished, or after 15
        // seconds at the latest.
        QCoro::Task<void> next = async::withTimeout(nextListOf(list), kPullListLimit);
        co_await std::move(next);
    } catch (...) {
        // The list shows its own failure; the pull only ends.
    }
}

QCoro::Task<void> prefetch(QPointer<state::Container> run, QString lectureId)
{
    if (!run)
        co_return;
    // The bool result is dropped. Exceptions pass through to
    // DashboardListUpkeep::prefetchResult(), which swallows them.
    QCoro::Task<bool> fetch = run->read(lectureRepositoryProvider)->prefetchResult(std::move(lectureId));
    co_await std::move(fetch);
}

} // namespace

// The caller gets a pointer but no ownership: the controller is the parent and deletes the object.
DashboardStateSources *followDashboardState(state::Container &container, DashboardController &controller)
{
    return new DashboardStateSources(container, controller);
}

// Needs a container that serves the controller and throws logic_error without one, before anything
// is created. Services read here are captured as raw pointers, so they have to outlive the
// returned parts. What may change later is read from its provider when the callback runs.
DashboardScreenParts dashboardScreenPartsFor(DashboardController &controller)
{
    state::Container *container = state::containerServing(&controller);
    if (!container)
        throw std::logic_error("no run serves the dashboard");
    QPointer<state::Container> run(container);
    QPointer<DashboardController> screen(&controller);
    QPointer<DashboardStateSources> sources = followDashboardState(*container, controller);
    QPointer<DashboardServiceSources> services = new DashboardServiceSources(*container, controller);

    DashboardScreenParts parts;
    SessionExit *session = container->read(sessionExitProvider)->get();
    parts.signedInUserId = [session] { return session->signedInUserId(); };
    NativeRecordingService *recorder = container->read(nativeRecordingServiceProvider)->get();
    parts.recordingSnapshot
        = [recorder](QString userId) { return recorder->getSnapshot({ .ownerUserId = std::move(userId) }); };
    UploadWorkQuery *jobs = container->read(uploadLedgerQueriesProvider)->get();
    parts.hasActiveUploadWork = [jobs](QString userId) { return jobs->hasActiveUploadWork(std::move(userId)); };
    LectureLibrarySync *sync = container->read(lectureLibrarySyncProvider)->get();
    parts.syncLectures = [sync](QString userId) { return sync->syncLectures(std::move(userId), false); };
    // Once the container is gone the answer is false, so a late tick is given no reason to sync.
    parts.refreshPending = [run] { return run && run->read(lectureRepositoryProvider)->refreshPending(); };
    parts.refreshLectures = [run] { return refreshLectures(run); };
    parts.pullToRefresh = [run, sources] { return pullToRefresh(run, sources); };
    parts.prefetchResult = [run](QString lectureId) { return prefetch(run, std::move(lectureId)); };

    ConsentService *consent = container->read(consentServiceProvider)->get();
    parts.syncConsent = [consent] { return consent->syncFromServer(); };
    TelemetryServices *telemetry = container->read(telemetryServicesProvider)->get();
    parts.recordAppOpen = [telemetry] { telemetry->recordAppOpen(); };
    parts.hasPendingNavigation = [telemetry] { return telemetry->hasPendingNavigation(); };
    parts.consumePendingNavigation = [telemetry] { telemetry->consumePendingNavigation(); };
    parts.tutorialShouldShow = [run] { return introTourDue(run); };
    // The router is looked up through the screen's route at the time of the call, since the route
    // may be set or replaced after the parts are built.
    parts.startTour = introTourStarterFor(
        screen.data(), [screen] { return screen && screen->route() ? screen->route()->router() : nullptr; }, run);
    parts.youtubeEnabled = [services] { return services && services->youtubeEnabled(); };
    parts.pdfEnabled = [services] { return services && services->pdfEnabled(); };

    parts.topLocation = [screen] {
        router::Router *router = screen && screen->route() ? screen->route()->router() : nullptr;
        return router ? router->locationText() : QString();
    };
    // Does nothing while the screen, its route or its router is missing.
    parts.push = [screen](QString location) {
        if (router::Router *router = screen && screen->route() ? screen->route()->router() : nullptr)
            router->pushPage(location);
    };
    parts.setCurrentLecture = [run](QString lectureId) {
        if (run)
            run->read(currentLectureIdProvider)->set(lectureId);
    };
    parts.showLectures = [run] {
        if (run)
            run->read(dashboardPaneProvider)->showLectures();
    };
    parts.closeOpenedChat = [run] {
        if (run)
            run->read(dashboardPaneProvider)->closeOpenedChat();
    };
    parts.clearSearch = [run] {
        if (run)
            run->read(lectureSearchProvider)->clear();
    };
    parts.tell = [screen](QString message) { ErrorPresenter::show(screen, message); };
    // The message is dropped when the screen is gone or has no snack bar host.
    parts.snack = [screen](QString message) {
        if (SnackBarHost *host = screen ? SnackBarHost::of(screen) : nullptr)
            host->show({ .kind = SnackBarHost::Kind::Success, .message = message });
    };

    // The dialogs and the file picker below belong to the controller. Both take the controller's
    // parent as their item, and qobject_cast gives null if that parent is not a QQuickItem.
    auto *dialogs = new ModalScreenDialogs(qobject_cast<QQuickItem *>(controller.parent()), &controller);
    QPointer<ScreenDialogs> screenDialogs(dialogs);
    // Dereferences the container without a test of its own, so callers must check run first, as
    // createFolder and folderActions do.
    const auto folderContext = [run, screenDialogs] {
        return FolderDialogContext { screenDialogs, run->read(folderRepositoryProvider)->get(),
            run->read(sidebarViewProvider) };
    };
    parts.createFolder = [run, folderContext] {
        if (run)
            async::spawn(showCreateFolderDialog(folderContext()), dashboardScreenPartsTag);
    };
    parts.folderActions = [run, folderContext](QString folderId) {
        if (!run)
            return;
        // The folder is looked up by id in the current list, so an id that has been deleted
        // meanwhile opens no sheet.
        for (const Folder &folder : run->read(folderListProvider)->folders()) {
            if (folder.id == folderId)
                async::spawn(showFolderActionsSheet(folderContext(), folder), dashboardScreenPartsTag);
        }
    };
    // Makes a notice service for each call. untilFront comes from DashboardGates and yields false
    // once the gates are destroyed, which tells the notices that there is no screen left to show
    // on.
    parts.showUnseenNotices = [run, screenDialogs](std::function<QCoro::Task<bool>()> untilFront) {
        return showUnseenAppNotices(
            screenDialogs, AppNoticeService(run ? run->read(apiServiceProvider) : nullptr), std::move(untilFront));
    };
    parts.dialogs = dialogs;
    parts.files = new DialogFilePicker(
        qobject_cast<QQuickItem *>(controller.parent()), *container->read(filePickFolderProvider)->get(), &controller);
    // The provider behind this builds a DashboardLectureFlows; the parts see it only through the
    // DashboardActions interface and do not own it.
    parts.actions = container->read(dashboardActionsProvider)->get();
    parts.frames = container->read(frameSchedulerProvider)->get();
    // Each call makes a new ticker and hands over its ownership; DashboardListUpkeep keeps it and
    // cancels it in its destructor.
    parts.startTicker
        = [](std::function<void()> tick) { return std::make_unique<JitteredTicker>(kTickPeriod, std::move(tick)); };
    return parts;
}

// Holds the function and not a finished set of parts, because the parts are tied to one controller
// and must be built anew for each.
const state::ServiceProvider<DashboardPartsSource> dashboardPartsProvider { QStringLiteral("dashboardParts"),
    state::Lifetime::KeepAlive, [](state::Ref &) {
        return new state::Service<DashboardPartsSource>(
            std::make_unique<DashboardPartsSource>(DashboardPartsSource { dashboardScreenPartsFor }));
    } };

} // namespace tavoni
