#include "app/services/upload/media_upload_job_writes.h"

#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/upload_ledger_error.h"

namespace tavoni::ledger {

std::optional<MediaUploadJobEntity> readJob(const db::Collection<MediaUploadJobEntity> &jobs, const QString &mediaJobId)
{
    return jobs.query().where(MediaUploadJobQueries::mediaJobIdEqualTo(mediaJobId)).findFirst();
}

std::optional<MediaUploadJobEntity> readFencedJob(
    const db::Collection<MediaUploadJobEntity> &jobs, const QString &executionAttemptId, const QString &mediaJobId)
{
    std::optional<MediaUploadJobEntity> job = readJob(jobs, mediaJobId);
    if (!job || !job->executionAttemptId || *job->executionAttemptId != executionAttemptId)
        return std::nullopt;
    return job;
}

bool isInState(const MediaUploadJobEntity &job, MediaJobUploadState state)
{
    return job.uploadState.value() == storedText(state);
}

void clearLease(MediaUploadJobEntity &job)
{
    job.leaseOwner.reset();
    job.leaseExpiresAt.reset();
}

void forgetServerSession(MediaUploadJobEntity &job)
{
    job.serverUploadId.reset();
    job.sessionGeneration = 0;
    job.uploadedChunks = 0;
    job.totalChunks = 0;
    job.serverTaskId.reset();
    job.serverSightedAt.reset();
    job.serverState = storedText(MediaJobServerState::None);
}

void applyUploadCompleted(MediaUploadJobEntity &job, const QString &serverTaskId, MediaJobServerState serverState)
{
    job.serverTaskId = serverTaskId;
    job.serverState = storedText(serverState);
    job.uploadState = storedText(MediaJobUploadState::Completed);
    job.actionRequiredReason = storedText(MediaJobActionRequiredReason::None);
    job.executionAttemptId.reset();
    clearLease(job);
    job.nextAttemptAt.reset();
    job.lastError.reset();
    job.forceReprocess = false;
    // The folder stays: the card files the lecture there until the server's row replaces it, and a completed job is
    // never claimed again, so nothing sends it twice.
}

void linkCompletedAssetInTxn(
    AudioAssetStore &assets, db::WriteTxn &txn, const MediaUploadJobEntity &job, const QString &serverTaskId)
{
    if (!job.assetId)
        return;
    // A lecture link names its account; an asset linked without one could never be cleared with the account.
    if (!job.ownerUserId || job.ownerUserId->isEmpty())
        throw UploadLedgerStateError(QStringLiteral("원본 소유 계정이 없습니다."));
    assets.linkLectureInTxn(txn, *job.assetId, *job.ownerUserId, serverTaskId);
}

} // namespace tavoni::ledger
