#pragma once

#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/interrupted_imports.h"
#include "app/services/upload/legacy_recording_adoption.h"
#include "app/services/upload/media_file_replacement.h"
#include "app/services/upload/media_import.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/media_upload_job_recovery_transitions.h"
#include "app/services/upload/media_upload_job_transitions.h"
#include "app/services/upload/pending_recording_service.h"
#include "app/services/upload/recording_jobs.h"
#include "app/services/upload/share_receive_service.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_ledger_queries.h"
#include "app/services/upload/upload_ledger_repair.h"
#include "app/services/upload/upload_ledger_retirement.h"
#include "app/services/upload/upload_services.h"
#include "app/startup/composition_basics.h"
#include "app/startup/local_audio_neighbours.h"
#include "app/startup/startup_recording_snapshots.h"

namespace tavoni {

namespace auth {
class AuthClientSlot;
}
namespace channels {
class Messenger;
}
namespace state {
class Overrides;
}

/// The uploads of one composition. The account scope, the ledger with its repair, the asset store, the imports and
/// the recordings are made with the composition, since the start-up repairs the ledger before the run's container
/// exists, and are lent to that container; the transfer, the coordinator, the notifier and the host's extract and
/// PDF services are made by the container.
class UploadInstall
{
public:
    UploadInstall(CompositionBasics basics, channels::Messenger *appEnd, const auth::AuthClientSlot &authClient);
    UploadInstall(const UploadInstall &) = delete;
    UploadInstall &operator=(const UploadInstall &) = delete;

    void install(state::Overrides &overrides);

    UploadLedgerQueries &ledger() { return m_queries; }
    UploadDiagnosticService &diagnostics() { return m_diagnostics; }
    UploadLedgerRepair &ledgerRepair() { return m_ledgerRepair; }
    /// The originals the local audio store keeps: the upload assets of lectures.
    AudioOriginals &audioOriginals() { return m_audioOriginals; }
    /// The run's upload coordinator, for what is made before the run's container: until that exists there is no
    /// runner to wake.
    UploadCoordinatorHooks &coordinator() { return m_coordinator; }

private:
    class ContainerCoordinator final : public UploadCoordinatorHooks
    {
    public:
        explicit ContainerCoordinator(std::function<state::Container *()> run);
        QCoro::Task<void> wake(QString userId) override;
        QCoro::Task<void> onAppForegrounded() override;
        QCoro::Task<void> quiesce(std::optional<QString> ownerUserId) override;
        QCoro::Task<void> reconcileServerAttempts(QString ownerUserId) override;

    private:
        UploadCoordinatorHooks *served() const;

        std::function<state::Container *()> m_run;
    };

    CompositionBasics m_basics;
    channels::Messenger *m_appEnd;
    const auth::AuthClientSlot &m_authClient;
    ContainerCoordinator m_coordinator { m_basics.run };
    UploadAccountScope m_scope;
    UploadLedgerQueries m_queries;
    // Made before the container; the diagnostics sync it tells is the container's once that exists.
    UploadDiagnosticService m_diagnostics;
    AudioAssetStore m_assetStore { m_basics.clock, m_basics.random };
    MediaUploadJobTransitions m_jobTransitions { m_basics.clock, m_basics.random, m_assetStore };
    MediaUploadJobRecoveryTransitions m_jobRecoveryTransitions { m_basics.clock, m_basics.random, m_scope,
        m_assetStore };
    RecordingJobs m_recordingJobs { m_basics.clock, m_basics.random, m_assetStore };
    UploadFolders m_folders { m_assetStore };
    MediaImport m_mediaImport { m_basics.clock, m_basics.random, m_scope, m_folders, m_diagnostics };
    PendingRecordingService m_pendingRecordings { m_assetStore, m_folders, m_scope, m_basics.clock };
    ShareReceiveService m_shareReceive;
    MediaUploadJobDeletions m_jobDeletions { m_basics.clock, m_assetStore, m_folders };
    MediaFileReplacement m_fileReplacement { m_basics.clock, m_scope, m_folders, m_assetStore, m_mediaImport };
    InterruptedImports m_interruptedImports { m_scope, m_mediaImport, m_diagnostics };
    UploadAudioOriginals m_audioOriginals { m_assetStore, m_scope, m_queries };
    UploadLedgerRetirement m_ledgerRetirement { m_folders, m_assetStore, m_basics.clock };
    // Made before the container, since start-up runs the cold pass before the container exists; the recorder's
    // client is the container's once that exists.
    RecordingSnapshotSource m_recorderSnapshots;
    LegacyRecordingAdoption m_legacyRecordings;
    MediaUploadLedgerRepair m_ledgerRepair;
};

} // namespace tavoni
