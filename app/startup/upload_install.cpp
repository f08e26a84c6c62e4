/*
 * Builds the upload services of one composition and registers them with the run's container. What
 * start-up needs early consists of members, lent by address; the rest is made by factories that
 * fetch their partners through the container and take the members by reference, so both kinds work
 * on one ledger, scope and asset store. Control passes from the notifier to the coordinator, which
 * reaches remote cleanup and attempt recovery through callbacks. Code made before the container
 * uses `ContainerCoordinator`, which forwards to the real coordinator once there is one.
 */
#include "app/startup/upload_install.h"

#include "app/core/list_parse_ledger.h"
#include "app/services/api/api_service.h"
#include "app/services/audio/audio_storage.h"
#include "app/services/recording/native_recording_service.h"
#include "app/services/telemetry/telemetry_services.h"
#include "app/services/upload/audio_extract_service.h"
#include "app/services/upload/media_duration_probe.h"
#include "app/services/upload/media_upload_coordinator.h"
#include "app/services/upload/pdf_info_service.h"
#include "app/services/upload/upload_attempt_recovery.h"
#include "app/services/upload/upload_capabilities.h"
#include "app/services/upload/upload_discard_flow.h"
#include "app/services/upload/upload_folder_notice.h"
#include "app/services/upload/upload_notifier.h"
#include "app/services/upload/upload_recovery_callbacks.h"
#include "app/services/upload/upload_remote_cleanup.h"
#include "app/services/upload/upload_transfer.h"
#include "app/startup/app_upload_services.h"
#include "platform/auth/auth_client.h"
#include "platform/state/container.h"

