/*
 * Declares the adapter behind the UploadServices interface, which gathers the upload parts of a
 * run under one object. It borrows those parts and owns none of them.
 */
#pragma once

#include "app/services/upload/upload_services.h"

namespace tavoni {

// Only references to these classes are stored, so their full definitions stay out of this header.
class MediaUploadJobDeletions;
class MediaUploadJobTransitions;
class PendingRecordingService;
class ShareReceiveService;
class UploadAccountScope;
class UploadDiagnosticService;
class UploadFolderNotice;
class UploadLedgerQueries;
class UploadNotifier;

/// The run's upload services: each operation goes to the part that owns it.
class AppUploadServices final : public UploadServices
{
public:
    // Every member is a reference, so each must be bound when the struct is made, and a Parts can
    // be copied but not assigned. The objects must outlive the adapter.
    struct Parts
    {
        UploadAccountScope &scope;
        UploadLedgerQueries &ledger;
        MediaUploadJobTransitions &transitions;
        MediaUploadJobDeletions &deletions;
        UploadDiagnosticService &diagnostics;
        UploadFolderNotice &folderNotice;
        UploadCoordinatorHooks &coordinator;
        PendingRecordingService &pendingRecordings;
        ShareReceiveService &shares;
        UploadNotifier &notifier;
    };

    explicit AppUploadServices(Parts parts);

    QCoro::Task<int> countUnsentRecordings(std::optional<QString> ownerUserId) override;
    QCoro::Task<int> countRecordingsAwaitingUser(std::optional<QString> ownerUserId) override;
    QCoro::Task<void> quiesce(std::optional<QString> ownerUserId) override;
    QCoro::Task<void> reconcileServerAttempts(QString ownerUserId) override;
    QCoro::Task<void> clearAllLocalUploadData(std::optional<QString> leavingUserId) override;
    QCoro::Task<void> discardByServerTaskId(QString serverTaskId) override;
    QCoro::Task<QList<MediaUploadJobEntity>> getVisibleForOwner(std::optional<QString> ownerUserId) override;
    QCoro::Task<bool> hasHandoffAwaitingSighting(QString ownerUserId) override;
    QCoro::Task<void> reconcileObservedServerTask(
        QString processingAttemptId, QString serverTaskStatus, QString taskId) override;
    // The watcher is returned by reference and stays the property of the ledger side; callers must
    // not delete it or keep it past that owner's life.
    db::ChangeWatcher &watchChanges() override;
    QCoro::Task<QList<PendingRecordingEntity>> getAllPendingRecordings(std::optional<QString> ownerUserId) override;
    db::ChangeWatcher &watchPendingRecordingChanges() override;
    QCoro::Task<void> clearShareAccountState(std::optional<SignOutSource> source) override;
    UploadAccountScopeToken activateUploadScope(QString userId) override;
    // Unlike activateUploadScope, this can come back without a token, so callers need a path for
    // the empty result.
    std::optional<UploadAccountScopeToken> captureUploadScope(QString ownerUserId) override;
    // Takes the token by reference and answers synchronously, so the answer holds for the moment
    // of the call; ask again after a suspension.
    bool isUploadScopeCurrent(const UploadAccountScopeToken &token) override;
    QCoro::Task<void> clearRecentEvents() override;
    QCoro::Task<void> replayRecentEvents() override;
    QCoro::Task<void> queueFolderNotice(std::optional<QString> ownerUserId) override;
    QCoro::Task<void> resetFolderNotice() override;
    void cancelUpload() override;

private:
    Parts m_parts;
};

} // namespace tavoni
