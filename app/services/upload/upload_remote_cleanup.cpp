/*
 * Asks the server to cancel upload sessions and turns each answer into one step in the ledger.
 * Scheduled work runs through the owner queue into pass, which takes the due sessions one by one;
 * a user's discard calls cleanup directly. Both share m_inFlight, which keeps a session from being
 * cancelled twice at the same time. cleanup returns no verdict, so discardFailedUpload reads the
 * job again to learn what became of it.
 */
#include "app/services/upload/upload_remote_cleanup.h"

#include "app/services/api/api_service.h"
#include "app/services/installed_service.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/media_upload_job_rules.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_failure_readers.h"
#include "app/services/upload/upload_ledger_queries.h"
#include "platform/async/spawn.h"

namespace tavoni {

namespace {

// None for a failure that is not a server request's, which cleanup then treats like any other
// reason to retry.
std::optional<QString> serverErrorCodeOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        if (const http::RequestFailure *request = uploadRequestFailureOf(error))
            return serverErrorCode(*request);
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

QString remoteCleanupKey(const MediaUploadCancelSnapshot &snapshot)
{
    // Keeps neighbouring parts apart: without it, ids "a" and "bc" would give the same key as "ab"
    // and "c". A missing id and an empty one do give the same key.
    const QChar separator(u'\0');
    return snapshot.mediaJobId + separator + snapshot.processingAttemptId.value_or(QString()) + separator
        + snapshot.serverUploadId.value_or(QString()) + separator + QString::number(snapshot.sessionGeneration);
}

UploadRemoteCleanup::UploadRemoteCleanup(ApiService &api, MediaUploadJobDeletions &deletions,
    UploadLedgerQueries &queries, UploadDiagnosticService &diagnostics)
    : m_api(api)
    , m_deletions(deletions)
    , m_queries(queries)
    , m_diagnostics(diagnostics)
    , m_queue([this](QString ownerUserId) { return pass(std::move(ownerUserId)); },
          QStringLiteral("[UploadRemoteCleanup] "))
{
}

void UploadRemoteCleanup::schedule(const QString &ownerUserId)
{
    m_queue.schedule(ownerUserId);
}

void UploadRemoteCleanup::forget(const QString &ownerUserId)
{
    m_queue.forget(ownerUserId);
}

std::optional<async::Future<void>> UploadRemoteCleanup::runner() const
{
    return m_queue.runner();
}

QCoro::Task<void> UploadRemoteCleanup::pass(QString ownerUserId)
{
    for (const MediaUploadCancelSnapshot &snapshot : m_deletions.getDueRemoteCleanups(ownerUserId)) {
        // One session that cannot be cleaned up now never holds up the others.
        try {
            // cleanup handles a failed server call itself, so what is caught here comes from its
            // bookkeeping, such as a ledger write.
            QCoro::Task<void> cleaning = cleanup(snapshot);
            co_await std::move(cleaning);
        } catch (...) {
        }
    }
}

QCoro::Task<void> UploadRemoteCleanup::cleanup(MediaUploadCancelSnapshot snapshot)
{
    const QString key = remoteCleanupKey(snapshot);
    // Nothing suspends between this check and the insert, so on the one UI thread two callers
    // cannot both get past it.
    if (m_inFlight.contains(key))
        co_return;
    m_inFlight.insert(key);

    // Kept instead of rethrown, because a failed call also has a ledger step to take: the server's
    // refusal restores the job, and everything else, from a lost connection to an unknown code,
    // marks the clean-up as pending.
    std::exception_ptr failure;
    try {
        QCoro::Task<UploadAcknowledgement> cancelling
            = m_api.cancelUploadAttempt(snapshot.processingAttemptId.value_or(QString()), snapshot.sessionGeneration,
                snapshot.serverUploadId.value_or(QString()));
        co_await std::move(cancelling);
    } catch (...) {
        failure = std::current_exception();
    }

    try {
        if (!failure) {
            m_deletions.markRemoteCleanupCompleted(snapshot);
            note(QStringLiteral("upload_cancel_cleanup"), QStringLiteral("completed"), snapshot);
        } else if (std::optional<QString> code = serverErrorCodeOf(failure);
                   code == QStringLiteral("CANCEL_NOT_ALLOWED")) {
            // The server already took the upload: the job goes back on its way to completion.
            m_deletions.restoreAfterCancelNotAllowed(snapshot);
            note(QStringLiteral("upload_cancel_cleanup"), QStringLiteral("already_handed_off"), snapshot);
        } else {
            m_deletions.markRemoteCleanupPending(snapshot.mediaJobId, snapshot);
            note(QStringLiteral("upload_cancel_cleanup"), QStringLiteral("retry_scheduled"), snapshot);
        }
    } catch (...) {
        // Without this a failed ledger write would leave the key behind, and each later clean-up
        // of the session would return at once without asking the server.
        m_inFlight.remove(key);
        throw;
    }
    m_inFlight.remove(key);
}

QCoro::Task<UploadDiscardOutcome> UploadRemoteCleanup::discardFailedUpload(
    QString mediaJobId, CancelTransport cancelTransport)
{
    const std::optional<MediaUploadJobEntity> job = m_queries.getByMediaJobId(mediaJobId);
    if (!job || !isUserDiscardableFailure(*job))
        co_return UploadDiscardOutcome::NotDiscardable;
    // The cancellation is entered in the ledger before the transport or the server is told; with
    // no snapshot, neither is contacted.
    const std::optional<MediaUploadCancelSnapshot> snapshot = m_deletions.beginUserCancellation(mediaJobId);
    if (!snapshot)
        co_return UploadDiscardOutcome::NotDiscardable;
    if (cancelTransport)
        cancelTransport(*snapshot);
    note(QStringLiteral("upload_cancelled"),
        snapshot->hasRemoteSession() ? QStringLiteral("remote_cleanup") : QStringLiteral("local_only"), *snapshot);
    // An upload without a remote session has nothing to cancel on the server and goes straight to
    // the check below.
    if (snapshot->hasRemoteSession()) {
        QCoro::Task<void> cleaning = cleanup(*snapshot);
        co_await std::move(cleaning);
    }

    // The job may have changed or gone while the server was asked, so the copy read at the start
    // no longer decides.
    const std::optional<MediaUploadJobEntity> after = m_queries.getByMediaJobId(mediaJobId);
    if (!after)
        co_return UploadDiscardOutcome::Discarded;
    // Only a job still in this state is discarded. One that was restored because the server had
    // taken the upload must keep its local data if it has moved on to another state.
    if (readUploadState(after->uploadState.value()) != MediaJobUploadState::ActionRequired)
        co_return UploadDiscardOutcome::NotDiscardable;
    m_deletions.discard(mediaJobId);
    co_return UploadDiscardOutcome::Discarded;
}

void UploadRemoteCleanup::note(
    const QString &eventName, const QString &result, const MediaUploadCancelSnapshot &snapshot) const
{
    // The result names the branch taken: completed, already_handed_off or retry_scheduled from
    // cleanup, remote_cleanup or local_only from discardFailedUpload.
    UploadDiagnosticEvent event { .eventName = eventName,
        .sourceKind = QStringLiteral("app"),
        .result = result,
        .mediaJobId = snapshot.mediaJobId,
        .processingAttemptId = snapshot.processingAttemptId,
        .uploadId = snapshot.serverUploadId,
        .taskId = snapshot.serverTaskId };
    // A diagnostic never holds up or stops a clean-up.
    async::spawn(m_diagnostics.record(std::move(event)), QStringLiteral("upload diagnostics"));
}

const state::ServiceProvider<UploadRemoteCleanup> uploadRemoteCleanupProvider { QStringLiteral("uploadRemoteCleanup"),
    state::Lifetime::KeepAlive, requireInstalled<UploadRemoteCleanup>("the upload remote clean-up") };

} // namespace tavoni
