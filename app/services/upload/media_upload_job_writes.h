#pragma once

#include "app/data/local_database.h"
#include "app/data/media_upload_job_entity.h"
#include "app/data/media_upload_job_states.h"
#include "platform/db/collection.h"
#include "platform/db/database.h"
#include "platform/time/instant.h"

#include <QString>

#include <optional>

namespace tavoni {

class AudioAssetStore;

// The pieces the job transitions share: reading a row inside a write transaction and the field changes that
// several transitions make alike. The field changes alter the copy they are given; storing it is the caller's.
namespace ledger {

/// The row of `mediaJobId` as the transaction sees it.
std::optional<MediaUploadJobEntity> readJob(
    const db::Collection<MediaUploadJobEntity> &jobs, const QString &mediaJobId);

/// The row when its execution attempt id is `executionAttemptId`; a row without one never matches.
std::optional<MediaUploadJobEntity> readFencedJob(
    const db::Collection<MediaUploadJobEntity> &jobs, const QString &executionAttemptId, const QString &mediaJobId);

/// One read-check-write of the row of `mediaJobId` inside one write transaction: the row as the transaction sees it
/// goes to `change(job, txn)`, and it is stored when the change answers true. Reading inside the transaction, not
/// before it, keeps fields another write changed in between. Answers whether the row was stored; false while no
/// database is open or the row is gone.
template<typename Change> bool changeJob(const QString &mediaJobId, Change &&change)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return false;
    return database->writeTxn([&](db::WriteTxn &txn) {
        const db::Collection<MediaUploadJobEntity> jobs = database->collection<MediaUploadJobEntity>();
        std::optional<MediaUploadJobEntity> job = readJob(jobs, mediaJobId);
        if (!job || !change(*job, txn))
            return false;
        jobs.put(txn, *job);
        return true;
    });
}

/// `changeJob` for a transition of the run `executionAttemptId`: a run that lost the job (another claim, a recovery,
/// a deletion) changes nothing.
template<typename Change>
bool changeFencedJob(const QString &executionAttemptId, const QString &mediaJobId, Change &&change)
{
    return changeJob(mediaJobId, [&](MediaUploadJobEntity &job, db::WriteTxn &txn) {
        return job.executionAttemptId && *job.executionAttemptId == executionAttemptId && change(job, txn);
    });
}

bool isInState(const MediaUploadJobEntity &job, MediaJobUploadState state);

/// No run holds the job any more.
void clearLease(MediaUploadJobEntity &job);

/// Forgets the server's upload session and task of the job, so that its next run opens a new session.
void forgetServerSession(MediaUploadJobEntity &job);

/// The server has the task: completed with `serverState`, the run and every pending retry gone. The attempt and
/// session fields stay, so the lecture list can still match the task to the job.
void applyUploadCompleted(MediaUploadJobEntity &job, const QString &serverTaskId,
    MediaJobServerState serverState = MediaJobServerState::Queued);

/// Links the job's media asset to the lecture `serverTaskId` inside `txn`; a job without an asset is left alone.
/// Throws when the job has an asset but no owner, or when the store refuses the link, so that the transaction
/// writes nothing.
void linkCompletedAssetInTxn(
    AudioAssetStore &assets, db::WriteTxn &txn, const MediaUploadJobEntity &job, const QString &serverTaskId);

} // namespace ledger

} // namespace tavoni
