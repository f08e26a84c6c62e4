#include "app/startup/app_composition.h"

#include "app/core/app_version.h"
#include "app/core/list_parse_ledger.h"
#include "app/data/local_data_wipe_service.h"
#include "app/data/local_database.h"
#include "app/navigation/auth_state_source.h"
#include "app/navigation/window_app_lifecycle.h"
#include "app/providers/audio/audio_fetch_settings.h"
#include "app/providers/audio/audio_prefetch_service.h"
#include "app/providers/audio/audio_providers.h"
#include "app/providers/auth_startup.h"
#include "app/providers/folder_list_provider.h"
#include "app/providers/lecture_sort.h"
#include "app/providers/navigation_services.h"
#include "app/services/api/api_client.h"
#include "app/services/api/api_service.h"
#include "app/services/app_runtime.h"
#include "app/services/audio/audio_play_recorder.h"
#include "app/services/audio/audio_storage.h"
#include "app/services/audio/local_audio_storage.h"
#include "app/services/audio/storage_saver_service.h"
#include "app/services/library/account_file_cleanup.h"
#include "app/services/library/folder_repository.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/library/lecture_sync.h"
#include "app/services/library/offline_edit_queue.h"
#include "app/services/library/result_data_service.h"
#include "app/services/library/sample_lecture_service.h"
#include "app/services/library/sync_service.h"
#include "app/services/recording/native_recording_service.h"
#include "app/services/session/session_account_boundary.h"
#include "app/services/session/session_owner_guard.h"
#include "app/services/study/edit_write_gate.h"
#include "app/services/study/study_services.h"
#include "app/services/telemetry/telemetry_services.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/audio_extract_service.h"
#include "app/services/upload/interrupted_imports.h"
#include "app/services/upload/legacy_recording_adoption.h"
#include "app/services/upload/media_duration_probe.h"
#include "app/services/upload/media_file_replacement.h"
#include "app/services/upload/media_import.h"
#include "app/services/upload/media_upload_coordinator.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/media_upload_job_recovery_transitions.h"
#include "app/services/upload/media_upload_job_transitions.h"
#include "app/services/upload/pdf_info_service.h"
#include "app/services/upload/pending_recording_service.h"
#include "app/services/upload/recording_jobs.h"
#include "app/services/upload/share_receive_service.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_attempt_recovery.h"
#include "app/services/upload/upload_capabilities.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_discard_flow.h"
#include "app/services/upload/upload_folder_notice.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_ledger_queries.h"
#include "app/services/upload/upload_ledger_repair.h"
#include "app/services/upload/upload_ledger_retirement.h"
#include "app/services/upload/upload_notifier.h"
#include "app/services/upload/upload_recovery_callbacks.h"
#include "app/services/upload/upload_remote_cleanup.h"
#include "app/services/upload/upload_transfer.h"
#include "app/shell/connectivity_client.h"
#include "app/shell/error_presenter.h"
#include "app/shell/force_update_gate.h"
#include "app/startup/app_library_services.h"
#include "app/startup/app_startup.h"
#include "app/startup/app_upload_services.h"
#include "app/startup/audio_service_bridges.h"
#include "app/startup/auth_client_setup.h"
#include "app/startup/container_queue_connectivity.h"
#include "app/startup/error_hooks.h"
#include "app/startup/lecture_purge_neighbours.h"
#include "app/startup/local_audio_neighbours.h"
#include "app/startup/standin_services.h"
#include "app/startup/startup_recording_snapshots.h"
#include "app/startup/sync_service_seams.h"
#include "app/startup/window_startup_screens.h"
#include "app/widgets/video/youtube_player_settings.h"
#include "platform/async/guard.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"
#include "platform/embedding/app_context.h"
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
/// the run live in its provider container, made by the start-up with the overrides below; the process-wide account
/// boundary follows this composition's authentication client while it lives.
class AppComposition : public QObject
{
public:
    AppComposition(const TavoniAppContext &context, QStringList arguments)
        : QObject(context.engine)
        , m_window(context.window)
        , m_boundary(m_authClientSlot, m_ownerGuard)
        , m_runtime(new AppRuntime(std::move(arguments), context.messenger, this))
        , m_preferences(paths::dataRoot())
        // Booting until the sign-in notifier exists, then following it; without a client, nobody is signed in.
        , m_auth(new ManualAuthStateSource(AuthState {}, this))
        , m_lifecycle(new WindowAppLifecycle(this))
        , m_authClient(m_preferences, m_authClientSlot,
              { QUrl(QStringLiteral(TAVONI_AUTH_URL)), QStringLiteral(TAVONI_AUTH_PUBLISHABLE_KEY) })
        , m_authStartup([this] { return initializeAuthClient(); }, m_authClientSlot, m_runtime->links(),
              { .preferences = &m_preferences,
                  .localData = &m_localData,
                  .ownerGuard = &m_ownerGuard,
                  .lifecycle = m_lifecycle,
                  .signInRedirect = signInRedirectFor(QStringLiteral(TAVONI_WEB_HOST_URL)) })
        , m_screens(new WindowStartupScreens({ *context.engine, *context.window, *m_auth, *m_lifecycle,
                                                 { m_uploadQueries, m_standIns, m_uploadDiagnostics, m_authStartup },
                                                 QStringLiteral(TAVONI_SUPPORT_EMAIL) },
              this))
        , m_startup(dependencies())
    {
        setAccountBoundary(&m_boundary);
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

    AppStartup::Dependencies dependencies()
    {
        return {
            .readAppVersion = [] { AppVersion::initialize(); },
            .openDatabase = [this]() -> QCoro::Task<void> { co_await LocalDatabase::initialize(m_preferences); },
            .uploadLedger = m_ledgerRepair,
            .pendingUserFiles = m_audioStorage,
            .sampleLecture = m_sampleLecture,
            .sweeps = m_sweeps,
            .signIn = m_authStartup,
            .offlineQueue = m_offlineQueue,
            .preferences = m_preferences,
            .initialWindowWidth = [window = QPointer<QQuickWindow>(m_window)]() -> std::optional<double> {
                // Qt Quick sizes are logical pixels already.
                if (!window)
                    return std::nullopt;
                return double(window->width());
            },
            .notifications = m_standIns,
            .lifecycle = *m_lifecycle,
            .auth = *m_auth,
            .lifecycleServices = { m_playback, m_playEvents, m_sweeps, m_lectureSync, m_standIns },
            .screens = *m_screens,
            .addServices = [this](state::Overrides &overrides) { addServices(overrides); },
        };
    }

    // The run's services. The runtime stays with the composition (the links listener needs it before the
    // container exists), so the container only borrows it.
    void addServices(state::Overrides &overrides)
    {
        const auth::AuthClientSlot *slot = &m_authClientSlot;
        const SessionOwnerGuard *ownerGuard = &m_ownerGuard;
        overrides
            .with(apiServiceProvider,
                [slot, ownerGuard](state::Ref &ref) {
                    ForceUpdateGate *gate = ref.watch(forceUpdateGateProvider);
                    auto *api = new ApiService(ApiClient::make({ .baseUrl = ApiClient::defaultBaseUrl(),
                        .gate = *gate,
                        .authClient = *slot,
                        .ownerGuard = ownerGuard }));
                    api->setUploadFolderRule(
                        std::make_shared<UploadFolderFallback>(*ref.watch(uploadFolderNoticeProvider)));
                    return api;
                })
            .with(uploadFolderNoticeProvider, [this](state::Ref &) { return new UploadFolderNotice(m_preferences); })
            .with(appLifecycleProvider,
                [this](state::Ref &) { return state::Service<AppLifecycleSource>::borrowing(m_lifecycle); })
            .with(rootAuthStateProvider,
                [this](state::Ref &) { return state::Service<AuthStateSource>::borrowing(m_auth); })
            .with(appRuntimeProvider, [this](state::Ref &) { return state::Service<AppRuntime>::borrowing(m_runtime); })
            .with(authServicesProvider,
                [this](state::Ref &) { return state::Service<AuthServices>::borrowing(&m_authStartup.services()); })
            .with(nativeRecordingServiceProvider,
                [this](state::Ref &ref) {
                    return new state::Service<NativeRecordingService>(
                        std::make_unique<NativeRecordingService>(m_runtime->messenger(),
                            *ref.watch(forceUpdateGateProvider), *ref.watch(listParseLedgerProvider)));
                })
            .with(audioExtractServiceProvider,
                [this](state::Ref &) {
                    return new state::Service(std::make_unique<AudioExtractService>(m_runtime->messenger()));
                })
            .with(pdfInfoServiceProvider,
                [this](state::Ref &) {
                    return new state::Service(std::make_unique<PdfInfoService>(m_runtime->messenger()));
                })
            .with(uploadServiceProvider, [this](state::Ref &ref) {
                return new state::Service(std::make_unique<UploadService>(*ref.watch(apiServiceProvider), m_uploadScope,
                    m_uploadFolders, ref.watch(audioExtractServiceProvider)->get(), extractAudioDurationSeconds));
            });
        m_standIns.addTo(overrides);
        // The host of a build with the web view started its engine before anything else.
        overrides.with(youtubePlayerSettingsProvider, [](state::Ref &) {
            return new state::Service<YoutubePlayerSettings>(
                std::make_unique<YoutubePlayerSettings>(YoutubePlayerSettings::ofThisBuild(youtubeWebViewBuiltIn())));
        });
        addPlaybackServices(overrides);
        overrides
            .with(audioStorageProvider,
                [this](state::Ref &) { return state::Service<AudioStorage>::borrowing(&m_audioStorage); })
            .with(pendingUserFilesProvider,
                [this](state::Ref &) { return state::Service<PendingUserFiles>::borrowing(&m_audioStorage); });
        addUploadServices(overrides);
        addLibraryServices(overrides);
    }

    // The play event recorder, the player, the prefetch and the storage sweeps are real.
    void addPlaybackServices(state::Overrides &overrides)
    {
        overrides
            .with(playEventFlushProvider,
                [this](state::Ref &) { return state::Service<PlayEventFlush>::borrowing(&m_playEvents); })
            .with(playbackServicesProvider,
                [this](state::Ref &) { return state::Service<PlaybackServices>::borrowing(&m_playback); })
            .with(playStartRecorderProvider,
                [this](state::Ref &) {
                    return new state::Service<PlayStartRecorder>(
                        std::make_unique<PlayStartRecorder>([this](const QString &source, const QString &taskId) {
                            async::spawn(m_playEvents.recordPlayStart(source, taskId), QStringLiteral("[audio] "));
                        }));
                })
            .with(audioFetchSettingsProvider,
                [this](state::Ref &ref) {
                    return new state::Service<AudioFetchSettings>(std::make_unique<AudioFetchSettings>(
                        ref.watch(connectivityClientProvider)->get(), &m_preferences, systemConnectionMetered));
                })
            .with(audioPrefetchServiceProvider,
                [this](state::Ref &ref) {
                    AudioPrefetchService::Parts parts = audioPrefetchPartsOf(ref);
                    parts.preferences = &m_preferences;
                    parts.playedWithin7d = [this](QString taskId) { return m_playEvents.wasPlayedWithin7d(taskId); };
                    return new state::Service<AudioPrefetchService>(
                        std::make_unique<AudioPrefetchService>(std::move(parts)));
                })
            .with(storageSweepsProvider,
                [this](state::Ref &) { return state::Service<StorageSweeps>::borrowing(&m_sweeps); });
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
        if (!co_await std::move(settling))
            co_return nullptr;
        co_return m_startup.container()->read(apiServiceProvider);
    }

    // The account scope, the ledger's reads and writes and the asset store are real; the rest of the uploads
    // still stands in.
    void addUploadServices(state::Overrides &overrides)
    {
        overrides
            .with(audioAssetStoreProvider,
                [this](state::Ref &) { return state::Service<AudioAssetStore>::borrowing(&m_assetStore); })
            .with(uploadDiagnosticServiceProvider,
                [this](
                    state::Ref &) { return state::Service<UploadDiagnosticService>::borrowing(&m_uploadDiagnostics); })
            .with(mediaUploadJobTransitionsProvider,
                [this](
                    state::Ref &) { return state::Service<MediaUploadJobTransitions>::borrowing(&m_jobTransitions); })
            .with(mediaUploadJobRecoveryTransitionsProvider,
                [this](state::Ref &) {
                    return state::Service<MediaUploadJobRecoveryTransitions>::borrowing(&m_jobRecoveryTransitions);
                })
            .with(mediaUploadJobDeletionsProvider,
                [this](state::Ref &) { return state::Service<MediaUploadJobDeletions>::borrowing(&m_jobDeletions); })
            .with(uploadDiscardFlowProvider,
                [this](state::Ref &ref) {
                    MediaUploadCoordinator *coordinator = ref.watch(mediaUploadCoordinatorProvider)->get();
                    return new state::Service(std::make_unique<UploadDiscardFlow>(m_jobRecoveryTransitions,
                        [coordinator](QString mediaJobId) { return coordinator->discardFailedUpload(mediaJobId); }));
                })
            .with(uploadRemoteCleanupProvider,
                [this](state::Ref &ref) {
                    return new state::Service(std::make_unique<UploadRemoteCleanup>(
                        *ref.watch(apiServiceProvider), m_jobDeletions, m_uploadQueries, m_uploadDiagnostics));
                })
            .with(recordingJobsProvider,
                [this](state::Ref &) { return state::Service<RecordingJobs>::borrowing(&m_recordingJobs); })
            .with(uploadFoldersProvider,
                [this](state::Ref &) { return state::Service<UploadFolders>::borrowing(&m_uploadFolders); })
            .with(pendingRecordingServiceProvider,
                [this](
                    state::Ref &) { return state::Service<PendingRecordingService>::borrowing(&m_pendingRecordings); })
            .with(shareReceiveServiceProvider,
                [this](state::Ref &) { return state::Service<ShareReceiveService>::borrowing(&m_shareReceive); })
            .with(interruptedImportsProvider,
                [this](state::Ref &) { return state::Service<InterruptedImports>::borrowing(&m_interruptedImports); })
            .with(mediaFileReplacementProvider,
                [this](state::Ref &) { return state::Service<MediaFileReplacement>::borrowing(&m_fileReplacement); })
            .with(mediaImportProvider,
                [this](state::Ref &) { return state::Service<MediaImport>::borrowing(&m_mediaImport); })
            .with(uploadAccountScopeProvider,
                [this](state::Ref &) { return state::Service<UploadAccountScope>::borrowing(&m_uploadScope); })
            .with(legacyRecordingAdoptionProvider,
                [this](
                    state::Ref &) { return state::Service<LegacyRecordingAdoption>::borrowing(&m_legacyRecordings); })
            .with(uploadLedgerRepairProvider,
                [this](state::Ref &) { return state::Service<UploadLedgerRepair>::borrowing(&m_ledgerRepair); })
            .with(uploadLedgerQueriesProvider,
                [this](state::Ref &) { return state::Service<UploadLedgerQueries>::borrowing(&m_uploadQueries); })
            .with(uploadAttemptRecoveryProvider,
                [this](state::Ref &ref) {
                    UploadAttemptRecoveryCallbacks callbacks
                        = UploadRecoveryCallbacks::owning({ .folders = m_uploadFolders,
                            .extractor = *ref.watch(audioExtractServiceProvider)->get(),
                            .storage = *ref.watch(audioStorageProvider)->get(),
                            .diagnostics = m_uploadDiagnostics,
                            .removePendingRecording
                            = [this](const QString &mediaJobId) { m_pendingRecordings.remove(mediaJobId); } });
                    return new state::Service(std::make_unique<UploadAttemptRecovery>(
                        UploadAttemptRecovery::Parts { .scope = m_uploadScope,
                            .transitions = m_jobRecoveryTransitions,
                            .api = *ref.watch(apiServiceProvider),
                            .capabilities = *ref.watch(uploadCapabilitiesProvider)->get(),
                            .clock = m_clock },
                        std::move(callbacks)));
                })
            .with(mediaUploadCoordinatorProvider,
                [this](state::Ref &ref) {
                    UploadRemoteCleanup *cleanup = ref.watch(uploadRemoteCleanupProvider)->get();
                    UploadAttemptRecovery *recovery = ref.watch(uploadAttemptRecoveryProvider)->get();
                    return new state::Service(std::make_unique<MediaUploadCoordinator>(MediaUploadCoordinatorParts {
                        .clock = m_clock,
                        .random = m_random,
                        .scope = m_uploadScope,
                        .capabilities = *ref.watch(uploadCapabilitiesProvider)->get(),
                        .transitions = m_jobTransitions,
                        .transfer = *ref.watch(uploadServiceProvider)->get(),
                        .diagnostics = m_uploadDiagnostics,
                        .audio = *ref.watch(audioStorageProvider)->get(),
                        .folders = m_uploadFolders,
                        .recorder = *ref.watch(nativeRecordingServiceProvider)->get(),
                        .assets = m_assetStore,
                        .pendingRecordings = m_pendingRecordings,
                        .neighbours = {
                            .scheduleRemoteCleanup = [cleanup](const QString &owner) { cleanup->schedule(owner); },
                            .cleanupRemoteSession
                            = [cleanup](
                                  MediaUploadCancelSnapshot session) { return cleanup->cleanup(std::move(session)); },
                            .discardFailedUpload
                            = [cleanup](
                                  QString mediaJobId) { return cleanup->discardFailedUpload(std::move(mediaJobId)); },
                            .reconcileServerAttempts
                            = [recovery](QString owner) { return recovery->request(std::move(owner)); },
                            .forgetOwner =
                                [cleanup, recovery](const QString &owner) {
                                    cleanup->forget(owner);
                                    recovery->forget(owner);
                                    std::vector<async::Future<void>> running;
                                    if (const std::optional<async::Future<void>> pass = cleanup->runner())
                                        running.push_back(*pass);
                                    if (const std::optional<async::Future<void>> pass = recovery->runner())
                                        running.push_back(*pass);
                                    return running;
                                },
                        } }));
                })
            .with(uploadCoordinatorProvider,
                [](state::Ref &ref) {
                    return state::Service<UploadCoordinatorHooks>::borrowing(
                        ref.watch(mediaUploadCoordinatorProvider)->get());
                })
            .with(uploadProvider,
                [this](state::Ref &ref) {
                    UploadService *transfer = ref.watch(uploadServiceProvider)->get();
                    return new UploadNotifier({ .coordinator = *ref.watch(uploadCoordinatorProvider)->get(),
                        .transfer
                        = [transfer](UploadFileRequest request) { return transfer->uploadFile(std::move(request)); },
                        .audio = *ref.watch(audioStorageProvider)->get(),
                        .folders = m_uploadFolders,
                        .diagnostics = m_uploadDiagnostics,
                        .sessionUserId = [slot = &m_authClientSlot]() -> std::optional<QString> {
                            const auth::AuthClient *client = slot->get();
                            const std::optional<auth::Session> session
                                = client ? client->currentSession() : std::nullopt;
                            if (!session)
                                return std::nullopt;
                            return session->user.id;
                        },
                        .removePendingRecording
                        = [this](const QString &localId) { m_pendingRecordings.remove(localId); } });
                })
            .with(uploadServicesProvider, [this](state::Ref &ref) {
                return new state::Service<UploadServices>(
                    std::make_unique<AppUploadServices>(AppUploadServices::Parts { .scope = m_uploadScope,
                        .ledger = m_uploadQueries,
                        .transitions = m_jobTransitions,
                        .deletions = m_jobDeletions,
                        .diagnostics = m_uploadDiagnostics,
                        .folderNotice = *ref.watch(uploadFolderNoticeProvider),
                        .coordinator = *ref.watch(mediaUploadCoordinatorProvider)->get(),
                        .pendingRecordings = m_pendingRecordings,
                        .shares = m_shareReceive,
                        .notifier = *ref.watch(uploadProvider) }));
            });
    }

    // The lectures, the folders and the offline edit queue are real; the rest of the library still stands in.
    void addLibraryServices(state::Overrides &overrides)
    {
        withLectureSortPreferences(overrides, m_preferences);
        overrides
            .with(lectureRepositoryProvider,
                [this](state::Ref &ref) {
                    auto *lectures = new LectureRepository(
                        *ref.watch(apiServiceProvider), *ref.watch(listParseLedgerProvider), m_lecturePurge);
                    QPointer<state::Container> container = ref.container();
                    lectures->setResultFetcher([container]() -> LectureResultFetcher * {
                        return container ? container->read(resultDataServiceProvider)->get() : nullptr;
                    });
                    return lectures;
                })
            .with(folderRepositoryProvider,
                [this](state::Ref &ref) {
                    return new state::Service<FolderRepository>(
                        std::make_unique<FolderRepository>(*ref.watch(apiServiceProvider),
                            *ref.watch(listParseLedgerProvider), *ref.watch(lectureRepositoryProvider)));
                })
            .with(resultDataServiceProvider,
                [this](state::Ref &ref) {
                    return new state::Service<ResultDataService>(
                        std::make_unique<ResultDataService>(*ref.watch(lectureRepositoryProvider),
                            *ref.watch(apiServiceProvider), *ref.watch(listParseLedgerProvider), m_sampleLecture));
                })
            .with(syncServiceProvider,
                [this](state::Ref &ref) {
                    return new state::Service<SyncService>(
                        std::make_unique<SyncService>(SyncService::Dependencies { .preferences = m_preferences,
                            .api = *ref.watch(apiServiceProvider),
                            .lectures = *ref.watch(lectureRepositoryProvider),
                            .ledger = *ref.watch(listParseLedgerProvider),
                            .quizzes = m_standIns.quizzes,
                            .study = m_standIns.study,
                            .queue = m_syncQueue,
                            .studyChecks = m_studyCheckWriter }));
                })
            .with(sampleLectureInstallerProvider,
                [this](state::Ref &) { return state::Service<SampleLectureInstaller>::borrowing(&m_sampleLecture); })
            .with(libraryServicesProvider,
                [this](state::Ref &ref) {
                    QPointer<state::Container> container = ref.container();
                    return new state::Service<LibraryServices>(
                        std::make_unique<AppLibraryServices>(AppLibraryServices::Parts { .queue = m_offlineQueue,
                            .accountFiles = m_accountFiles,
                            .lectures = *ref.watch(lectureRepositoryProvider),
                            .folders = *ref.watch(folderRepositoryProvider)->get(),
                            .invalidateFolderList =
                                [container] {
                                    if (container)
                                        container->invalidate(folderListProvider);
                                },
                            .sync = *ref.watch(syncServiceProvider)->get() }));
                })
            .with(navigationServicesProvider, [this](state::Ref &ref) {
                return new state::Service<NavigationServices>(
                    std::make_unique<ContainerNavigationServices>(ref.container()));
            });
    }

    QQuickWindow *m_window;
    auth::AuthClientSlot m_authClientSlot;
    SessionAccountBoundary m_boundary;
    StandInServices m_standIns;
    UploadAccountScope m_uploadScope;
    UploadLedgerQueries m_uploadQueries;
    // The observer is made before the container; the sync is the container's once it exists.
    class ContainerLectureSync final : public LectureSync
    {
    public:
        explicit ContainerLectureSync(AppStartup &startup)
            : m_startup(startup)
        {
        }
        QCoro::Task<void> syncLectures(std::optional<QString> userId, bool force) override
        {
            state::Container *container = m_startup.container();
            if (!container)
                return standin::done();
            return container->read(lectureLibrarySyncProvider)->get()->syncLectures(std::move(userId), force);
        }

    private:
        AppStartup &m_startup;
    };
    ContainerLectureSync m_lectureSync { m_startup };
    AccountFileCleanup m_accountFiles;
    LectureDataPurge m_lecturePurge { [this] { return lecturePurgeNeighboursIn(m_startup.container()); } };
    AppRuntime *m_runtime;
    prefs::FilePreferences m_preferences;
    // The chat store and the book caches register on it; the wipe of a departing account runs it.
    LocalDataWipeService m_localData;
    time::SystemClock m_clock;
    // Made before the container; the diagnostics sync it tells is the container's once that exists.
    UploadDiagnosticService m_uploadDiagnostics { m_preferences, m_uploadScope, m_clock,
        [this] {
            if (state::Container *container = m_startup.container())
                container->read(telemetryServicesProvider)->get()->notifyNewEvent();
        } };
    SampleLectureService m_sampleLecture { m_preferences, m_standIns.chat, m_standIns.quizzes };
    EditWriteGate m_editWriteGate;
    ContainerQueueConnectivity m_queueConnectivity { [this] { return m_startup.container(); } };
    // Made before the container, since start-up hands it its drop notice first; it reaches the backend client
    // through the container once that exists.
    OfflineEditQueue m_offlineQueue { { m_preferences, m_editWriteGate, m_queueConnectivity,
        [this](http::Request request) -> QCoro::Task<QVariant> {
            state::Container *container = m_startup.container();
            if (!container)
                throw std::runtime_error("no backend client yet");
            const http::Response response = co_await container->read(apiServiceProvider)->client().send(request);
            co_return response.body;
        } } };
    OfflineQueueSyncSnapshot m_syncQueue { m_offlineQueue };
    RepositoryStudyCheckWriter m_studyCheckWriter;
    ids::SystemRandomSource m_random;
    AudioAssetStore m_assetStore { m_clock, m_random };
    MediaUploadJobTransitions m_jobTransitions { m_clock, m_random, m_assetStore };
    MediaUploadJobRecoveryTransitions m_jobRecoveryTransitions { m_clock, m_random, m_uploadScope, m_assetStore };
    RecordingJobs m_recordingJobs { m_clock, m_random, m_assetStore };
    UploadFolders m_uploadFolders { m_assetStore };
    MediaImport m_mediaImport { m_clock, m_random, m_uploadScope, m_uploadFolders, m_uploadDiagnostics };
    PendingRecordingService m_pendingRecordings { m_assetStore, m_uploadFolders, m_uploadScope, m_clock };
    ShareReceiveService m_shareReceive;
    MediaUploadJobDeletions m_jobDeletions { m_clock, m_assetStore, m_uploadFolders };
    MediaFileReplacement m_fileReplacement { m_clock, m_uploadScope, m_uploadFolders, m_assetStore, m_mediaImport };
    InterruptedImports m_interruptedImports { m_uploadScope, m_mediaImport, m_uploadDiagnostics };
    async::Promise<void> m_containerMade;
    UploadAudioOriginals m_audioOriginals { m_assetStore, m_uploadScope, m_uploadQueries };
    CleanupAccountFileJournal m_accountFileJournal { m_accountFiles };
    // Made before the container, since the start-up retries the pending clean-ups first; the export share folder
    // is the container's once that exists.
    LocalAudioStorage m_audioStorage { { .originals = m_audioOriginals,
        .accountFiles = m_accountFileJournal,
        .clock = m_clock,
        .shareFolder = [this]() -> StudyServices * {
            state::Container *container = m_startup.container();
            return container ? container->read(studyServicesProvider)->get() : nullptr;
        } } };
    AudioPlayRecorder m_playEvents {
        { .preferences = m_preferences, .clock = m_clock, .api = [this] { return usageReportClient(); } }
    };
    StorageSaverService m_storageSaver { { .preferences = m_preferences,
        .clock = m_clock,
        .freeLectureAudio = [this](QString serverTaskId) -> QCoro::Task<qint64> {
            QCoro::Task<std::int64_t> freed = m_audioStorage.deleteAudio(std::move(serverTaskId));
            co_return co_await std::move(freed);
        },
        .api = [this] { return usageReportClient(); } } };
    RecordedPlayback m_playback { m_playEvents, [this] { return m_startup.container(); } };
    SaverSweeps m_sweeps { m_storageSaver, m_audioStorage };
    UploadLedgerRetirement m_ledgerRetirement { m_uploadFolders, m_assetStore, m_clock };
    // Made before the container, since start-up runs the cold pass before the container exists; the recorder's
    // client is the container's once that exists.
    RecordingSnapshotSource m_recorderSnapshots
        = runRecordingSnapshots(m_runtime->messenger(), [this] { return m_startup.container(); });
    LegacyRecordingAdoption m_legacyRecordings { m_clock, m_uploadScope, m_assetStore, m_recordingJobs, m_uploadFolders,
        m_preferences, m_recorderSnapshots, extractAudioDurationSeconds };
    MediaUploadLedgerRepair m_ledgerRepair { { .clock = m_clock,
                                                 .assets = m_assetStore,
                                                 .recordings = m_recordingJobs,
                                                 .recorder = m_recorderSnapshots,
                                                 .measureDuration = extractAudioDurationSeconds },
        MediaUploadLedgerRepair::stepsOf({ m_assetStore, m_jobDeletions, m_ledgerRetirement, m_interruptedImports,
            &m_legacyRecordings, &m_fileReplacement }) };
    ManualAuthStateSource *m_auth;
    WindowAppLifecycle *m_lifecycle;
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
    installZoneErrorHandler();
    qml_register_types_Tavoni_App();
    context.engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    installQmlErrorHook(*context.engine);

    auto *composition = new AppComposition(context, std::move(arguments));
    if (!composition->showSplash())
        return 1;
    // The host expects the entry point back at once; the sequence runs on the event loop behind the splash.
    async::postToNextTurn([composition = QPointer<AppComposition>(composition)] {
        if (composition)
            async::spawn(composition->start(), QStringLiteral("[main] "));
    });
    return 0;
}

} // namespace tavoni