namespace tavoni {

UploadInstall::ContainerCoordinator::ContainerCoordinator(std::function<state::Container *()> run)
    : m_run(std::move(run))
{
}

// Looks the coordinator up anew on each call and keeps no pointer, so a call made before the
// container exists doesn't stop later ones from reaching it. Null means there is no container yet.
UploadCoordinatorHooks *UploadInstall::ContainerCoordinator::served() const
{
    state::Container *container = m_run();
    return container ? container->read(uploadCoordinatorProvider)->get() : nullptr;
}

// Without a coordinator the task finishes at once and the wake is not remembered; whoever needs
// the work done has to wake again later. The other three forwards behave the same way.
QCoro::Task<void> UploadInstall::ContainerCoordinator::wake(QString userId)
{
    UploadCoordinatorHooks *coordinator = served();
    if (!coordinator)
        co_return;
    QCoro::Task<void> call = coordinator->wake(std::move(userId));
    co_await std::move(call);
}

QCoro::Task<void> UploadInstall::ContainerCoordinator::onAppForegrounded()
{
    UploadCoordinatorHooks *coordinator = served();
    if (!coordinator)
        co_return;
    QCoro::Task<void> call = coordinator->onAppForegrounded();
    co_await std::move(call);
}

// A finished task means either that the coordinator has quiesced or that there was none to
// quiesce, and the caller can't tell the two apart.
QCoro::Task<void> UploadInstall::ContainerCoordinator::quiesce(std::optional<QString> ownerUserId)
{
    UploadCoordinatorHooks *coordinator = served();
    if (!coordinator)
        co_return;
    QCoro::Task<void> call = coordinator->quiesce(std::move(ownerUserId));
    co_await std::move(call);
}

QCoro::Task<void> UploadInstall::ContainerCoordinator::reconcileServerAttempts(QString ownerUserId)
{
    UploadCoordinatorHooks *coordinator = served();
    if (!coordinator)
        co_return;
    QCoro::Task<void> call = coordinator->reconcileServerAttempts(std::move(ownerUserId));
    co_await std::move(call);
}

// The header's declaration order decides what is built first. The members with initialisers there,
// such as the asset store and the recording jobs, are ready before the adoption and the repair
// named here, and the snapshot source precedes both because they take it. The repair is declared
// last since its steps refer to members from the whole list.
UploadInstall::UploadInstall(
    CompositionBasics basics, channels::Messenger *appEnd, const auth::AuthClientSlot &authClient)
    : m_basics(std::move(basics))
    , m_appEnd(appEnd)
    , m_authClient(authClient)
    , m_diagnostics(m_basics.preferences, m_scope, m_basics.clock,
          [run = m_basics.run] {
              // An event recorded before the container exists notifies nobody, as the telemetry
              // services are reached through the container.
              if (state::Container *container = run())
                  container->read(telemetryServicesProvider)->get()->notifyNewEvent();
          })
    , m_recorderSnapshots(runRecordingSnapshots(appEnd, m_basics.run))
    , m_legacyRecordings(m_basics.clock, m_scope, m_assetStore, m_recordingJobs, m_folders, m_basics.preferences,
          m_recorderSnapshots, extractAudioDurationSeconds)
    , m_ledgerRepair({ .clock = m_basics.clock,
                         .assets = m_assetStore,
                         .recordings = m_recordingJobs,
                         .recorder = m_recorderSnapshots,
                         .measureDuration = extractAudioDurationSeconds },
          MediaUploadLedgerRepair::stepsOf({ m_assetStore, m_jobDeletions, m_ledgerRetirement, m_interruptedImports,
              &m_legacyRecordings, &m_fileReplacement }))
{
}

// The factories find each other by provider, even ones installed further down: the discard flow
// asks for the coordinator, which is installed several entries later. They therefore count on
// running after the chain is complete. Nearly all capture `this`, so this object must outlive the
// container. An entry with `borrowing` leaves ownership where it is, while one with `make_unique`
// gives the object to the service wrapper.
void UploadInstall::install(state::Overrides &overrides)
{
    overrides
        .install(
            uploadFolderNoticeProvider, [this](state::Ref &) { return new UploadFolderNotice(m_basics.preferences); })
        .install(audioExtractServiceProvider,
            [this](state::Ref &) { return new state::Service(std::make_unique<AudioExtractService>(m_appEnd)); })
        .install(pdfInfoServiceProvider,
            [this](state::Ref &) { return new state::Service(std::make_unique<PdfInfoService>(m_appEnd)); })
        .install(mediaProbeProvider,
            [](state::Ref &) { return new state::Service<MediaProbe>(std::make_unique<DemuxerMediaProbe>()); })
        .install(uploadServiceProvider,
            [this](state::Ref &ref) {
                // Mixes lifetimes: the scope and folders are members that outlive the container,
                // while the API client and the extractor are the container's own.
                return new state::Service(std::make_unique<UploadService>(*ref.watch(apiServiceProvider), m_scope,
                    m_folders, ref.watch(audioExtractServiceProvider)->get(), extractAudioDurationSeconds));
            })
        .install(audioAssetStoreProvider,
            [this](state::Ref &) { return state::Service<AudioAssetStore>::borrowing(&m_assetStore); })
        .install(uploadDiagnosticServiceProvider,
            [this](state::Ref &) { return state::Service<UploadDiagnosticService>::borrowing(&m_diagnostics); })
        .install(mediaUploadJobTransitionsProvider,
            [this](state::Ref &) { return state::Service<MediaUploadJobTransitions>::borrowing(&m_jobTransitions); })
        .install(mediaUploadJobRecoveryTransitionsProvider,
            [this](state::Ref &) {
                return state::Service<MediaUploadJobRecoveryTransitions>::borrowing(&m_jobRecoveryTransitions);
            })
        .install(mediaUploadJobDeletionsProvider,
            [this](state::Ref &) { return state::Service<MediaUploadJobDeletions>::borrowing(&m_jobDeletions); })
        .install(uploadDiscardFlowProvider,
            [this](state::Ref &ref) {
                // The flow keeps a bare pointer to the coordinator, so it must not be used after
                // the coordinator is gone. A discard travels from the flow to the coordinator,
                // which is given the remote cleanup's `discardFailedUpload` as its neighbour
                // below.
                MediaUploadCoordinator *coordinator = ref.watch(mediaUploadCoordinatorProvider)->get();
                return new state::Service(std::make_unique<UploadDiscardFlow>(m_jobRecoveryTransitions,
                    [coordinator](QString mediaJobId) { return coordinator->discardFailedUpload(mediaJobId); }));
            })
        .install(uploadRemoteCleanupProvider,
            [this](state::Ref &ref) {
                // Takes no coordinator, although the coordinator takes this cleanup. Asking for
                // the coordinator here would close a circle between the two factories.
                return new state::Service(std::make_unique<UploadRemoteCleanup>(
                    *ref.watch(apiServiceProvider), m_jobDeletions, m_queries, m_diagnostics));
            })
        .install(recordingJobsProvider,
            [this](state::Ref &) { return state::Service<RecordingJobs>::borrowing(&m_recordingJobs); })
        .install(uploadFoldersProvider,
            [this](state::Ref &) { return state::Service<UploadFolders>::borrowing(&m_folders); })
        .install(pendingRecordingServiceProvider,
            [this](state::Ref &) { return state::Service<PendingRecordingService>::borrowing(&m_pendingRecordings); })
        .install(shareReceiveServiceProvider,
            [this](state::Ref &) { return state::Service<ShareReceiveService>::borrowing(&m_shareReceive); })
        .install(interruptedImportsProvider,
            [this](state::Ref &) { return state::Service<InterruptedImports>::borrowing(&m_interruptedImports); })
        .install(mediaFileReplacementProvider,
            [this](state::Ref &) { return state::Service<MediaFileReplacement>::borrowing(&m_fileReplacement); })
        .install(mediaImportProvider,
            [this](state::Ref &) { return state::Service<MediaImport>::borrowing(&m_mediaImport); })
        .install(uploadAccountScopeProvider,
            [this](state::Ref &) { return state::Service<UploadAccountScope>::borrowing(&m_scope); })
        .install(legacyRecordingAdoptionProvider,
            [this](state::Ref &) { return state::Service<LegacyRecordingAdoption>::borrowing(&m_legacyRecordings); })
        .install(uploadLedgerRepairProvider,
            [this](state::Ref &) { return state::Service<UploadLedgerRepair>::borrowing(&m_ledgerRepair); })
        .install(uploadLedgerQueriesProvider,
            [this](state::Ref &) { return state::Service<UploadLedgerQueries>::borrowing(&m_queries); })
        .install(uploadAttemptRecoveryProvider,
            [this](state::Ref &ref) {
                // The folders, diagnostics and pending recordings are members here, whereas the
                // extractor and storage belong to the container. The callbacks are moved into the
                // recovery below, so they last as long as it does.
                UploadAttemptRecoveryCallbacks callbacks = UploadRecoveryCallbacks::owning({ .folders = m_folders,
                    .extractor = *ref.watch(audioExtractServiceProvider)->get(),
                    .storage = *ref.watch(audioStorageProvider)->get(),
                    .diagnostics = m_diagnostics,
                    .removePendingRecording
                    = [this](const QString &mediaJobId) { m_pendingRecordings.remove(mediaJobId); } });
                // Like the cleanup, the recovery is made without the coordinator, which keeps the
                // dependency one way.
                return new state::Service(std::make_unique<UploadAttemptRecovery>(
                    UploadAttemptRecovery::Parts { .scope = m_scope,
                        .transitions = m_jobRecoveryTransitions,
                        .api = *ref.watch(apiServiceProvider),
                        .capabilities = *ref.watch(uploadCapabilitiesProvider)->get(),
                        .clock = m_basics.clock },
                    std::move(callbacks)));
            })
        .install(mediaUploadCoordinatorProvider,
            [this](state::Ref &ref) {
                // Both are fetched before the coordinator is made and captured as bare pointers in
                // its neighbour callbacks. They have to stay alive for as long as the coordinator
                // may call those.
                UploadRemoteCleanup *cleanup = ref.watch(uploadRemoteCleanupProvider)->get();
                UploadAttemptRecovery *recovery = ref.watch(uploadAttemptRecoveryProvider)->get();
                return new state::Service(std::make_unique<MediaUploadCoordinator>(MediaUploadCoordinatorParts {
                    .clock = m_basics.clock,
                    .random = m_basics.random,
                    .scope = m_scope,
                    .capabilities = *ref.watch(uploadCapabilitiesProvider)->get(),
                    .transitions = m_jobTransitions,
                    .transfer = *ref.watch(uploadServiceProvider)->get(),
                    .diagnostics = m_diagnostics,
                    .audio = *ref.watch(audioStorageProvider)->get(),
                    .folders = m_folders,
                    .recorder = *ref.watch(nativeRecordingServiceProvider)->get(),
                    .assets = m_assetStore,
                    .pendingRecordings = m_pendingRecordings,
                    .neighbours = {
                        .scheduleRemoteCleanup = [cleanup](const QString &owner) { cleanup->schedule(owner); },
                        .cleanupRemoteSession
                        = [cleanup](MediaUploadCancelSnapshot session) { return cleanup->cleanup(std::move(session)); },
                        .discardFailedUpload
                        = [cleanup](QString mediaJobId) { return cleanup->discardFailedUpload(std::move(mediaJobId)); },
                        .reconcileServerAttempts
                        = [recovery](QString owner) { return recovery->request(std::move(owner)); },
                        .forgetOwner =
                            [cleanup, recovery](const QString &owner) {
                                // Both are told to forget the owner before either is asked for a
                                // running pass, so the returned futures are the passes still under
                                // way after that.
                                cleanup->forget(owner);
                                recovery->forget(owner);
                                std::vector<async::Future<void>> running;
                                // `runner()` is empty when no pass is under way, so the list holds
                                // between zero and two futures. With a cleanup pass running and
                                // the recovery idle, for example, the caller gets one future.
                                if (const std::optional<async::Future<void>> pass = cleanup->runner())
                                    running.push_back(*pass);
                                if (const std::optional<async::Future<void>> pass = recovery->runner())
                                    running.push_back(*pass);
                                return running;
                            },
                    } }));
            })
        .install(uploadCoordinatorProvider,
            [](state::Ref &ref) {
                // The same coordinator object under its narrower interface, borrowed because
                // `mediaUploadCoordinatorProvider` already owns it. This is the entry that
                // `ContainerCoordinator::served` reads, so calls from before and after the
                // container end at one coordinator.
                return state::Service<UploadCoordinatorHooks>::borrowing(
                    ref.watch(mediaUploadCoordinatorProvider)->get());
            })
        .install(uploadProvider,
            [this](state::Ref &ref) {
                UploadService *transfer = ref.watch(uploadServiceProvider)->get();
                // Returned bare, without a service wrapper, which is why the upload services below
                // dereference this provider directly instead of calling `get()` on it.
                return new UploadNotifier({ .coordinator = *ref.watch(uploadCoordinatorProvider)->get(),
                    .transfer
                    = [transfer](UploadFileRequest request) { return transfer->uploadFile(std::move(request)); },
                    .audio = *ref.watch(audioStorageProvider)->get(),
                    .folders = m_folders,
                    .diagnostics = m_diagnostics,
                    .sessionUserId = [slot = &m_authClient]() -> std::optional<QString> {
                        // The slot is read on each call, so a sign-in or sign-out after the
                        // notifier was made is seen. `m_authClient` is a reference, so the
                        // captured address is that of the composition's slot. No client and no
                        // session both give no user id.
                        const auth::AuthClient *client = slot->get();
                        const std::optional<auth::Session> session = client ? client->currentSession() : std::nullopt;
                        if (!session)
                            return std::nullopt;
                        return session->user.id;
                    },
                    .removePendingRecording
                    = [this](const QString &localId) { m_pendingRecordings.remove(localId); } });
            })
        .install(uploadServicesProvider, [this](state::Ref &ref) {
            // Gathers the very objects the coordinator and the notifier work with, not new ones,
            // so what the rest of the app does through these services acts on the same jobs, scope
            // and pending recordings. The folder notice and the notifier come from providers that
            // hold them bare; the coordinator comes out of its wrapper.
            return new state::Service<UploadServices>(
                std::make_unique<AppUploadServices>(AppUploadServices::Parts { .scope = m_scope,
                    .ledger = m_queries,
                    .transitions = m_jobTransitions,
                    .deletions = m_jobDeletions,
                    .diagnostics = m_diagnostics,
                    .folderNotice = *ref.watch(uploadFolderNoticeProvider),
                    .coordinator = *ref.watch(mediaUploadCoordinatorProvider)->get(),
                    .pendingRecordings = m_pendingRecordings,
                    .shares = m_shareReceive,
                    .notifier = *ref.watch(uploadProvider) }));
        });
}

} // namespace tavoni
