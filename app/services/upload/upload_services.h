#pragma once

#include "app/data/media_upload_job_entity.h"
#include "app/services/session/sign_out_intent.h"
#include "app/services/upload/upload_records.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

namespace db {
class ChangeWatcher;
}

// What the rest of the app asks of the recording and media upload subsystem; the upload install of the composition
// root serves it, tests hand recording fakes.

/// The upload job ledger's repair of work a previous run left unfinished.
class UploadLedgerRepair
{
public:
    virtual ~UploadLedgerRepair() = default;
    /// The ordered repair after a cold start; fails when the repair fails.
    virtual QCoro::Task<void> reconcileStartup() = 0;
    /// The same repair of one owner's jobs, once the lecture list has synced for that owner.
    virtual QCoro::Task<void> reconcileStartup(QString ownerUserId) = 0;
};

/// The upload job ledger, asked whether a wake is worth it.
class UploadWorkQuery
{
public:
    virtual ~UploadWorkQuery() = default;
    /// True when `userId` has a job waiting for remote clean-up or deletion, or an undeleted job in an active
    /// upload state.
    virtual QCoro::Task<bool> hasActiveUploadWork(QString userId) = 0;
};

/// The upload coordinator.
class UploadCoordinatorHooks
{
public:
    virtual ~UploadCoordinatorHooks() = default;
    /// Starts the upload runner for `userId`, or asks a running one to run again.
    virtual QCoro::Task<void> wake(QString userId) = 0;
    /// The app came to the foreground.
    virtual QCoro::Task<void> onAppForegrounded() = 0;
    /// Stops the owner's upload work (with none, the active owner and every owner still waiting to be stopped) and
    /// completes once that is proven; fails when it cannot be.
    virtual QCoro::Task<void> quiesce(std::optional<QString> ownerUserId) = 0;
    /// Hands the owner's processing attempts to the recovery that checks them against the server.
    virtual QCoro::Task<void> reconcileServerAttempts(QString ownerUserId) = 0;
};

/// The upload diagnostics store.
class UploadDiagnosticRecorder
{
public:
    virtual ~UploadDiagnosticRecorder() = default;
    virtual QCoro::Task<void> record(QString eventName, QString sourceKind, QString result) = 0;
};

/// The upload subsystem as the sign-in state, the lecture list and the clean-ups use it: stopping and wiping an
/// account's uploads, the ledger's reads and its reconciliation with the server, the account scope, the shared
/// files waiting to be imported, the upload diagnostics and notices.
class UploadServices
{
public:
    virtual ~UploadServices() = default;

    /// The number of the owner's visible recordings not yet uploaded and still on disk; 0 for none or an empty id.
    virtual QCoro::Task<int> countUnsentRecordings(std::optional<QString> ownerUserId) = 0;
    /// How many of those wait for the user (a recovered recording to tidy up, a decision, a new file) and so never
    /// upload by themselves; 0 for none or an empty id.
    virtual QCoro::Task<int> countRecordingsAwaitingUser(std::optional<QString> ownerUserId) = 0;
    /// Stops the owner's upload work (requests, live recording, running jobs, leases) and completes once all of it
    /// stopped; with none, the active owner and every owner still waiting to be stopped. Fails when something
    /// could not be stopped or the upload scope changed meanwhile: then the uploads are not known to have stopped.
    virtual QCoro::Task<void> quiesce(std::optional<QString> ownerUserId) = 0;
    /// Hands the owner's processing attempts to the recovery that checks them against the server.
    virtual QCoro::Task<void> reconcileServerAttempts(QString ownerUserId) = 0;
    /// Removes the owner's upload jobs with their media assets and files (with none, every owner's and the inbox
    /// and recordings folders); nothing while the database is closed; fails for a blank id.
    virtual QCoro::Task<void> clearAllLocalUploadData(std::optional<QString> leavingUserId) = 0;
    /// Discards the jobs of a server task the user deleted for good, or marks an unfinished one for deletion.
    virtual QCoro::Task<void> discardByServerTaskId(QString serverTaskId) = 0;
    /// The owner's jobs without a deletion intent, oldest first; empty for none or while the database is closed.
    virtual QCoro::Task<QList<MediaUploadJobEntity>> getVisibleForOwner(std::optional<QString> ownerUserId) = 0;
    /// True when one of the owner's jobs finished uploading and the server has not listed its task yet.
    virtual QCoro::Task<bool> hasHandoffAwaitingSighting(QString ownerUserId) = 0;
    /// Records on the job of the processing attempt that the server lists its task with `serverTaskStatus`.
    virtual QCoro::Task<void> reconcileObservedServerTask(
        QString processingAttemptId, QString serverTaskStatus, QString taskId)
        = 0;
    /// Tells after every committed change of the upload ledger.
    virtual db::ChangeWatcher &watchChanges() = 0;
    /// The older version's recordings of the owner (or owner-less) that no job has taken over, oldest first.
    virtual QCoro::Task<QList<PendingRecordingEntity>> getAllPendingRecordings(std::optional<QString> ownerUserId) = 0;
    /// Tells when such a recording is added or removed.
    virtual db::ChangeWatcher &watchPendingRecordingChanges() = 0;
    /// Discards the shared files waiting to be imported when `source` ends the account for good; keeps them for
    /// the other sources.
    virtual QCoro::Task<void> clearShareAccountState(std::optional<SignOutSource> source) = 0;
    /// Makes `userId` the active upload owner (another owner raises the generation); throws for an empty id.
    virtual UploadAccountScopeToken activateUploadScope(QString userId) = 0;
    /// The token of the owner while it is the active owner; none otherwise.
    virtual std::optional<UploadAccountScopeToken> captureUploadScope(QString ownerUserId) = 0;
    /// True while the active scope still has the token's owner and generation.
    virtual bool isUploadScopeCurrent(const UploadAccountScopeToken &token) = 0;
    /// Forgets the recent upload diagnostic events; never fails.
    virtual QCoro::Task<void> clearRecentEvents() = 0;
    /// Replays the stored recent upload diagnostic events while an upload owner is active and current.
    virtual QCoro::Task<void> replayRecentEvents() = 0;
    /// Stores the one-shot notice that the chosen folder vanished, for the owner, and shows it; never fails.
    virtual QCoro::Task<void> queueFolderNotice(std::optional<QString> ownerUserId) = 0;
    /// Forgets a stored folder notice.
    virtual QCoro::Task<void> resetFolderNotice() = 0;
    /// The upload screen's cancel: stops its running request, forgets its pending recording, resets its state.
    virtual void cancelUpload() = 0;
};

/// The run's upload subsystem; the composition root installs it (reading it from a container without one throws).
extern const state::ServiceProvider<UploadServices> uploadServicesProvider;
/// The run's upload ledger repair, installed the same way.
extern const state::ServiceProvider<UploadLedgerRepair> uploadLedgerRepairProvider;
/// The run's upload coordinator, installed the same way.
extern const state::ServiceProvider<UploadCoordinatorHooks> uploadCoordinatorProvider;

} // namespace tavoni
