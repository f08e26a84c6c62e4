/*
 * Spreads the upload interface over the ledger, the job transitions and deletions, the
 * coordinator, the account scope and the smaller upload services. Many of those calls are
 * synchronous while the interface returns tasks, so short coroutines wrap them; where a service
 * already returns a task, that task is passed through. The object adds no locking, caching or
 * ordering of its own.
 */
#include "app/startup/app_upload_services.h"

#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/media_upload_job_transitions.h"
#include "app/services/upload/pending_recording_service.h"
#include "app/services/upload/share_receive_service.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_folder_notice.h"
#include "app/services/upload/upload_ledger_queries.h"
#include "app/services/upload/upload_notifier.h"

namespace tavoni {

// A plain copy is enough: Parts holds nothing but references, so the copy names the same objects.
AppUploadServices::AppUploadServices(Parts parts)
    : m_parts(parts)
{
}

// The body has no suspension point and QCoro tasks start when called, so the count is taken during
// the call and not when the result is awaited. An exception from the ledger is kept in the task
// and thrown at the await.
QCoro::Task<int> AppUploadServices::countUnsentRecordings(std::optional<QString> ownerUserId)
{
    co_return m_parts.ledger.countUnsentRecordings(ownerUserId);
}

QCoro::Task<int> AppUploadServices::countRecordingsAwaitingUser(std::optional<QString> ownerUserId)
{
    co_return m_parts.ledger.countUnsentRecordingsAwaitingUser(ownerUserId);
}

QCoro::Task<void> AppUploadServices::quiesce(std::optional<QString> ownerUserId)
{
    return m_parts.coordinator.quiesce(std::move(ownerUserId));
}

QCoro::Task<void> AppUploadServices::reconcileServerAttempts(QString ownerUserId)
{
    return m_parts.coordinator.reconcileServerAttempts(std::move(ownerUserId));
}

// The deletion has already run when the caller gets the task; the task only carries completion or
// an exception.
QCoro::Task<void> AppUploadServices::clearAllLocalUploadData(std::optional<QString> leavingUserId)
{
    m_parts.deletions.clearAllLocalUploadData(leavingUserId);
    co_return;
}

QCoro::Task<void> AppUploadServices::discardByServerTaskId(QString serverTaskId)
{
    m_parts.deletions.discardByServerTaskId(serverTaskId);
    co_return;
}

QCoro::Task<QList<MediaUploadJobEntity>> AppUploadServices::getVisibleForOwner(std::optional<QString> ownerUserId)
{
    co_return m_parts.ledger.getVisibleForOwner(ownerUserId);
}

QCoro::Task<bool> AppUploadServices::hasHandoffAwaitingSighting(QString ownerUserId)
{
    co_return m_parts.ledger.hasHandoffAwaitingSighting(ownerUserId);
}

// The ids and the status are all plain strings, so the compiler would not catch a swap; the order
// here is attempt, status, task.
QCoro::Task<void> AppUploadServices::reconcileObservedServerTask(
    QString processingAttemptId, QString serverTaskStatus, QString taskId)
{
    m_parts.transitions.reconcileObservedServerTask(processingAttemptId, serverTaskStatus, taskId);
    co_return;
}

// Watches the ledger, while watchPendingRecordingChanges watches the separate pending-recording
// service; a listener on one is not thereby a listener on the other.
db::ChangeWatcher &AppUploadServices::watchChanges()
{
    return m_parts.ledger.watchChanges();
}

QCoro::Task<QList<PendingRecordingEntity>> AppUploadServices::getAllPendingRecordings(
    std::optional<QString> ownerUserId)
{
    co_return m_parts.pendingRecordings.getAll(ownerUserId);
}

db::ChangeWatcher &AppUploadServices::watchPendingRecordingChanges()
{
    return m_parts.pendingRecordings.watchChanges();
}

QCoro::Task<void> AppUploadServices::clearShareAccountState(std::optional<SignOutSource> source)
{
    m_parts.shares.clearAccountState(source);
    co_return;
}

UploadAccountScopeToken AppUploadServices::activateUploadScope(QString userId)
{
    return m_parts.scope.activate(userId);
}

// Goes to the same scope object as activateUploadScope and isUploadScopeCurrent, so tokens from
// either method are checked against the object that issued them. The result may be empty, so test
// it before use.
std::optional<UploadAccountScopeToken> AppUploadServices::captureUploadScope(QString ownerUserId)
{
    return m_parts.scope.capture(ownerUserId);
}

bool AppUploadServices::isUploadScopeCurrent(const UploadAccountScopeToken &token)
{
    return m_parts.scope.isCurrent(token);
}

QCoro::Task<void> AppUploadServices::clearRecentEvents()
{
    return m_parts.diagnostics.clearRecentEvents();
}

QCoro::Task<void> AppUploadServices::replayRecentEvents()
{
    return m_parts.diagnostics.replayRecentEvents();
}

QCoro::Task<void> AppUploadServices::queueFolderNotice(std::optional<QString> ownerUserId)
{
    m_parts.folderNotice.queue(ownerUserId);
    co_return;
}

QCoro::Task<void> AppUploadServices::resetFolderNotice()
{
    m_parts.folderNotice.reset();
    co_return;
}

void AppUploadServices::cancelUpload()
{
    m_parts.notifier.cancel();
}

} // namespace tavoni
